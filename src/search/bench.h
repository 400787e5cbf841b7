// The benchmark: a fixed-depth search over built-in positions whose total
// node count is the engine's signature ("vorn bench", in shell/cli).
#pragma once

#include <cstdint>

// The depth of a plain "vorn bench": a few seconds for the whole set.
constexpr int BENCH_DEFAULT_DEPTH = 8;
constexpr int BENCH_MAX_DEPTH = 30;

int bench_position_count();
// The FEN of a built-in position, 0 <= index < bench_position_count().
const char* bench_position(int index);
// Searches every built-in position to the depth, detached from the console,
// with the options and the table as they stand; calls each (when given) with
// the position's index after its search, while search_best and search_info
// hold its result. Returns the total node count and sets *elapsed to the
// seconds of the whole run.
uint64_t bench_search(int depth, void (*each)(int index), double* elapsed);
