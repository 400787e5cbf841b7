// The quiescence search.

#include "search/quiesce.h"

#include <climits>

#include "board/attack.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/see.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/recog.h"
#include "search/correction.h"
#include "search/node.h"
#include "search/picker.h"
#include "search/search.h"
#include "search/settings.h"

constexpr int PAWN_VALUE = 100;
constexpr int PROMOTION_GAIN = 900;  // a queen for the pawn, as the delta estimate counts it

bool king_corner_stalemate(const Board* board, int colour) {
    Square king = board_king(board, colour);
    if (king != A1 && king != H1 && king != A8 && king != H8) return false;
    int enemy = colour ^ 1;
    for (int i = 0; king_steps[i] != 0; i++) {
        Square to = king + king_steps[i];
        Piece piece = board->squares[to];
        if (piece != EMPTY && !piece_is_colour(piece, enemy)) continue;  // border or own man
        if (!square_is_attacked(board, enemy, to)) return false;
    }
    return true;
}

// The three move lists of a quiescence node: every legal evasion, best
// first; captures and promotions, best first; quiet checks, as generated.
// The searches read only the moves, never their values.
static void qs_build_evasions(MoveList* list, const Board* board, const AttackSet* attacks) {
    movegen_evasions(board, list, attacks, true, false);
    if (list->size < 2) return;  // in order as it is
    movelist_value_and_sort(list, [board](Move m) {
        return move_changes_material(m, board) ? capture_mvv_lva(m, board) : -24000;
    });
}

static void qs_build_captures(MoveList* list, const Board* board) {
    list->size = 0;
    movegen_captures(board, list);
    // Most positions have no en-passant square, and then no such capture.
    if (board->en_passant != NO_SQUARE) movegen_en_passant(board, list);
    if (list->size < 2) return;  // in order as it is
    movelist_value_and_sort(list, [board](Move m) { return capture_mvv_lva(m, board); });
}

static void qs_build_checks(MoveList* list, Board* board) {
    list->size = 0;
    movegen_quiet_checks(board, list);
    // Castling moves are not among the quiet checks; keep those that check.
    // One checks only through its rook, which lands on the f- or d-file of
    // the back rank, or by uncovering that rank where the king stood: with
    // the enemy king on neither those files nor that rank, none does.
    int me = board->side_to_move;
    Square enemy_king = board_king(board, me ^ 1);
    int file = square_file(enemy_king);
    if (file != square_file(F1) && file != square_file(D1) &&
        square_row(enemy_king) != square_row(me == WHITE ? A1 : A8))
        return;
    int first = list->size;
    movegen_castling(board, list);
    int kept = first;
    for (int i = first; i < list->size; i++) {
        if (move_gives_check(board, list->move[i])) list->move[kept++] = list->move[i];
    }
    list->size = kept;
}

int quiescence_search(Board* board, int alpha, int beta, int depth, int height, Move* pv) {
    return quiescence_search_after(board, alpha, beta, depth, height, pv, NO_MOVE);
}

int quiescence_search_after(Board* board, int alpha, int beta, int depth, int height, Move* pv,
                            Move last_move, bool no_check) {
    // 1. Bookkeeping and the periodic check.
    search_node_enter(height, pv);

    // 2. Draws.
    if (search_draw(board)) return 0;

    // 3. Mate-distance pruning.
    int score;
    if (mate_distance_prunes(board, height, &alpha, &beta, &score)) return score;

    // 4. The checkers: a node in check searches every evasion and one ply more.
    AttackSet attacks;
    search_find_checkers(board, last_move, no_check, &attacks);
    bool in_check = attacks.count != 0;
    if (in_check) depth++;

    // 5. The height limit.
    if (height >= HEIGHT_LIMIT) return eval_position(board, alpha, beta);

    // 6. Unless in check: a bare king stalemated in a corner is a draw, and
    // otherwise the static evaluation stands pat.
    int entry_alpha = alpha;
    int best = SCORE_NONE;
    int me = board->side_to_move;
    if (!in_check) {
        if (board->piece_list_size[me] == 1 && board->pawn_list_size[me] == 0 &&
            king_corner_stalemate(board, me))
            return 0;
        best = eval_position(board, alpha, beta);
        if (search_settings.eval_correction) best = correction_apply(board, best);
        if (best > alpha) {
            if (best >= beta) return best;
            alpha = best;
        }
    }

    // 7. The search of one move: true on a cut-off, the node's score being
    // then in best. Forced inline, as the three lists below share it and a
    // call would cost every move of every quiescence node.
    Move line[PV_SIZE];
    UndoRecord undo;
    auto search_move = [&](Move m) __attribute__((always_inline)) {
        board_make_move(board, &undo, m);
        int value = -quiescence_search_after(board, -beta, -alpha, depth - 1, height + 1, line, m);
        board_unmake_move(board, &undo, m);
        if (value > best) {
            best = value;
            pv_cat(pv, m, line);
            if (value > alpha) {
                if (value >= beta) return true;
                alpha = value;
            }
        }
        return false;
    };

    // 8. In check, every evasion.
    MoveList list;
    if (in_check) {
        qs_build_evasions(&list, board, &attacks);
        for (int i = 0; i < list.size; i++)
            if (search_move(list.move[i])) return best;
        // In check without a legal evasion: mated.
        if (best == SCORE_NONE) return height - SCORE_MATE;
        return best;
    }

    // 9. Captures worth searching, and legal.
    // Delta pruning works only in a null window: there the estimates start
    // from the stand-pat score (which best still holds) plus the margin,
    // elsewhere from a base so high that no estimate is ever at most alpha.
    bool null_window = beta == entry_alpha + 1;
    int estimate_base =
        search_settings.delta_pruning && null_window ? best + search_settings.delta_margin : INT_MAX / 2;
    qs_build_captures(&list, board);
    for (int i = 0; i < list.size; i++) {
        Move m = list.move[i];
        // Delta pruning: even winning the captured man outright cannot reach
        // alpha; a move that checks or is dangerous is spared. A pruned move
        // only lifts the best score to its estimate, and only when it would
        // have been served, being worth it and legal. So a move whose
        // estimate does not beat the best score so far changes nothing
        // unless it checks: it needs neither the exchange nor the legality
        // test. Any other candidate is served or pruned only when it is worth
        // it and legal, whether it checks or not: those tests come first, and
        // the check test is made only for the moves that pass them. The
        // danger test is the cheapest of the three and goes first.
        bool served = false;  // found worth it and legal already
        int estimate = estimate_base;
        if (move_is_en_passant(m))
            estimate += PAWN_VALUE;
        else
            estimate += piece_value[board->squares[move_to(m)]];
        if (move_is_promotion(m)) estimate += PROMOTION_GAIN;
        if (estimate <= alpha && !move_is_dangerous(m, board)) {
            if (estimate <= best) {
                if (!move_gives_check(board, m)) continue;
            } else {
                if (!capture_is_good(m, board) || !move_is_legal(m, board)) continue;
                if (!move_gives_check(board, m)) {
                    best = estimate;
                    pv[0] = NO_MOVE;
                    continue;
                }
                served = true;
            }
        }
        if (!served && (!capture_is_good(m, board) || !move_is_legal(m, board))) continue;
        if (search_move(m)) return best;
    }

    // 10. For the first plies, quiet checks that lose no material, and legal.
    // They all give check, which no delta pruning ever skips.
    if (depth >= qs_check_limit) {
        qs_build_checks(&list, board);
        for (int i = 0; i < list.size; i++) {
            Move m = list.move[i];
            if (!see_move_nonnegative(board, m) || !move_is_legal(m, board)) continue;
            if (search_move(m)) return best;
        }
    }
    return best;
}
