// Text helpers that the tests and the developer tools share: squares and moves
// in coordinate text, the FEN text of a board, and finding a move of a
// position by its text.
//
// They are written on the board layer alone, not through the shell's writer
// (move_to_string), so that a test comparing the engine's output with them
// checks that writer as well.
#pragma once

#include <string>
#include <vector>

#include "board/board.h"
#include "board/movegen.h"
#include "board/types.h"

// The square named by the first two characters of the text ("e4", or the "g8"
// of "g8q"); NO_SQUARE when they name no square.
Square square_of(const char* name);
// The name of a playing square ("e4").
std::string square_text(Square square);

// Coordinate text with the promotion letter: "e2e4", "a7a8q"; castling is the
// king's two-square step and en passant is unmarked. NO_MOVE is "0000" and
// NULL_MOVE "null", as the engine writes them.
std::string move_text(Move move);
// The texts of every move of a list, in list order.
std::vector<std::string> move_texts(const MoveList& list);

// The placement field of a FEN from 64 letters, a1 first and h8 last: a
// piece letter ("PNBRQK", "pnbrqk") or '.' for an empty square.
std::string placement_of(const char squares[64]);

// The FEN text of a board: placement, side to move, castling rights, the
// en-passant square the board keeps, the halfmove clock and move number 1
// (the board does not count moves).
std::string fen_of(const Board& board);

// The move of the list with this text, or NO_MOVE.
Move find_in_list(const MoveList& list, const std::string& text);
// The legal move of the board with this text, or NO_MOVE.
Move find_legal(const Board& board, const std::string& text);
// Plays the legal move with this text; false, with the board unchanged, when
// the board has no such move.
bool play_text(Board* board, const std::string& text);
