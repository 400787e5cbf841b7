// The search driver: the book move or iterative deepening over the root moves,
// one root search per principal-variation line, the stop rules and the
// periodic check that reads commands while the engine thinks.

#include "search/search.h"

#include <cinttypes>
#include <csetjmp>
#include <cstddef>
#include <cstring>

#include "base/input.h"
#include "base/io.h"
#include "board/attack.h"
#include "board/board.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "book/book.h"
#include "eval/passer.h"
#include "search/clock.h"
#include "search/full.h"
#include "search/picker.h"
#include "search/settings.h"
#include "search/tablebase.h"
#include "search/tt.h"
#include "shell/loop.h"
#include "shell/option.h"
#include "shell/report.h"

SearchLimits search_limits;
SearchInfo search_info;
SearchRoot search_root;
BestLine search_best[MULTIPV_MAX];
bool search_detached = false;

namespace {

constexpr int MAX_ITERATION_DEPTH = 63;
constexpr int CHECK_INTERVAL = 10000;
constexpr int ASPIRATION_MARGIN = 40;
constexpr int EASY_MOVE_MARGIN = 150;
constexpr int SINGLE_REPLY_DEPTH = 4;

// The board the search plays its moves on: a fresh copy of the game board
// before every root search, so an abort never has to take moves back.
Board search_board;

// The game board copied to the search board: every field, but of the key
// history only the keys in use, as no search reads beyond them and the
// whole history is most of the record.
void search_board_copy() {
    const Board* from = &position_board;
    constexpr size_t head = offsetof(Board, key_history);
    size_t keys = static_cast<size_t>(from->key_history_size) * sizeof from->key_history[0];
    std::memcpy(&search_board, from, head);
    std::memcpy(search_board.key_history, from->key_history, keys);
}

void best_line_empty(BestLine* line) {
    line->move = NO_MOVE;
    line->value = 0;
    line->flags = 0;
    line->depth = 0;
    line->pv[0] = NO_MOVE;
}

void timer_start(SearchTimer* timer) {
    timer->start_real = clock_real();
    timer->start_cpu = clock_cpu();
    timer->elapsed_real = 0.0;
    timer->elapsed_cpu = 0.0;
    timer->running = true;
}

double timer_real(const SearchTimer* timer) {
    double t = timer->elapsed_real;
    if (timer->running) t += clock_real() - timer->start_real;
    return t < 0.0 ? 0.0 : t;
}

double timer_cpu(const SearchTimer* timer) {
    double c = timer->elapsed_cpu;
    if (timer->running) c += clock_cpu() - timer->start_cpu;
    return c < 0.0 ? 0.0 : c;
}

[[noreturn]] void search_abort() { longjmp(search_info.abort_point, 1); }

// Extra plies for a root move, decided on the board before it is played.
int root_extension(Board* board, const MoveList* list, Move move) {
    const int me = board->side_to_move;
    const Square from = move_from(move);
    const Square to = move_to(move);
    const Piece mover = board->squares[from];
    const Piece victim = board->squares[to];

    // The capture of a piece that leaves (nearly) a pawn ending.
    if (victim != EMPTY && !piece_is_pawn(victim)) {
        int a = board->piece_list_size[WHITE], b = board->piece_list_size[BLACK];
        if (a + b == 3) return 3;
        if ((a == 3 && b == 2) || (a == 2 && b == 3)) return 1;
    }
    if (list->size == 1 && square_is_attacked(board, me ^ 1, board_king(board, me))) return 1;
    if (to == board->recapture_square) return 1;
    if (piece_is_pawn(mover)) {
        int relative_row = square_row(to) ^ row_flip[me];
        if (relative_row == 9 || relative_row == 10) return 1;  // sixth or seventh rank
    }
    if (victim != EMPTY && search_info.depth >= 6) return 1;
    if (move_gives_check(board, move)) return 1;
    if (piece_is_pawn(mover) && pawn_move_makes_passer(board, move)) return 1;
    return 0;
}

bool move_taken_by_earlier_line(Move move, int line_index) {
    for (int k = 0; k < line_index; k++)
        if (search_best[k].pv[0] == move) return true;
    return false;
}

// Iterative deepening; runs below the abort point, so search_check may leave
// it at any node once the first root search is complete.
void search_iterate() {
    for (int depth = 1; depth <= MAX_ITERATION_DEPTH; depth++) {
        for (int i = 0; i <= search_limits.multipv_last; i++) {
            search_info.multipv = i;
            if (i == 0 && !search_detached) send("info depth %d", depth);

            search_info.depth = depth;
            search_root.fail_low = false;
            search_root.best_changed = false;

            search_board_copy();
            search_full_root(&search_root.list, &search_board, depth, depth == 1);
            search_update_current();

            if (i == search_limits.multipv_last && !search_detached)
                send("info depth %d seldepth %d time %.0f nodes %" PRId64 " nps %.0f", depth,
                     search_info.seldepth, search_info.time * 1000.0,
                     static_cast<int64_t>(search_info.node_count), search_info.speed);

            search_info.can_stop = true;

            if (depth == 1) {
                const MoveList* list = &search_root.list;
                if (list->size >= 2 && list->value[0] >= list->value[1] + EASY_MOVE_MARGIN)
                    search_root.easy_move = true;
            } else {
                search_root.fail_low_before = search_root.fail_low;
                search_root.fail_low = false;
            }

            search_root.last_value = search_best[0].value;

            if (search_limits.depth_is_limited && i >= search_limits.multipv_last &&
                depth >= search_limits.depth_limit)
                search_root.time_to_stop = true;

            if (search_limits.time_is_limited) {
                const double t = search_info.time;
                const double normal = search_limits.normal_time;
                if (t >= normal && !search_root.fail_low_before) search_root.time_to_stop = true;
                if (t >= 0.2 * normal && search_root.easy_move) search_root.time_to_stop = true;
                if (t >= 0.6 * normal && !search_root.fail_low_before && !search_root.best_changed)
                    search_root.time_to_stop = true;
            }

            if (search_info.stop_requested) return;
            if (search_root.time_to_stop && !search_limits.infinite) return;
        }
    }
}

// The answer when the side to move has no legal move: no search, a depth-0
// score (mated or stalemate) and the null best move.
void search_no_legal_move() {
    best_line_empty(&search_best[0]);
    if (search_detached) return;
    if (board_in_check(&position_board))
        send("info depth 0 score mate 0");
    else
        send("info depth 0 score cp 0");
}

}  // namespace

void search_clear() {
    search_info.check_countdown = CHECK_INTERVAL;
    search_info.check_interval = CHECK_INTERVAL;

    // Every line is emptied, not only the last one searched: a line left over
    // from an earlier search with more lines would otherwise give the first
    // iteration an aspiration window around a score of another position.
    for (BestLine& line : search_best) best_line_empty(&line);

    search_limits.infinite = false;
    search_limits.depth_is_limited = false;
    search_limits.time_is_limited = false;
    search_limits.depth_limit = 0;
    search_limits.normal_time = 0.0;
    search_limits.max_time = 0.0;

    search_info.can_stop = false;
    search_info.stop_requested = false;
    search_info.last_info_time = 0.0;
    search_info.seldepth = 0;
    search_info.node_count = 0;
    search_info.time = 0.0;
    search_info.speed = 0.0;
    search_info.cpu = 0.0;

    search_root.depth = 0;
    search_root.move = NO_MOVE;
    search_root.move_pos = 0;
    search_root.move_count = 0;
    search_root.last_value = 0;
    search_root.fail_low = false;
    search_root.fail_low_before = false;
    search_root.best_changed = false;
    search_root.easy_move = false;
    search_root.time_to_stop = false;
}

void search() {
    // The option is declared 1..10; anything else is brought into that range
    // so the line tables are never indexed outside their ten rows.
    int multipv = option_get_int("MultiPV");
    if (multipv < 1) multipv = 1;
    if (multipv > MULTIPV_MAX) multipv = MULTIPV_MAX;
    search_limits.multipv_last = multipv - 1;
    search_info.multipv = 0;

    // Every answer, the book's included, reports the time of this search.
    timer_start(&search_info.timer);

    if (option_get_bool("OwnBook") && !search_limits.infinite) {
        Move move = book_move(&position_board);
        if (move != NO_MOVE) {
            BestLine* line = &search_best[0];
            line->move = move;
            line->value = 1;
            line->flags = BOUND_EXACT;
            line->depth = 1;
            line->pv[0] = move;
            line->pv[1] = NO_MOVE;
            if (!search_detached) send_pv();
            return;
        }
    }

    movegen_legal(&position_board, &search_limits.root_moves);
    // Syzygy: when the tables cover the root, only the moves that keep the
    // best result are searched.
    tb_search_start(&position_board, &search_limits.root_moves, option_get_int("SyzygyProbeDepth"),
                    option_get_bool("Syzygy50MoveRule"), option_get_int("SyzygyProbeLimit"));
    const int move_count = search_limits.root_moves.size;
    if (move_count < search_limits.multipv_last + 1) search_limits.multipv_last = move_count - 1;
    if (move_count == 0) {
        search_no_legal_move();
        return;
    }
    if (move_count <= 1) {
        search_limits.depth_is_limited = true;
        search_limits.depth_limit = SINGLE_REPLY_DEPTH;
    }

    MoveList* list = &search_root.list;
    list->size = move_count;
    for (int i = 0; i < move_count; i++) {
        list->move[i] = search_limits.root_moves.move[i];
        list->value[i] = search_limits.root_moves.value[i];
    }
    search_board_copy();

    tt_new_search();
    ordering_reset();
    search_settings_read(&search_board, list);
    trans_table.overwrite_mode =
        search_board.piece_list_size[WHITE] < 3 && search_board.piece_list_size[BLACK] < 3;

    // search_check comes back here (setjmp returns 1) when it aborts.
    if (setjmp(search_info.abort_point) == 0) search_iterate();
    search_update_current();
}

int search_full_root(MoveList* list, Board* board, int depth, bool first_iteration) {
    int value = search_best[search_info.multipv].value;
    int alpha = -SCORE_MATE, beta = SCORE_MATE;
    if (value != 0 && search_limits.multipv_last <= 0) {
        alpha = value - ASPIRATION_MARGIN;
        beta = value + ASPIRATION_MARGIN;
    }
    return full_root(list, board, alpha, beta, depth, first_iteration);
}

int full_root(MoveList* list, Board* board, int alpha, int beta, int depth, bool first_iteration) {
    const int line_index = search_info.multipv;
    BestLine* line = &search_best[line_index];

    search_info.node_count++;
    search_info.check_countdown--;
    if (line_index == 0)
        for (int p = 0; p < list->size; p++) list->value[p] = SCORE_NONE;

    int best = SCORE_NONE;
    int old_alpha = alpha;
    Move child_pv[PV_SIZE];
    UndoRecord undo;

    for (int p = 0; p < list->size; p++) {
        const Move move = list->move[p];
        if (line_index > 0 && move_taken_by_earlier_line(move, line_index)) continue;

        search_root.depth = depth;
        search_root.move = move;
        search_root.move_pos = p;
        search_root.move_count = list->size;
        if (!search_detached) send_currmove();

        const int new_depth = depth - 1 + root_extension(board, list, move);

        board_make_move(board, &undo, move);
        int v;
        child_pv[0] = NO_MOVE;
        if (first_iteration || best == SCORE_NONE) {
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
                search_root.best_changed = true;
                search_root.easy_move = false;
                search_root.time_to_stop = false;
                if (!search_detached) send_currmove();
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
            if (!search_detached) send_pv();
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

void search_check() {
    if (search_detached) {
        search_update_current();
    } else {
        send_info();
        // Commands waiting on the input are dispatched now; only the few that
        // are honoured during a search have an effect.
        while (!search_info.stop_requested && input_available()) loop_step();
    }

    if (search_limits.depth_is_limited && search_root.depth > search_limits.depth_limit)
        search_root.time_to_stop = true;

    if (search_limits.time_is_limited) {
        if (search_info.time >= search_limits.max_time) search_root.time_to_stop = true;
        if (search_info.time >= search_limits.normal_time && !search_root.fail_low &&
            !search_root.fail_low_before && search_root.move_pos == 0)
            search_root.time_to_stop = true;
    }

    if (!search_info.can_stop) return;
    if (search_info.stop_requested) search_abort();
    if (search_root.time_to_stop && !search_limits.infinite) search_abort();
}

void search_update_current() {
    const SearchTimer* timer = &search_info.timer;
    double t = timer_real(timer);
    search_info.speed = t >= 1.0 ? static_cast<double>(search_info.node_count) / t : 0.0;
    double c = timer_cpu(timer);
    double wall = timer_real(timer);
    if (wall <= 0.0 || c <= 0.0) {
        search_info.cpu = 0.0;
    } else {
        double load = c / wall;
        search_info.cpu = load > 1.0 ? 1.0 : load;
    }
    search_info.time = t;
}
