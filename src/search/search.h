// The search driver: iterative deepening, the root move loop, the stop rules
// and the periodic search check.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "board/movegen.h"

constexpr int MULTIPV_MAX = 10;
constexpr int PV_SIZE = 256;

struct SearchLimits {
    MoveList root_moves;
    bool infinite;
    bool depth_is_limited;
    int depth_limit;
    int multipv_last;
    bool time_is_limited;
    double normal_time;
    double max_time;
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

extern SearchLimits search_limits;
extern SearchInfo search_info;
extern SearchRoot search_root;
extern BestLine search_best[MULTIPV_MAX];

void search_clear();
void search();
void search_check();
void search_update_current();
