// Placeholder: replaced by the benchmark.
#include "search/bench.h"
int bench_command(int, char**) { return 1; }
