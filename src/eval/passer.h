// Passed pawns.
#pragma once

#include "board/types.h"

struct Board;

bool pawn_move_makes_passer(const Board* board, Move move);
