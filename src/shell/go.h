// The "go" command: search limits and the time allocation.
#pragma once

#include <cstdint>

void parse_go(char* line);
int64_t read_int64(const char* token);

// The clock rule: own time t, increment i, moves to go n (already cut to
// 1..30), ponder flag; gives the normal and maximum thinking times in seconds.
void go_clock_times(double t, double i, int n, bool ponder, double* normal_time, double* max_time);
