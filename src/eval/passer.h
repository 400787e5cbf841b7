// Passed pawns.
#pragma once

#include "board/board.h"
#include "board/types.h"

struct PawnEntry;

// Adds the passed-pawn bonuses, white minus black and weighted, to the two
// accumulators.
void eval_passers(const Board* board, const PawnEntry* pawns, int& opening, int& endgame);

// Whether a pawn move of the side to move leaves no enemy pawn ahead of its
// destination on its own or an adjacent file.
bool pawn_move_makes_passer(const Board* board, Move move);
