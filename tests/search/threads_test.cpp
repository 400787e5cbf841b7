// The parallel search in-process: several threads on one root give a legal
// move and stop with the main thread, the pool grows and shrinks between
// searches, and the shared table rejects slots torn by two writers. Under
// ThreadSanitizer (make test SANITIZE=thread) these are the race checks.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/movegen.h"
#include "common/fixtures.h"
#include "search/bench.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"
#include "shell/cli.h"
#include "shell/option.h"
#include "shell/position.h"

namespace {

const char* const MIDDLEGAME = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

bool is_legal(const char* fen, Move move) {
    Board board = board_of(fen);
    MoveList list;
    movegen_legal(&board, &list);
    for (int i = 0; i < list.size; i++)
        if (list.move[i] == move) return true;
    return false;
}

class ThreadsTest : public ::testing::Test {
   protected:
    void SetUp() override {
        test_engine_init();
        option_set("OwnBook", "false");
    }
    void TearDown() override {
        threads_set_count(1);
        search_detached = false;
        tt_clear();
    }

    // A detached search of the FEN to the depth with the given threads.
    void search_fen(const char* fen, int depth, int threads) {
        EXPECT_EQ(threads_set_count(threads), threads);
        board_from_fen(&position_board, fen);
        search_detached = true;
        search_clear();
        search_limits.depth_is_limited = true;
        search_limits.depth_limit = depth;
        search();
    }
};

TEST_F(ThreadsTest, SeveralThreadsGiveALegalMoveAndCountEveryNode) {
    struct Case {
        const char* fen;
        int depth;
        int threads;
    };
    const Case cases[] = {
        {MIDDLEGAME, 7, 4},
        {START_FEN, 6, 3},
        // A mate in two, found by every thread; the main thread's line wins.
        {"7k/8/8/8/8/8/R7/1R5K w - - 0 1", 5, 4},
        // One legal reply: the search stops at its short depth.
        {"4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", 10, 2},
    };
    for (const Case& c : cases) {
        search_fen(c.fen, c.depth, c.threads);
        EXPECT_TRUE(is_legal(c.fen, search_best[0].move)) << c.fen;
        EXPECT_EQ(search_best[0].pv[0], search_best[0].move) << c.fen;
        // Every helper has published its count once it has stopped.
        threads_wait();
        EXPECT_GT(threads_helper_nodes(), 0u) << c.fen;
        EXPECT_EQ(search_nodes(), search_info.node_count + threads_helper_nodes()) << c.fen;
    }
    search_fen("7k/8/8/8/8/8/R7/1R5K w - - 0 1", 5, 4);
    EXPECT_EQ(search_best[0].value, SCORE_MATE - 3);
}

TEST_F(ThreadsTest, NoLegalMoveAnswersWithoutHelpers) {
    search_fen("7k/5QQ1/8/8/8/8/8/K7 b - - 0 1", 5, 4);
    EXPECT_EQ(search_best[0].move, NO_MOVE);
    EXPECT_EQ(search_nodes(), 0u);
}

TEST_F(ThreadsTest, PoolGrowsAndShrinksBetweenSearches) {
    struct Case {
        int asked;
        int running;
    };
    const Case cases[] = {{4, 4}, {2, 2}, {0, 1}, {-1, 1}, {3, 3}, {1, 1}, {8, 8}, {1000, THREADS_MAX},
                          {1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(threads_set_count(c.asked), c.running) << c.asked;
        EXPECT_EQ(threads_count(), c.running) << c.asked;
        if (c.running <= 8) {
            search_fen(MIDDLEGAME, 4, c.running);
            EXPECT_TRUE(is_legal(MIDDLEGAME, search_best[0].move)) << c.asked;
        }
    }
}

TEST_F(ThreadsTest, OneThreadKeepsTheBenchSignatureAfterAParallelRun) {
    const uint64_t single = bench_run(3, false);
    EXPECT_GT(bench_run(3, false, 4), 0u);
    EXPECT_EQ(threads_count(), 1);
    EXPECT_EQ(bench_run(3, false), single);
}

// A slot is two words; a slot whose first word was written for one position
// and whose second for another must not be found for either.
TEST_F(ThreadsTest, ProbeRejectsASlotTornByTwoPositions) {
    const uint64_t a = (uint64_t{0x1111aa01} << 32) | 77;
    const uint64_t b = (uint64_t{0x2222bb02} << 32) | 77;
    tt_store(a, 0x0123, 5, 10, 20);
    TransEntry* slot = tt_run_of(a);
    const uint64_t first_a = tt_word_load(slot, 0);
    tt_clear();
    tt_store(b, 0x0456, 6, -40, -30);
    const uint64_t second_b = tt_word_load(slot, 1);
    const uint64_t first_b = tt_word_load(slot, 0);

    int move, lower_depth, upper_depth, lower, upper;
    tt_word_save(slot, 0, first_a);  // a's head over b's bounds
    EXPECT_FALSE(tt_probe(a, &move, &lower_depth, &upper_depth, &lower, &upper));
    EXPECT_FALSE(tt_probe(b, &move, &lower_depth, &upper_depth, &lower, &upper));

    // A store for a takes the torn slot over whole.
    tt_store(a, 0x0789, 3, 50, 60);
    ASSERT_TRUE(tt_probe(a, &move, &lower_depth, &upper_depth, &lower, &upper));
    EXPECT_EQ(move, 0x0789);
    EXPECT_EQ(lower_depth, 3);
    EXPECT_EQ(lower, 50);
    EXPECT_EQ(upper, 60);

    // The whole slot of b again is found as before.
    tt_word_save(slot, 0, first_b);
    tt_word_save(slot, 1, second_b);
    ASSERT_TRUE(tt_probe(b, &move, &lower_depth, &upper_depth, &lower, &upper));
    EXPECT_EQ(move, 0x0456);
    EXPECT_EQ(lower, -40);
}

// Writers store four positions of one run over and over, each with bounds
// derived from its key, while readers probe them: whatever a reader finds
// must be the bounds of the key it asked for.
TEST_F(ThreadsTest, ConcurrentStoresNeverServeAnotherPositionsBounds) {
    const uint32_t index = 4242;
    std::vector<uint64_t> keys;
    for (uint32_t v = 1; v <= 6; v++) keys.push_back((uint64_t{0x5000 + v * 0x101} << 32) | index);
    auto bound_of = [](uint64_t key) { return static_cast<int>((key >> 32) & 0x3ff); };

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<uint64_t> hits{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; w++)
        threads.emplace_back([&, w] {
            for (int round = 0; round < 20000; round++) {
                const uint64_t key = keys[(round + w * 3) % keys.size()];
                const int b = bound_of(key);
                tt_store(key, b, round % 20, b, b + 1);
            }
        });
    for (int r = 0; r < 2; r++)
        threads.emplace_back([&] {
            // On past the writers' end, so that every reader also probes a settled run.
            for (int round = 0; !done.load() || round < 1000; round++) {
                for (uint64_t key : keys) {
                    int move, lower_depth, upper_depth, lower, upper;
                    if (!tt_probe(key, &move, &lower_depth, &upper_depth, &lower, &upper)) continue;
                    hits++;
                    const int b = bound_of(key);
                    if (move != b || lower != b || upper != b + 1) wrong++;
                }
            }
        });
    threads[0].join();
    threads[1].join();
    done = true;
    threads[2].join();
    threads[3].join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(hits.load(), 0u);
}

}  // namespace
