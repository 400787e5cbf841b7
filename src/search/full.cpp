// The full-width principal-variation search: the root move loop and the
// search of the nodes below it.

#include "search/full.h"

#include "board/attack.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/eval.h"
#include "search/correction.h"
#include "search/node.h"
#include "search/picker.h"
#include "search/prune.h"
#include "search/quiesce.h"
#include "search/search.h"
#include "search/settings.h"
#include "search/tablebase.h"
#include "search/tt.h"

// Killers, history and the history statistics learn from the node's best move.
static void record_best_move(const Board* board, Move best_move, int best, int beta, int depth, int height,
                             const Move* searched, int searched_count) {
    if (search_settings.move_ordering && best >= beta && best_move != NO_MOVE)
        ordering_record_cutoff(board, height, depth, best_move, searched, searched_count - 1);
    if (best_move == NO_MOVE || !move_is_quiet(best_move, board)) return;
    history_record_best(board, best_move, depth, height);
    // The cut-off move is the last one searched; the moves before it failed.
    if (best >= beta) history_record_cutoff(board, searched, searched_count - 1, best_move);
}

static void store_node(const Board* board, Move best_move, int best, int entry_alpha, int beta, int depth,
                       int height) {
    int lower = best > entry_alpha ? score_to_tt(best, height) : -SCORE_MATE;
    int upper = best < beta ? score_to_tt(best, height) : SCORE_MATE;
    tt_store(board->position_key, best_move, depth, lower, upper);
}

// The design's search of one move of a node: the history reduction, the
// principal-variation search, and a reduced move that beats alpha searched
// again one ply deeper (not at its full depth).
static int search_move_classic(Board* board, const SearchNode* node, UndoRecord* undo, Move m, int new_depth,
                               int ratio, int best, bool check, Move* line) {
    const int beta = node->beta, height = node->height;
    int reduction = history_reduction(node, new_depth, ratio);
    new_depth -= reduction;

    board_make_move(board, undo, m);
    int value;
    if (node->node_kind != 0 || best == SCORE_NONE) {
        value = -full_search_after(board, -beta, -node->alpha, new_depth, height + 1, line, -node->node_kind,
                                   m, !check);
    } else {
        // A later move of a principal-variation node must first prove it is better.
        value = -full_search_after(board, -node->alpha - 1, -node->alpha, new_depth, height + 1, line, 1, m,
                                   !check);
        if (value > node->alpha)
            value = -full_search_after(board, -beta, -node->alpha, new_depth, height + 1, line, 0, m, !check);
    }
    if (reduction > 0 && value > node->alpha)
        value = -full_search_after(board, -beta, -node->alpha, new_depth + 1, height + 1, line,
                                   -node->node_kind, m, !check);
    board_unmake_move(board, undo, m);
    return value;
}

int full_search_node(Board* board, int alpha, int beta, int depth, int height, Move* pv, int node_kind,
                     Move last_move, bool no_check) {
    // The leaves never get here: full_search_after hands depth 0 and below to
    // the quiescence search.

    // 1. Bookkeeping and the periodic check.
    search_node_enter(height, pv);

    // 2. Draws.
    if (search_draw(board)) return 0;

    // 3. Mate-distance pruning.
    int score;
    if (mate_distance_prunes(board, height, &alpha, &beta, &score)) return score;

    // 4. Transposition table: a move to try first and, off the principal
    // variation, a cut-off from a deep enough bound.
    int trans_move = NO_MOVE;
    int move = NO_MOVE, lower_depth, upper_depth, lower_bound, upper_bound;
    if (tt_probe(board->position_key, &move, &lower_depth, &upper_depth, &lower_bound, &upper_bound)) {
        trans_move = move;
        if (node_kind != 0) {
            // A stored mate bound holds at any depth.
            if (lower_bound > SCORE_MATE_BOUND && lower_depth < depth) lower_depth = depth;
            if (upper_bound < -SCORE_MATE_BOUND && upper_depth < depth) upper_depth = depth;
            int low = -SCORE_MATE, high = SCORE_MATE;
            if (lower_depth >= depth) {
                low = score_from_tt(lower_bound, height);
                if (low >= beta) return low;
            }
            if (upper_depth >= depth) {
                high = score_from_tt(upper_bound, height);
                if (high <= alpha) return high;
            }
            if (low == high) return low;
        }
    }

    // 5b. Syzygy: right after a capture or pawn move, a position the tables
    // know ends the node with their result (a bound for a win or a loss, as a
    // mate may score higher), kept in the table above the node's depth.
    if (tb_cardinality > 0 && board->halfmove_clock == 0 && board->total_count <= tb_cardinality &&
        depth >= tb_probe_depth && board->castling == 0) {
        int tb_score, tb_bound;
        if (tb_probe_node(board, height, &tb_score, &tb_bound)) {
            int tt_score = score_to_tt(tb_score, height);
            tt_store(board->position_key, NO_MOVE, depth + 6,
                     (tb_bound & BOUND_LOWER) ? tt_score : -SCORE_MATE,
                     (tb_bound & BOUND_UPPER) ? tt_score : SCORE_MATE);
            return tb_score;
        }
    }

    // 6. The height limit.
    if (height >= HEIGHT_LIMIT) return eval_position(board, alpha, beta);

    // 6. The node's checkers and its state for the pruning rules.
    int entry_alpha = alpha;
    int best = SCORE_NONE;
    Move best_move = NO_MOVE;
    Move searched[PV_SIZE];
    AttackSet attacks;
    search_find_checkers(board, last_move, no_check, &attacks);

    SearchNode node;
    node.board = board;
    node.alpha = alpha;
    node.beta = beta;
    node.depth = depth;
    node.height = height;
    node.node_kind = node_kind;
    node.in_check = attacks.count != 0;
    node.single_reply = false;
    node.searched_count = 0;
    node.futility_known = false;
    node.futility_value = 0;
    node.static_eval = SCORE_NONE;
    prune_settle(&node);

    // 6a. The static evaluation, corrected by what the search has found in
    // positions of the same pawn structure.
    int raw_eval = SCORE_NONE;
    if (search_settings.eval_correction && !node.in_check) {
        raw_eval = eval_position(board, alpha, beta);
        node.static_eval = correction_apply(board, raw_eval);
    }

    // 6b. Reverse futility pruning: far enough above beta near the leaves,
    // the node fails high on its static evaluation (see prune.h for when).
    if (reverse_futility_applies(&node)) {
        if (node.static_eval == SCORE_NONE) node.static_eval = eval_position(board, alpha, beta);
        if (reverse_futility_prunes(&node)) return node.static_eval;
    }

    // 7. Null move; the adaptive one asks the static evaluation.
    if (search_settings.null_move_adaptive && !node.in_check && node.static_eval == SCORE_NONE &&
        node_kind != 0)
        node.static_eval = eval_position(board, alpha, beta);
    if (null_move_allowed(&node)) {
        switch (null_move_search(&node, trans_move, &best, &best_move, pv)) {
            case NULL_CUTOFF:
                store_node(board, NO_MOVE, best, entry_alpha, beta, depth, height);
                return best;
            case NULL_VERIFIED_CUTOFF:
                searched[0] = best_move;
                record_best_move(board, best_move, best, beta, depth, height, searched, 1);
                store_node(board, best_move, best, entry_alpha, beta, depth, height);
                return best;
            case NULL_NO_CUTOFF:
                break;
        }
    }

    Move line[PV_SIZE];

    // 8. Internal iterative deepening finds a first move for a principal
    // variation node that the table knows nothing about.
    if (depth >= 3 && node_kind == 0 && trans_move == NO_MOVE) {
        int iid_depth = depth - 2 < depth / 2 ? depth - 2 : depth / 2;
        int value = full_search_after(board, alpha, beta, iid_depth, height, line, 0, last_move, no_check);
        if (value <= alpha)
            full_search_after(board, -SCORE_MATE, beta, iid_depth, height, line, 0, last_move, no_check);
        trans_move = line[0];
    }

    // 9. The picker; in check its first list holds every legal evasion.
    MovePicker picker;
    picker_init(&picker, board, &attacks, height, trans_move);
    node.single_reply = node.in_check && picker.list.size == 1;
    picker.defer_quiet_legality = true;

    // 10. The move loop: extension, futility and history pruning, reduction,
    // then the search of the move.
    UndoRecord undo;
    bool history_pruned = false;
    Move m;
    while ((m = picker_next(&picker)) != NO_MOVE) {
        // A quiet move comes untested for legality, so that the picker can
        // serve it without a call.
        if (picker_legality_deferred(&picker) && !move_is_legal(m, board)) continue;

        // Whether the move checks decides its extension, and tells the child
        // whether it needs to look for checkers.
        bool check = move_gives_check(board, m);
        int new_depth = depth - 1 + extension_of(&node, m, check);

        if (futility_prunes(&node, m, new_depth)) {
            if (node.futility_value > best) {
                best = node.futility_value;
                pv[0] = NO_MOVE;
            }
            // From now on every futile move changes nothing, as alpha and the
            // best score only rise: the picker need not serve them.
            picker_keep_only_futility_spared(&picker);
            continue;
        }
        // Late move pruning (see prune.h for when it is sound).
        const bool quiet = move_is_quiet(m, board);
        if (late_move_prunes(&node, quiet, check)) continue;
        const bool killer = picker_is_killer(&picker, m);
        const int quiet_stat = quiet && search_settings.move_ordering ? picker_quiet_stat(&picker, m) : 0;
        // Pruning by the ordering's histories (see prune.h for when it is sound).
        if (quiet_history_prunes(&node, quiet, check, killer, quiet_stat)) continue;

        int ratio = picker_history_ratio(&picker);
        if (history_prunes(&node, new_depth, ratio)) {
            history_pruned = true;
            continue;
        }

        ply_piece_to[height] = piece_to_of(board, m);
        int value;
        if (search_settings.late_move_reduction) {
            // Late move reductions: a reduced null-window search first, the
            // full depth when it beats alpha, and the full window last on the
            // principal variation.
            const int move_number = node.searched_count + 1;
            const int reduction =
                late_move_reduction(&node, new_depth, move_number, quiet, killer, check, ratio, quiet_stat);
            const int child_kind = node.node_kind == 0 ? 1 : -node.node_kind;
            board_make_move(board, &undo, m);
            if (node.node_kind == 0 && best == SCORE_NONE) {
                value =
                    -full_search_after(board, -beta, -node.alpha, new_depth, height + 1, line, 0, m, !check);
            } else {
                value = -full_search_after(board, -node.alpha - 1, -node.alpha, new_depth - reduction,
                                           height + 1, line, child_kind, m, !check);
                if (reduction > 0 && value > node.alpha)
                    value = -full_search_after(board, -node.alpha - 1, -node.alpha, new_depth, height + 1,
                                               line, child_kind, m, !check);
                if (node.node_kind == 0 && value > node.alpha && value < beta)
                    value = -full_search_after(board, -beta, -node.alpha, new_depth, height + 1, line, 0, m,
                                               !check);
            }
            board_unmake_move(board, &undo, m);
        } else {
            value = search_move_classic(board, &node, &undo, m, new_depth, ratio, best, check, line);
        }
        if (node.searched_count < PV_SIZE) searched[node.searched_count++] = m;

        if (value > best) {
            best = value;
            pv_cat(pv, m, line);
            if (value > node.alpha) {
                best_move = m;
                if (value >= beta) break;
                node.alpha = value;
            }
        }
        if (node.node_kind == 1) node.node_kind = -1;
    }

    // 11. No move searched and none pruned by futility. When history pruning
    // skipped every move the position is no stalemate: each skipped move was
    // judged unable to reach alpha, so the node fails low at alpha. Otherwise
    // it is mate or stalemate, which nothing in a table entry could improve on.
    if (best == SCORE_NONE) {
        if (!history_pruned) return node.in_check ? height - SCORE_MATE : 0;
        best = node.alpha;
        pv[0] = NO_MOVE;
    }

    // 12. Ordering tables, the evaluation's correction (by a quiet result:
    // a capture's gain is the exchange's, not the evaluation's error) and
    // the table entry.
    if (raw_eval != SCORE_NONE && (best_move == NO_MOVE || move_is_quiet(best_move, board)))
        correction_learn(board, raw_eval, best, best <= entry_alpha, best >= beta, depth);
    record_best_move(board, best_move, best, beta, depth, height, searched, node.searched_count);
    store_node(board, best_move, best, entry_alpha, beta, depth, height);
    return best;
}

// A move already at the head of an earlier principal-variation line of this
// iteration is not searched again for a later line.
static bool move_taken_by_earlier_line(Move move, int line_index) {
    for (int k = 0; k < line_index; k++)
        if (search_best[k].pv[0] == move) return true;
    return false;
}

// A later root move scored above the best with the null window: the best move
// is changing, so a pending decision to stop is taken back and the easy-move
// rule no longer holds, and the interface is told of the move searched again.
static void root_move_beat_best() {
    search_root.best_changed = true;
    search_root.easy_move = false;
    search_root.time_to_stop = false;
    search_send(search_report.currmove);
}

// The first widening of the root window when aspiration_widening is on.
constexpr int ROOT_WINDOW_STEP = 40;

int full_root(MoveList* list, Board* board, int alpha, int beta, int depth, bool first_iteration) {
    const int line_index = search_info.multipv;
    BestLine* line = &search_best[line_index];

    search_info.node_count++;
    search_info.check_countdown--;
    if (line_index == 0)
        for (int p = 0; p < list->size; p++) list->value[p] = SCORE_NONE;

    int best = SCORE_NONE;
    int old_alpha = alpha;
    // The root's state for the extension rules: a principal-variation node at
    // height 0, a single reply when in check with one legal move.
    SearchNode root{};
    root.board = board;
    root.height = 0;
    root.node_kind = 0;
    root.single_reply = list->size == 1 && board_in_check(board);
    Move child_pv[PV_SIZE];
    UndoRecord undo;

    for (int p = 0; p < list->size; p++) {
        const Move move = list->move[p];
        if (line_index > 0 && move_taken_by_earlier_line(move, line_index)) continue;

        search_root.depth = depth;
        search_root.move = move;
        search_root.move_pos = p;
        search_root.move_count = list->size;
        search_send(search_report.currmove);

        // The root extends as a principal-variation node does, every move
        // included: the root is the principal variation, whichever move is
        // searched with a null window.
        const int new_depth = depth - 1 + extension_of(&root, move);

        ply_piece_to[0] = piece_to_of(board, move);
        board_make_move(board, &undo, move);
        int v;
        child_pv[0] = NO_MOVE;
        if (search_settings.aspiration_widening) {
            // The aspiration window widens on the side the score fell out
            // of, by a step that doubles each time, until the score is inside
            // or that side of the window is open. A later move that fails high
            // is searched again the same way, so that its score is exact.
            int step = ROOT_WINDOW_STEP;
            if (first_iteration || best == SCORE_NONE) {
                v = -full_search_after(board, -beta, -alpha, new_depth, 1, child_pv, 0, move);
                while ((v <= alpha && alpha > -SCORE_MATE) || (v >= beta && beta < SCORE_MATE)) {
                    if (v <= alpha) {
                        alpha = v - step > -SCORE_MATE ? v - step : -SCORE_MATE;
                        old_alpha = alpha;
                    } else {
                        beta = v + step < SCORE_MATE ? v + step : SCORE_MATE;
                    }
                    step *= 2;
                    v = -full_search_after(board, -beta, -alpha, new_depth, 1, child_pv, 0, move);
                }
            } else {
                v = -full_search_after(board, -alpha - 1, -alpha, new_depth, 1, child_pv, 1, move);
                if (v > alpha) {
                    root_move_beat_best();
                    v = -full_search_after(board, -beta, -alpha, new_depth, 1, child_pv, 0, move);
                    while (v >= beta && beta < SCORE_MATE) {
                        beta = v + step < SCORE_MATE ? v + step : SCORE_MATE;
                        step *= 2;
                        v = -full_search_after(board, -beta, -alpha, new_depth, 1, child_pv, 0, move);
                    }
                }
            }
        } else if (first_iteration || best == SCORE_NONE) {
            v = -full_search_after(board, -beta, -alpha, new_depth, 1, child_pv, 0, move);
            if (v <= alpha) {
                old_alpha = -SCORE_MATE;
                v = -full_search_after(board, -beta, SCORE_MATE, new_depth, 1, child_pv, 0, move);
            } else if (v >= beta) {
                v = -full_search_after(board, -SCORE_MATE, -alpha, new_depth, 1, child_pv, 0, move);
            }
        } else {
            v = -full_search_after(board, -alpha - 1, -alpha, new_depth, 1, child_pv, 1, move);
            if (v > alpha) {
                root_move_beat_best();
                v = -full_search_after(board, -beta, -alpha, new_depth, 1, child_pv, 0, move);
            }
        }
        board_unmake_move(board, &undo, move);

        int list_value = v >= beta ? beta : (v > alpha ? v : old_alpha);
        list->value[p] = static_cast<int16_t>(list_value);

        if (v > best && (best == SCORE_NONE || v > alpha)) {
            line->move = move;
            line->value = v;
            line->flags = v <= alpha ? BOUND_UPPER : (v >= beta ? BOUND_LOWER : BOUND_EXACT);
            line->depth = depth;
            pv_cat(line->pv, move, child_pv);
            search_root_line_recorded(line);
            search_send(search_report.pv);
        }

        if (v > best) {
            best = v;
            if (v > alpha) {
                if (!first_iteration) alpha = v;
                if (v >= beta) break;
            }
        }
    }

    movelist_sort(list);
    if (old_alpha < best && best < beta) tt_store_line(line->pv, board);
    return best;
}
