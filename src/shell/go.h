// The "go" command: search limits and the time allocation.
#pragma once

#include <cstdint>

void parse_go(char* line);
int64_t read_int64(const char* token);

// The clock rule: own time t, increment i, moves to go n (already cut to
// 1..30), ponder flag; gives the normal and maximum thinking times in seconds.
// With more than SHORT_CLOCK_SECONDS on the clock the rule keeps a reserve
// (0.95 t - 1 s) and shares it out; on a shorter clock that reserve is gone
// and go_short_clock_times decides.
void go_clock_times(double t, double i, int n, bool ponder, double* normal_time, double* max_time);

// The short-clock rule: normal = t / n + i / 2 (times 1.25 when pondering),
// maximum = twice that; neither more than t - 50 ms (nor below 0), so the
// move is sent before the flag falls.
constexpr double SHORT_CLOCK_SECONDS = 1.05;
constexpr double SHORT_CLOCK_MARGIN = 0.05;
constexpr double SHORT_CLOCK_INCREMENT_SHARE = 0.5;
void go_short_clock_times(double t, double i, int n, bool ponder, double* normal_time, double* max_time);
