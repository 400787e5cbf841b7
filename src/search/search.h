// The search driver: iterative deepening, the root move loop, the stop rules
// and the periodic search check.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstring>

#include "board/movegen.h"

constexpr int MULTIPV_MAX = 10;
constexpr int PV_SIZE = 256;

// Heights run from 0 (the root) to HEIGHT_LIMIT, where the searches return
// the static evaluation; a line from height h holds at most HEIGHT_LIMIT - h
// moves, so every line fits in PV_SIZE entries with its terminator.
constexpr int HEIGHT_LIMIT = 255;
static_assert(HEIGHT_LIMIT < PV_SIZE, "a principal variation must fit its buffer");

struct SearchLimits {
    MoveList root_moves;
    bool infinite;
    bool depth_is_limited;
    int depth_limit;
    int multipv_last;
    bool time_is_limited;
    double normal_time;
    double max_time;
    // "go nodes": the search ends once node_count reaches node_limit.
    bool nodes_are_limited;
    uint64_t node_limit;
    // "go searchmoves": the root searches only these legal moves.
    bool moves_are_restricted;
    MoveList search_moves;
};

struct SearchTimer {
    double start_real;
    double start_cpu;
    double elapsed_real;
    double elapsed_cpu;
    bool running;
};

struct SearchInfo {
    jmp_buf abort_point;
    bool can_stop;
    bool stop_requested;
    int check_countdown;
    int check_interval;
    double last_info_time;
    SearchTimer timer;
    int seldepth;
    int depth;
    int multipv;
    uint64_t node_count;
    // "go nodes": the count at which this thread's share of the node budget
    // ends (see search_node_share).
    uint64_t node_share_end;
    double time;
    double speed;
    double cpu;
};

struct SearchRoot {
    MoveList list;
    int depth;
    Move move;
    int move_pos;
    int move_count;
    int last_value;
    bool fail_low;
    bool fail_low_before;
    bool best_changed;
    bool easy_move;
    bool time_to_stop;
};

struct BestLine {
    Move move;
    int value;
    int flags;  // 1 upper bound, 2 lower bound, 3 exact
    int depth;
    Move pv[PV_SIZE];
};

// Bound types of a score.
constexpr int BOUND_UPPER = 1;
constexpr int BOUND_LOWER = 2;
constexpr int BOUND_EXACT = 3;

extern thread_local SearchLimits search_limits;
extern thread_local SearchInfo search_info;
extern thread_local SearchRoot search_root;
extern thread_local BestLine search_best[MULTIPV_MAX];

// When set, the search runs without the console: it never polls standard
// input and sends no "info" lines, so nothing outside the tree can change it
// (the benchmark and the unit tests). Stop rules that depend on time stay off
// as long as no time limit is set.
extern thread_local bool search_detached;

// The lines a search attached to the console sends while it runs: the shell
// fills these in when it initialises the engine. The reporter only prints;
// every decision of the search is taken in the driver, attached or not. A
// detached search, or an entry left empty, sends nothing.
struct SearchReport {
    void (*pv)();        // a principal-variation line was recorded at the root
    void (*currmove)();  // a root move is about to be searched
    void (*info)();      // the periodic check: speed and table fill
    void (*no_move)();   // the root has no legal move: mated or stalemate
};

extern SearchReport search_report;

void search_clear();
void search();
int search_full_root(MoveList* list, Board* board, int depth, bool first_iteration);
// Sends one of the reporter's lines (an entry of search_report) when the
// search is attached.
void search_send(void (*line)());
// The stop rules' view of a line just recorded at the root: a score that
// falls well below the previous iteration's keeps the search going (and
// ends an easy move); any other line after the first iteration clears the
// flag. Taken whether or not the line is reported, so that a detached
// search stops as an attached one does.
void search_root_line_recorded(const BestLine* line);
void search_check();
void search_update_current();
// The nodes of this search in every thread (the helpers' as last published).
uint64_t search_nodes();
// "go nodes": the threads of a search share its node limit. Each takes its
// nodes from the common budget in shares of at most NODE_SHARE_SIZE (with
// helpers) or its check interval (alone), searches a share to its last node
// and takes the next one there: so the threads together search the limit
// exactly, and one thread alone checks at the nodes it always did. Renews the
// calling thread's share when it is spent and brings the next check no later
// than its end; false once the budget is spent.
bool search_node_share();

// The line of a search is its first move followed by a child's line, cut to
// PV_SIZE entries with the terminator.
// Lines are PV_SIZE arrays, and most are a few moves long: they are copied
// four moves (one word) at a time until a word holds the terminator, which
// is then in place. The slots after the terminator may take what followed
// it in the child's line; nothing reads past a terminator.
inline void pv_cat(Move* pv, Move move, const Move* line) {
    pv[0] = move;
    int i = 0;
    for (; i + 4 <= PV_SIZE - 2; i += 4) {
        uint64_t word;
        std::memcpy(&word, line + i, sizeof word);
        std::memcpy(pv + i + 1, &word, sizeof word);
        // A lane of 0 (NO_MOVE) among the four.
        if ((word - 0x0001000100010001) & ~word & 0x8000800080008000) return;
    }
    while (i < PV_SIZE - 2 && line[i] != NO_MOVE) {
        pv[i + 1] = line[i];
        i++;
    }
    pv[i + 1] = NO_MOVE;
}

inline void pv_copy(Move* pv, const Move* line) {
    int i = 0;
    while (i < PV_SIZE - 1 && line[i] != NO_MOVE) {
        pv[i] = line[i];
        i++;
    }
    pv[i] = NO_MOVE;
}
