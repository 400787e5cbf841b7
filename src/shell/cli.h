// The command-line tools: "vorn perft", "vorn eval" and "vorn bench". Their
// arguments are read and their results printed here; the subsystems only
// compute (the leaf count, the evaluation's terms, the benchmark's search).
#pragma once

#include <cstdint>

// Runs the tool named by argv[1]; returns the process exit status (1 with a
// usage text on standard error for an unknown tool or bad arguments).
int cli_main(int argc, char** argv);

// The engine's start-up steps and the first-use initialisation with default
// options, without the UCI banner.
void cli_startup();
// The FEN given from argument `first` on: one quoted argument or several
// joined by blanks; the start position when there is none.
const char* cli_fen(int argc, char** argv, int first, char* buffer, int size);

// The benchmark as "vorn bench" runs it: default options apart from a fixed
// 16 MiB table and no book, a freshly cleared table, then every built-in
// position searched to the depth. Returns the total node count. With print,
// one line per position and the final "<nodes> nodes <nps> nps" line go to
// standard output. The engine's start-up steps must have run.
uint64_t bench_run(int depth, bool print);
