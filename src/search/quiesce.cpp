// The quiescence search, and the draw tests and mate-distance pruning that the
// full-width search shares with it.

#include "search/quiesce.h"

#include "board/attack.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/see.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/recog.h"
#include "search/picker.h"
#include "search/search.h"
#include "search/settings.h"

constexpr int PAWN_VALUE = 100;
constexpr int PROMOTION_GAIN = 900;  // a queen for the pawn, as the delta estimate counts it

bool fifty_move_draw(const Board* board) {
    if (board->halfmove_clock > 100) return true;
    // A mate given with the hundredth ply still counts.
    return !board_is_checkmated(board);
}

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

// The moves of a quiescence node, served stage by stage.
enum QsStage { QS_EVASIONS, QS_CAPTURES, QS_CHECKS };

struct QsMoves {
    MoveList list;
    int position;
    QsStage stage;
    bool with_checks;  // quiet checks follow the captures
};

static void qs_build_evasions(QsMoves* moves, const Board* board, const AttackSet* attacks) {
    MoveList* list = &moves->list;
    movegen_evasions(board, list, attacks, true, false);
    for (int i = 0; i < list->size; i++) {
        Move m = list->move[i];
        int value = move_changes_material(m, board) ? capture_mvv_lva(m, board) : -24000;
        list->value[i] = static_cast<int16_t>(value);
    }
    movelist_sort(list);
}

static void qs_build_captures(QsMoves* moves, const Board* board) {
    MoveList* list = &moves->list;
    list->size = 0;
    movegen_captures(board, list);
    movegen_en_passant(board, list);
    for (int i = 0; i < list->size; i++) list->value[i] = static_cast<int16_t>(capture_mvv_lva(list->move[i], board));
    movelist_sort(list);
}

static void qs_build_checks(QsMoves* moves, Board* board) {
    MoveList* list = &moves->list;
    list->size = 0;
    movegen_quiet_checks(board, list);
    // Castling moves are not among the quiet checks; keep those that check.
    // One checks only through its rook, which lands on the f- or d-file of
    // the back rank, or by uncovering that rank where the king stood: with
    // the enemy king on neither those files nor that rank, none does.
    int me = board->side_to_move;
    Square enemy_king = board_king(board, me ^ 1);
    int file = square_file(enemy_king);
    if (file != square_file(F1) && file != square_file(D1) && square_row(enemy_king) != square_row(me == WHITE ? A1 : A8))
        return;
    int first = list->size;
    movegen_castling(board, list);
    int kept = first;
    for (int i = first; i < list->size; i++) {
        if (move_gives_check(board, list->move[i])) list->move[kept++] = list->move[i];
    }
    list->size = kept;
}

// Captures worth searching: en passant, captures of a man at least as valuable
// as the capturer, capturing queen promotions, and anything else whose
// exchange does not lose material. Under-promotions are never searched.
static bool qs_capture_is_worth(Move m, const Board* board) {
    if (move_is_en_passant(m)) return true;
    Piece victim = board->squares[move_to(m)];
    if (move_is_promotion(m)) {
        if (move_promotion_kind(m) != 3) return false;
        if (victim != EMPTY) return true;
    } else if (piece_value[victim] >= piece_value[board->squares[move_from(m)]]) {
        return true;
    }
    return see_move_nonnegative(board, m);
}

// Whether a move of the current stage is served: captures worth searching, or
// checks that lose no material, and legal in either case.
static inline bool qs_serves(const QsMoves* moves, Move m, Board* board) {
    switch (moves->stage) {
        case QS_EVASIONS:
            return true;
        case QS_CAPTURES:
            return qs_capture_is_worth(m, board) && move_is_legal(m, board);
        case QS_CHECKS:
            return see_move_nonnegative(board, m) && move_is_legal(m, board);
    }
    return false;
}

// The next move of the list, served or not, moving on to the checks after the
// captures when they are asked for; NO_MOVE at the end.
static inline Move qs_next_candidate(QsMoves* moves, Board* board) {
    while (true) {
        MoveList* list = &moves->list;
        if (moves->position < list->size) return list->move[moves->position++];
        if (moves->stage != QS_CAPTURES || !moves->with_checks) return NO_MOVE;
        moves->stage = QS_CHECKS;
        moves->position = 0;
        qs_build_checks(moves, board);
    }
}

int quiescence_search(Board* board, int alpha, int beta, int depth, int height, Move* pv) {
    return quiescence_search_after(board, alpha, beta, depth, height, pv, NO_MOVE);
}

int quiescence_search_after(Board* board, int alpha, int beta, int depth, int height, Move* pv, Move last_move,
                            bool no_check) {
    // 1. Bookkeeping and the periodic check.
    search_node_enter(height, pv);

    // 2. Draws.
    if (search_draw(board)) return 0;

    // 3. Mate-distance pruning.
    int score;
    if (mate_distance_prunes(board, height, &alpha, &beta, &score)) return score;

    // 4. A node in check searches every evasion and one ply more.
    AttackSet attacks;
    search_find_checkers(board, last_move, no_check, &attacks);
    bool in_check = attacks.count != 0;
    if (in_check) depth++;

    // 5. The height limit.
    if (height >= HEIGHT_LIMIT) return eval_position(board, alpha, beta);

    // 6-7. Stand pat, unless in check.
    int entry_alpha = alpha;
    int futility_base = SCORE_MATE;
    int best = SCORE_NONE;
    int me = board->side_to_move;
    if (!in_check) {
        if (board->piece_list_size[me] == 1 && board->pawn_list_size[me] == 0 && king_corner_stalemate(board, me))
            return 0;
        best = eval_position(board, alpha, beta);
        if (best > alpha) {
            if (best >= beta) return best;
            alpha = best;
        }
        if (search_settings.delta_pruning) futility_base = best + search_settings.delta_margin;
    }

    // 8. The move sequence.
    QsMoves moves;
    moves.position = 0;
    moves.with_checks = !in_check && depth >= qs_check_limit;
    if (in_check) {
        moves.stage = QS_EVASIONS;
        qs_build_evasions(&moves, board, &attacks);
    } else {
        moves.stage = QS_CAPTURES;
        qs_build_captures(&moves, board);
    }

    // 9. The move loop.
    bool null_window = beta == entry_alpha + 1;
    bool delta = search_settings.delta_pruning && !in_check && null_window;
    Move line[PV_SIZE];
    UndoRecord undo;
    Move m;
    while ((m = qs_next_candidate(&moves, board)) != NO_MOVE) {
        // Delta pruning: even winning the captured man outright cannot reach
        // alpha. A pruned move only lifts the best score to its estimate, so
        // one whose estimate does not beat the best score so far changes
        // nothing, whether or not it would be served: it needs neither the
        // exchange nor the legality test. Quiet checks all give check, which
        // no delta pruning ever skips.
        bool pruned = false;
        int estimate = 0;
        if (delta && moves.stage == QS_CAPTURES) {
            estimate = futility_base;
            if (move_is_en_passant(m))
                estimate += PAWN_VALUE;
            else
                estimate += piece_value[board->squares[move_to(m)]];
            if (move_is_promotion(m)) estimate += PROMOTION_GAIN;
            if (estimate <= alpha && !move_gives_check(board, m) && !move_is_dangerous(m, board)) {
                if (estimate <= best) continue;
                pruned = true;
            }
        }
        if (!qs_serves(&moves, m, board)) continue;
        if (pruned) {
            best = estimate;
            pv[0] = NO_MOVE;
            continue;
        }

        board_make_move(board, &undo, m);
        int value = -quiescence_search_after(board, -beta, -alpha, depth - 1, height + 1, line, m);
        board_unmake_move(board, &undo, m);

        if (value > best) {
            best = value;
            pv_cat(pv, m, line);
            if (value > alpha) {
                if (value >= beta) return value;
                alpha = value;
            }
        }
    }

    // 10. In check without a legal evasion: mated.
    if (best == SCORE_NONE) return height - SCORE_MATE;
    return best;
}
