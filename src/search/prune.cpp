// The rules that shape the tree of the full-width search: extensions,
// futility and history pruning, history reductions, and the null move with
// its verification search.

#include "search/prune.h"

#include <cmath>

#include "board/attack.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/passer.h"
#include "search/full.h"
#include "search/node.h"
#include "search/picker.h"
#include "search/quiesce.h"
#include "search/search.h"
#include "search/settings.h"

int lmr_table[LMR_TABLE_SIZE][LMR_TABLE_SIZE];

// Filled once at start-up: nothing reads it before the first search.
static const bool lmr_table_filled = [] {
    for (int d = 1; d < LMR_TABLE_SIZE; d++)
        for (int n = 1; n < LMR_TABLE_SIZE; n++)
            lmr_table[d][n] = static_cast<int>(0.75 + std::log(d) * std::log(n) / 1.95);
    return true;
}();

bool null_move_allowed(const SearchNode* node) {
    if (node->depth < 2 || node->node_kind == 0) return false;
    if (!search_settings.null_move || node->in_check) return false;
    if (node->beta < -SCORE_MATE_BOUND || node->beta > SCORE_MATE_BOUND) return false;
    // With only the king (and pawns) zugzwang is too likely.
    const Board* board = node->board;
    if (board->piece_list_size[board->side_to_move] < 2) return false;
    // The adaptive null move is tried only from a static evaluation at or
    // above beta: below it, passing is unlikely to fail high.
    if (search_settings.null_move_adaptive) return node->static_eval >= node->beta;
    if (search_settings.null_move_fail_high_only && node->depth > search_settings.null_move_reduction + 1)
        return eval_position(board, node->alpha, node->beta) >= node->beta;
    return true;
}

NullOutcome null_move_search(const SearchNode* node, int trans_move, int* score, Move* best_move, Move* pv) {
    Board* board = node->board;
    int beta = node->beta;
    Move line[PV_SIZE];

    // The adaptive reduction: 3 plies, one more per 4 plies of depth and one
    // more per 200 of static evaluation over beta, up to 3 more.
    int reduction = search_settings.null_move_reduction;
    if (search_settings.null_move_adaptive) {
        int margin = (node->static_eval - beta) / 200;
        reduction = 3 + node->depth / 4 + (margin < 3 ? margin : 3);
    }

    ply_piece_to[node->height] = -1;
    NullUndo undo;
    board_make_null(board, &undo);
    // After the pass the other side is to move, and it is not in check: its
    // king stood unattacked in the node's position, which is legal.
    int value = -full_search_after(board, -beta, 1 - beta, node->depth - reduction - 1, node->height + 1,
                                   line, -node->node_kind, NO_MOVE, true);
    board_unmake_null(board, &undo);

    // A deep fail-high is trusted only when a reduced search of the real
    // moves confirms it (zugzwang positions fail high on the null move).
    if (node->depth > search_settings.verification_reduction && search_settings.verification &&
        value >= beta &&
        (!search_settings.verification_endgame_only || board->piece_list_size[board->side_to_move] <= 3)) {
        Move verified_move;
        int verified = verification_search(node->height, board, node->alpha, beta,
                                           node->depth - search_settings.verification_reduction, line,
                                           trans_move, &verified_move);
        if (verified < beta) return NULL_NO_CUTOFF;
        *score = verified;
        *best_move = verified_move;
        pv_copy(pv, line);
        return NULL_VERIFIED_CUTOFF;
    }
    if (value < beta) return NULL_NO_CUTOFF;
    // Passing the turn proves no mate.
    *score = value < SCORE_MATE_BOUND ? value : SCORE_MATE_BOUND;
    return NULL_CUTOFF;
}

int verification_search(int height, Board* board, int alpha, int beta, int depth, Move* line, int trans_move,
                        Move* best_move) {
    search_node_enter(height, line);

    AttackSet attacks;
    board_find_checkers(board, &attacks);
    *best_move = NO_MOVE;
    MovePicker picker;
    picker_init(&picker, board, &attacks, height, trans_move);

    // The null move is never tried in check, so no move means stalemate.
    Move m = picker_next(&picker);
    if (m == NO_MOVE) return 0;

    int best = SCORE_NONE;
    Move child[PV_SIZE];
    UndoRecord undo;
    for (; m != NO_MOVE; m = picker_next(&picker)) {
        int new_depth = depth - 1 + (move_gives_check(board, m) ? 1 : 0);
        ply_piece_to[height] = piece_to_of(board, m);
        board_make_move(board, &undo, m);
        int value = -full_search_after(board, -beta, -alpha, new_depth, height + 1, child, -1, m);
        board_unmake_move(board, &undo, m);
        if (value > best) {
            best = value;
            pv_cat(line, m, child);
            if (value > alpha) {
                *best_move = m;
                if (value >= beta) return best;
                alpha = value;
            }
        }
    }
    return best;
}
