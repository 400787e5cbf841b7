// The full-width principal-variation search below the root.
#pragma once

#include "board/board.h"

// Fail-soft alpha-beta search of depth plies (0 or less: quiescence) at the
// given height; node_kind is 0 on the principal variation. The node's line
// goes into pv (PV_SIZE entries).
int full_search(Board* board, int alpha, int beta, int depth, int height, Move* pv, int node_kind);
// The same search of the position that last_move has just reached (NO_MOVE
// when not known); the move only lets the node find its checkers faster.
int full_search_after(Board* board, int alpha, int beta, int depth, int height, Move* pv, int node_kind,
                      Move last_move);
