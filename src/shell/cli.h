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

// Sets the classic settings ("Classic Search" on): the original design's
// search and evaluation, as "vorn bench --classic" uses them.
void cli_use_classic_settings();
// The FEN given from argument `first` on: one quoted argument or several
// joined by blanks; the start position when there is none.
const char* cli_fen(int argc, char** argv, int first, char* buffer, int size);

struct Board;

// Deep enough for any perft count that can finish, and well inside the key
// history's reserve and the stack.
constexpr int PERFT_MAX_DEPTH = 64;

// A whole argument that is a number from 1 to max.
bool cli_read_depth(const char* text, int max, int* depth);
// The lines of "vorn perft" for the board: each legal move with its count,
// then the total (returned too); the board is left as it was. The UCI loop's
// "go perft" prints through it too.
uint64_t cli_perft_divide(Board* board, int depth);
// The term table of "vorn eval" for the board, headed by the FEN text; the
// UCI loop's "eval" prints through it too.
void cli_eval_print(const Board* board, const char* fen);

// The benchmark as "vorn bench" runs it: default options apart from a fixed
// 16 MiB table and no book, a freshly cleared table, then every built-in
// position searched to the depth. Returns the total node count. With print,
// one line per position and the final "<nodes> nodes <nps> nps" line go to
// standard output. The engine's start-up steps must have run. With threads
// above 1 that many threads search (the count then varies from run to run);
// the pool is back at one thread afterwards. With classic, the classic
// settings are set after the defaults (and stay set afterwards).
uint64_t bench_run(int depth, bool print, int threads = 1, bool classic = false);
