// The search driver: the book move or iterative deepening over the root moves,
// one root search per principal-variation line, the stop rules and the
// periodic check that reads commands while the engine thinks.

#include "search/search.h"

#include <cinttypes>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstring>

#include "base/input.h"
#include "base/io.h"
#include "board/attack.h"
#include "board/board.h"
#include "board/movegen.h"
#include "book/book.h"
#include "eval/eval.h"
#include "eval/kbnk.h"
#include "eval/nnue/nnue.h"
#include "search/clock.h"
#include "search/full.h"
#include "search/picker.h"
#include "search/settings.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/thread.h"
#include "search/tt.h"
// The one call upwards: the search check runs the shell's command dispatcher
// for the commands that arrive while the engine thinks ("stop", "ponderhit",
// "isready", "quit").
#include "shell/loop.h"

thread_local SearchLimits search_limits;
thread_local SearchInfo search_info;
thread_local SearchRoot search_root;
thread_local BestLine search_best[MULTIPV_MAX];
thread_local bool search_detached = false;
SearchReport search_report = {nullptr, nullptr, nullptr, nullptr};

namespace {

constexpr int MAX_ITERATION_DEPTH = 63;
constexpr int CHECK_INTERVAL = 10000;
constexpr int ASPIRATION_MARGIN = 40;
constexpr int EASY_MOVE_MARGIN = 150;
constexpr int SINGLE_REPLY_DEPTH = 4;
constexpr int SCORE_DROP = 50;

// The board the search plays its moves on: a fresh copy of the game board
// before every root search, so an abort never has to take moves back.
thread_local Board search_board;

// The game board copied to the search board: every field, but of the key
// history only the keys in use, as no search reads beyond them and the
// whole history is most of the record.
void search_board_copy() {
    const Board* from = &position_board;
    constexpr size_t head = offsetof(Board, key_history);
    size_t keys = static_cast<size_t>(from->key_history_size) * sizeof from->key_history[0];
    std::memcpy(&search_board, from, head);
    std::memcpy(search_board.key_history, from->key_history, keys);
    nnue_search_root(&search_board);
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

// "go nodes": whether this thread has searched its last share of the budget
// (a check renews the share at its end, so a count at the end of the share
// means that none was left).
bool node_limit_reached() {
    return search_limits.nodes_are_limited && search_info.node_count >= search_info.node_share_end;
}

// The root moves to search: every legal move, or those of "go searchmoves".
void root_list_fill(MoveList* list) {
    const MoveList* from =
        search_limits.moves_are_restricted ? &search_limits.search_moves : &search_limits.root_moves;
    list->size = from->size;
    for (int i = 0; i < from->size; i++) {
        list->move[i] = from->move[i];
        list->value[i] = from->value[i];
    }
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
            if (i == search_limits.multipv_last) strength_iteration_done();

            if (i == search_limits.multipv_last && !search_detached)
                send("info depth %d seldepth %d time %.0f nodes %" PRId64 " nps %.0f", depth,
                     search_info.seldepth, search_info.time * 1000.0, static_cast<int64_t>(search_nodes()),
                     search_info.speed);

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
            if (node_limit_reached()) search_root.time_to_stop = true;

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
    search_send(search_report.no_move);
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
    search_limits.nodes_are_limited = false;
    search_limits.node_limit = 0;
    search_limits.moves_are_restricted = false;
    search_limits.search_moves.size = 0;

    search_info.can_stop = false;
    search_info.stop_requested = false;
    search_info.last_info_time = 0.0;
    search_info.seldepth = 0;
    search_info.node_count = 0;
    search_info.node_share_end = 0;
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

// At the start of a search (with the lone-king rule on): when the root may
// come to the ending of a bishop and a knight, the table of that mate is
// built, beside the search when it plays on the clock, and otherwise at once,
// so that a search to a depth or a node count never depends on the timing of
// the build. A search reads the table only if it was finished before it
// began. When the system refuses the thread, the table is built at once.
static void kbnk_search_start(const Board* root, bool timed) {
    if (!lone_king_rule) {
        kbnk_live = nullptr;
        return;
    }
    const uint8_t* table = kbnk_finished();
    if (table == nullptr && kbnk_may_come_to_ending(root)) {
        if (!timed)
            table = kbnk_build_now();
        else if (kbnk_claim_build() && !thread_start_detached([] { kbnk_publish(kbnk_build()); }))
            table = kbnk_build_now();
    }
    kbnk_live = table;
}

void search() {
    // Helpers of the previous search may still be on their way out.
    threads_begin();
    // The option is declared 1..10; anything else is brought into that range
    // so the line tables are never indexed outside their ten rows.
    int multipv = search_options.multipv;
    if (multipv < 1) multipv = 1;
    if (multipv > MULTIPV_MAX) multipv = MULTIPV_MAX;
    search_limits.multipv_last = multipv - 1;
    search_info.multipv = 0;
    // "UCI_LimitStrength": more lines and a node cap (search/strength.h).
    strength_begin();

    // Every answer, the book's included, reports the time of this search.
    timer_start(&search_info.timer);

    // A restricted move list asks for an analysis of those moves: no book;
    // and the book's keys describe classical castling: no book in Chess960.
    if (search_options.own_book && !search_limits.infinite && !search_limits.moves_are_restricted &&
        !board_chess960) {
        Move move = book_move(&position_board);
        if (move != NO_MOVE) {
            BestLine* line = &search_best[0];
            line->move = move;
            line->value = 1;
            line->flags = BOUND_EXACT;
            line->depth = 1;
            line->pv[0] = move;
            line->pv[1] = NO_MOVE;
            search_send(search_report.pv);
            return;
        }
    }

    // The node cap of a limited strength ends analysis and pondering too (the
    // shell still holds the best move back until "stop" or "ponderhit").
    if (strength_limited) search_limits.infinite = false;

    movegen_legal(&position_board, &search_limits.root_moves);
    if (search_limits.root_moves.size == 0) {
        search_limits.multipv_last = -1;
        search_no_legal_move();
        return;
    }
    // A forced reply needs no deep search; a single move chosen by
    // searchmoves is analysed like any other.
    if (search_limits.root_moves.size <= 1) {
        search_limits.depth_is_limited = true;
        search_limits.depth_limit = SINGLE_REPLY_DEPTH;
    }

    // Syzygy: when the tables cover the root, only the moves that keep the
    // best result are searched (of those named by searchmoves, when given).
    tb_search_start(
        &position_board,
        search_limits.moves_are_restricted ? &search_limits.search_moves : &search_limits.root_moves,
        search_options.syzygy_probe_depth, search_options.syzygy_50_move_rule,
        search_options.syzygy_probe_limit);

    MoveList* list = &search_root.list;
    root_list_fill(list);
    const int move_count = list->size;
    if (move_count < search_limits.multipv_last + 1) search_limits.multipv_last = move_count - 1;
    search_board_copy();
    // The budget is set before the helpers start, and the main thread takes
    // its first share.
    node_budget_set(search_limits.nodes_are_limited ? search_limits.node_limit : 0);
    if (search_limits.nodes_are_limited) search_node_share();

    tt_new_search();
    // The design's search starts every search with empty ordering tables;
    // the modern one keeps what the last search learnt, aged, as long as
    // the transposition table keeps what it learnt: a new or cleared table
    // ("ucinewgame", "Clear Hash", a new "Hash", "bench") starts both afresh.
    if (search_options.classic || search_options.limit_strength || trans_table.fresh)
        ordering_reset();
    else
        ordering_age();
    trans_table.fresh = false;
    search_settings_read(&search_board, list);
    // Before the helpers start: they read the table this sets.
    kbnk_search_start(&search_board, search_limits.time_is_limited);
    trans_table.overwrite_mode =
        search_board.piece_list_size[WHITE] < 3 && search_board.piece_list_size[BLACK] < 3;

    // A limited strength is measured on one thread.
    if (!strength_limited) threads_start(&search_board, list);
    // search_check comes back here (setjmp returns 1) when it aborts.
    if (setjmp(search_info.abort_point) == 0) search_iterate();
    // Ended by the node limit: the helpers search the rest of their shares
    // (a few hundred nodes each) and stop by themselves, so that the count
    // reported is the limit. Otherwise they are stopped.
    if (node_limit_reached())
        threads_finish();
    else
        threads_stop();
    search_update_current();

    // Stopped before the first root move was searched: the first root move
    // answers, as any legal move is better than none.
    if (search_best[0].move == NO_MOVE) {
        BestLine* line = &search_best[0];
        line->move = search_root.list.move[0];
        line->pv[0] = line->move;
        line->pv[1] = NO_MOVE;
    }
    strength_end();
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

void search_send(void (*line)()) {
    if (!search_detached && line != nullptr) line();
}

void search_root_line_recorded(const BestLine* line) {
    if (line->depth <= 1) return;
    if (line->value <= search_root.last_value - SCORE_DROP) {
        search_root.fail_low = true;
        search_root.easy_move = false;
        search_root.time_to_stop = false;
    } else {
        search_root.fail_low = false;
    }
}

void search_check() {
    if (thread_is_helper) {
        thread_helper_check();
        return;
    }
    if (search_detached) {
        search_update_current();
    } else {
        search_send(search_report.info);
        // Commands waiting on the input are dispatched now; only the few that
        // are honoured during a search have an effect.
        while (!search_info.stop_requested && input_available()) loop_step();
    }

    if (search_limits.depth_is_limited && search_root.depth > search_limits.depth_limit)
        search_root.time_to_stop = true;

    // Time, the node limit and "stop" end even the first root search, which
    // in a position with many pieces can take far longer than the budget;
    // the depth rule waits for it, so that a move has been searched.
    bool out_of_budget = false;
    if (search_limits.time_is_limited) {
        if (search_info.time >= search_limits.max_time) out_of_budget = true;
        if (search_info.time >= search_limits.normal_time && !search_root.fail_low &&
            !search_root.fail_low_before && search_root.move_pos == 0)
            out_of_budget = true;
    }
    if (search_limits.nodes_are_limited && !search_node_share()) out_of_budget = true;
    if (out_of_budget) search_root.time_to_stop = true;

    if (search_info.stop_requested) search_abort();
    if (!search_info.can_stop && !out_of_budget) return;
    if (search_root.time_to_stop && !search_limits.infinite) search_abort();
}

uint64_t search_nodes() { return search_info.node_count + threads_helper_nodes(); }

bool search_node_share() {
    SearchInfo* info = &search_info;
    if (info->node_count >= info->node_share_end) {
        const uint64_t size =
            threads_count() > 1 ? NODE_SHARE_SIZE : static_cast<uint64_t>(info->check_interval);
        info->node_share_end += node_budget_take(size);
        if (info->node_count >= info->node_share_end) return false;
    }
    const uint64_t left = info->node_share_end - info->node_count;
    if (left < static_cast<uint64_t>(info->check_countdown)) info->check_countdown = static_cast<int>(left);
    return true;
}

void search_update_current() {
    const SearchTimer* timer = &search_info.timer;
    double t = timer_real(timer);
    // Nodes per second over the elapsed milliseconds as the lines print them,
    // so that nodes / time gives the figure shown; a search shorter than one
    // millisecond counts as one.
    double ms = std::nearbyint(t * 1000.0);
    if (ms < 1.0) ms = 1.0;
    search_info.speed = static_cast<double>(search_nodes()) * 1000.0 / ms;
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
