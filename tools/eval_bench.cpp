// Measures the static evaluation: collects the positions of the move trees of a
// few fixed positions (to a small depth) and times eval_position over them with
// the pawn and material tables warm: with the widest window (every term is
// computed), and with the null window (0, 1), where the lazy shortcut can cut.
//
//   eval_bench [PASSES]     (default 20)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/eval.h"
#include "shell/cli.h"
#include "support/tree_walk.h"

static const char* const FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

static double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Evaluations per second over every position, `passes` times.
static double measure(const std::vector<Board>& boards, int passes, int alpha, int beta,
                      long long* checksum) {
    auto start = std::chrono::steady_clock::now();
    long long sum = 0;
    for (int pass = 0; pass < passes; pass++)
        for (const Board& board : boards) sum += eval_position(&board, alpha, beta);
    double seconds = seconds_since(start);
    *checksum = sum;
    return static_cast<double>(boards.size()) * passes / (seconds > 0 ? seconds : 1e-9);
}

int main(int argc, char** argv) {
    int passes = argc > 1 ? atoi(argv[1]) : 20;
    if (passes < 1) {
        fprintf(stderr, "usage: eval_bench [PASSES]\n");
        return 1;
    }
    cli_startup();

    std::vector<Board> boards;
    for (const char* fen : FENS) {
        static Board board;
        board_from_fen(&board, fen);
        walk_tree(&board, 2, [&](Board* b, int) { boards.push_back(*b); });
    }
    printf("positions: %zu, passes: %d\n", boards.size(), passes);

    long long checksum = 0;
    measure(boards, 1, -30000, 30000, &checksum);  // fills the pawn and material tables
    double full = measure(boards, passes, -30000, 30000, &checksum);
    printf("window (-30000, 30000): %.0f evaluations per second (checksum %lld)\n", full, checksum);
    double lazy = measure(boards, passes, 0, 1, &checksum);
    printf("window (0, 1):          %.0f evaluations per second (checksum %lld)\n", lazy, checksum);
    return 0;
}
