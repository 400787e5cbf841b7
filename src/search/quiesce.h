// The quiescence search, and the draw tests and mate-distance pruning that the
// full-width search shares with it.
#pragma once

#include "board/board.h"

// Captures and queen promotions (with exchange and delta pruning) and, for the
// first plies, quiet checks; every evasion when in check. Fail-soft.
int quiescence_search(Board* board, int alpha, int beta, int depth, int height, Move* pv);
// The same search of the position that last_move has just reached (NO_MOVE
// when not known); the move only lets the node find its checkers faster.
int quiescence_search_after(Board* board, int alpha, int beta, int depth, int height, Move* pv, Move last_move);

// Asked only when the half-move clock is 100 or more.
bool fifty_move_draw(const Board* board);
// Asked only when the half-move clock is between 4 and 99.
bool position_repeated(const Board* board);
// The colour has a bare king in a corner, not in check, that cannot move.
bool king_corner_stalemate(const Board* board, int colour);
// A move that delta pruning must never skip: a pawn reaching the seventh or
// eighth rank, the capture of a queen, or the capture of a pawn about to promote.
bool move_is_dangerous(Move move, const Board* board);

// Narrows the window to the mate scores still possible at this height; true,
// with the node's score, when the window closes.
bool mate_distance_prunes(const Board* board, int height, int* alpha, int* beta, int* score);
// The draw tests at the top of every node.
bool search_draw(const Board* board);
