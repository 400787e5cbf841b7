// Tests on single pseudo-legal moves: legality, check, material change. Only
// the special moves are played to answer them; everything else is read from
// the board and the line tables, inline, as the searches ask for every move.
#pragma once

#include "board/attack.h"
#include "board/board.h"
#include "board/tables.h"

// The played-out answers for the special moves.
bool move_is_legal_en_passant(Move move, Board* board);
bool move_gives_check_special(Board* board, Move move);

// Precondition: the side to move is not in check. May play and take back an
// en-passant capture on the board.
inline bool move_is_legal(Move move, Board* board) {
    // An en-passant capture empties two squares of one rank, which can uncover
    // the king in a way the pin test cannot see: it is played out.
    if (move_is_en_passant(move)) return move_is_legal_en_passant(move, board);

    int me = board->side_to_move;
    Square from = move_from(move);
    Square to = move_to(move);

    // The king is not in check, so no enemy line passes through its square and
    // it cannot shadow its own destination: the current board answers.
    if (piece_is_king(board->squares[from])) return !square_is_attacked(board, me ^ 1, to);

    // Only a man on a line through its king can be pinned, and a move along
    // that line keeps it covering the king.
    Square king = board_king(board, me);
    int line = delta_line_step(king - from);
    if (line == 0 || delta_line_step(king - to) == line) return true;

    // Pinned: nothing between it and its king, and an enemy slider moving
    // along the line first behind it (none: a border cell).
    uint64_t occupied = board_occupied(board);
    if ((squares_between(from, king) & occupied) != 0) return true;
    Piece behind = board->squares[ray_first_man(from, -line, occupied)];
    return !piece_is_colour(behind, me ^ 1) || (behind & step_mask(line)) == 0;
}

// May play and take back a special move on the board.
inline bool move_gives_check(Board* board, Move move) {
    if (move_is_special(move)) return move_gives_check_special(board, move);

    int me = board->side_to_move;
    const int* squares = board->squares;
    Square from = move_from(move);
    Square to = move_to(move);
    Square king = board_king(board, me ^ 1);

    // Direct check from the destination (pawn captures included), read on
    // the board before the move: the mover still stands on from, which lies
    // between to and the king only for a slider already giving check.
    uint64_t occupied = board_occupied(board);
    if ((squares[from] & delta_mask(king - to)) && (squares_between(to, king) & occupied) == 0) return true;

    // Discovered check: the mover leaves the line between the king and one of
    // our sliders.
    int line = delta_line_step(king - from);
    if (line == 0) return false;
    if ((squares_between(from, king) & occupied) != 0) return false;
    Piece behind = squares[ray_first_man(from, -line, occupied)];
    return piece_is_colour(behind, me) && (behind & step_mask(line)) && delta_line_step(king - to) != line;
}

inline bool move_changes_material(Move move, const Board* board) {
    return (move & MOVE_PROMOTION) != 0 || board->squares[move_to(move)] != EMPTY;
}
