// The full-width principal-variation search: the root and the nodes below it.
#pragma once

#include "board/board.h"
#include "search/quiesce.h"
#include "search/settings.h"

// The root move loop of one root search with the window and the line index
// search_info.multipv: every root move in order (for a later line, those not
// taken by an earlier line), each line recorded in search_best and reported;
// the list is sorted by the values found. Returns the best score.
int full_root(MoveList* list, Board* board, int alpha, int beta, int depth, bool first_iteration);

// The full-width search of a node of depth 1 or more; see full_search_after.
int full_search_node(Board* board, int alpha, int beta, int depth, int height, Move* pv, int node_kind,
                     Move last_move, bool no_check);

// Fail-soft alpha-beta search of depth plies (0 or less: quiescence) at the
// given height of the position that last_move has just reached (NO_MOVE when
// not known; the move only lets the node find its checkers faster).
// node_kind is 0 on the principal variation. no_check: the caller knows
// that the side to move is not in check. The node's line goes into pv
// (PV_SIZE entries). Inline, so that a leaf goes straight to the quiescence
// search without entering the full-width node.
inline int full_search_after(Board* board, int alpha, int beta, int depth, int height, Move* pv,
                             int node_kind, Move last_move, bool no_check = false) {
    // The leaves belong to the quiescence search, which tries quiet checks
    // one ply longer below the principal variation.
    if (depth <= 0) {
        qs_check_limit =
            node_kind == 0 ? -search_settings.qs_check_plies : 1 - search_settings.qs_check_plies;
        return quiescence_search_after(board, alpha, beta, 0, height, pv, last_move, no_check);
    }
    return full_search_node(board, alpha, beta, depth, height, pv, node_kind, last_move, no_check);
}

// The same search when the move that reached the position is not known.
inline int full_search(Board* board, int alpha, int beta, int depth, int height, Move* pv, int node_kind) {
    return full_search_after(board, alpha, beta, depth, height, pv, node_kind, NO_MOVE);
}
