// "vorn bench [DEPTH] [THREADS]": a fixed-depth search over built-in positions whose
// total node count is the engine's signature.
#pragma once

#include <cstdint>

// The depth of a plain "vorn bench": a few seconds for the whole set.
constexpr int BENCH_DEFAULT_DEPTH = 8;

int bench_command(int argc, char** argv);
int bench_position_count();
// Searches every built-in position to the depth with default options and a
// freshly cleared 16 MiB table; returns the total node count. With print, one
// line per position and the final "<nodes> nodes <nps> nps" line go to
// standard output. The engine's start-up steps must have run. With threads
// above 1 that many threads search (the count then varies from run to run);
// the pool is back at one thread afterwards.
uint64_t bench_run(int depth, bool print, int threads = 1);
