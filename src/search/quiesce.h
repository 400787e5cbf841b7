// The quiescence search.
#pragma once

#include "board/board.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "search/search.h"

// Captures and queen promotions (with exchange and delta pruning) and, for the
// first plies, quiet checks; every evasion when in check. Fail-soft.
int quiescence_search(Board* board, int alpha, int beta, int depth, int height, Move* pv);
// The same search of the position that last_move has just reached (NO_MOVE
// when not known); the move only lets the node find its checkers faster.
// no_check: the caller knows that the side to move is not in check.
int quiescence_search_after(Board* board, int alpha, int beta, int depth, int height, Move* pv,
                            Move last_move, bool no_check = false);

// The colour has a bare king in a corner, not in check, that cannot move.
bool king_corner_stalemate(const Board* board, int colour);
// A move that delta pruning must never skip: a pawn reaching the seventh or
// eighth rank, the capture of a queen, or the capture of a pawn about to promote.
// The three tests are cheap and their outcomes follow no pattern: they are
// all made, and combined without a branch.
inline bool move_is_dangerous(Move move, const Board* board) {
    int me = board->side_to_move;
    Square from = move_from(move), to = move_to(move);
    Piece piece = board->squares[from];
    bool pawn_arrives = piece_is_pawn(piece) & ((square_row(to) ^ row_flip[me]) >= 10);

    Square captured_square = move_is_en_passant(move) ? to - pawn_step[me] : to;
    Piece captured = board->squares[captured_square];
    // A queen is the only man with both line flags (empty squares have none).
    bool queen_taken = (captured & (FLAG_DIAGONAL | FLAG_STRAIGHT)) == (FLAG_DIAGONAL | FLAG_STRAIGHT);
    bool promoter_taken = piece_is_pawn(captured) & ((square_row(captured_square) ^ row_flip[me]) <= 5);
    return pawn_arrives | queen_taken | promoter_taken;
}
