// "vorn bench [DEPTH]": a fixed-depth search over built-in positions whose
// total node count is the engine's signature.
#pragma once

#include <cstdint>

// The depth of a plain "vorn bench": a few seconds for the whole set.
constexpr int BENCH_DEFAULT_DEPTH = 8;
constexpr int BENCH_MAX_DEPTH = 30;

// A depth text of 1..BENCH_MAX_DEPTH and nothing else.
bool bench_read_depth(const char* text, int* depth);

int bench_command(int argc, char** argv);
int bench_position_count();
// Searches every built-in position to the depth with default options and a
// freshly cleared 16 MiB table; returns the total node count. With print, one
// line per position and the final "<nodes> nodes <nps> nps" line go to
// standard output. The engine's start-up steps must have run.
uint64_t bench_run(int depth, bool print);
