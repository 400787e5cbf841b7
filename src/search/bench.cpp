// The benchmark's search: every built-in position searched to a fixed depth.
// The search runs detached (no input, no time limit), so with the options and
// table the front end sets up the total node count depends on nothing but
// the code: it is the engine's signature.

#include "search/bench.h"

#include "board/board.h"
#include "search/clock.h"
#include "search/search.h"

namespace {

// Openings, middlegames with tactics, endgames, positions in check and
// positions with promotions.
constexpr const char* BENCH_POSITIONS[] = {
    // Openings.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqk2r/ppp1ppbp/3p1np1/8/2PPP3/2N5/PP3PPP/R1BQKBNR w KQkq - 1 5",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2P2N2/PP1P1PPP/RNBQK2R w KQkq - 1 5",
    // Middlegames.
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 4 8",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PNBPN2/PB3PPP/2RQ1RK1 w - - 2 12",
    "r2q1rk1/ppp2ppp/2n1bn2/2b1p3/4P3/2NP1N2/PPP1BPPP/R1BQ1RK1 w - - 6 8",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPP3PP/R2Q1R1K w - - 2 14",
    "3r1rk1/pp3ppp/2n1b3/q1pp4/8/P1PBPN2/1P1Q1PPP/R4RK1 w - - 0 15",
    "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13",
    "2r3k1/pp3ppp/1qn1p3/3pP3/3P4/P1Q2N2/1P3PPP/2R3K1 b - - 0 20",
    "r1bq1rk1/pp1n1pbp/2pp1np1/4p3/2PPP3/2N1BP2/PP1QN1PP/R3KB1R w KQ - 0 9",
    // Tactics: mates and combinations.
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    // Positions in check.
    "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
    "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    // Promotions.
    "8/P7/8/8/8/8/6k1/4K3 w - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "8/2P5/8/8/8/1k6/6p1/3K4 b - - 0 1",
    // Endgames.
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/8/4k3/8/8/3PK3/8 w - - 0 1",
    "8/8/3k4/8/8/3K4/3P4/8 w - - 0 1",
    "8/5pk1/6p1/8/3R4/6PP/r4P1K/8 w - - 0 40",
    "8/8/1p4k1/p1p3p1/P1P3P1/1P4K1/8/8 w - - 0 50",
    "6k1/8/8/8/3B4/8/8/3NK3 w - - 0 1",
    "8/8/8/8/4k3/8/1Q6/K7 w - - 0 1",
    "1k6/8/8/8/8/8/3r4/R3K3 w Q - 0 1",
    "8/8/4kpp1/3p1b2/p6P/2B5/6P1/6K1 b - - 0 47",
    "5k2/8/8/8/8/8/8/4KBN1 w - - 0 1",
};

constexpr int BENCH_POSITION_COUNT = static_cast<int>(sizeof BENCH_POSITIONS / sizeof BENCH_POSITIONS[0]);
static_assert(BENCH_POSITION_COUNT >= 30, "the benchmark covers at least thirty positions");

}  // namespace

int bench_position_count() { return BENCH_POSITION_COUNT; }

const char* bench_position(int index) { return BENCH_POSITIONS[index]; }

uint64_t bench_search(int depth, void (*each)(int index), double* elapsed) {
    const bool was_detached = search_detached;
    search_detached = true;
    const double start = clock_real();
    uint64_t total = 0;

    for (int i = 0; i < BENCH_POSITION_COUNT; i++) {
        board_from_fen(&position_board, BENCH_POSITIONS[i]);
        search_clear();
        search_limits.depth_is_limited = true;
        search_limits.depth_limit = depth;
        search();
        total += search_nodes();
        if (each != nullptr) each(i);
    }

    *elapsed = clock_real() - start;
    search_detached = was_detached;
    return total;
}
