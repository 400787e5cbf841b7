// Tests on single pseudo-legal moves: legality, check, material change.
#pragma once

#include "board/board.h"

// Precondition: the side to move is not in check. May play and take back an
// en-passant capture on the board.
bool move_is_legal(Move move, Board* board);
// May play and take back a special move on the board.
bool move_gives_check(Board* board, Move move);
bool move_changes_material(Move move, const Board* board);
