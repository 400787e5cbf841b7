// The search driver run in-process and detached from the console: fixed-depth
// results, the answer without legal moves, the MultiPV range, and the
// benchmark's node count, which must not depend on anything but the code.

#include <gtest/gtest.h>

#include "board/board.h"
#include "board/movegen.h"
#include "common/fixtures.h"
#include "search/bench.h"
#include "search/picker.h"
#include "search/search.h"
#include "search/tt.h"
#include "shell/cli.h"
#include "shell/option.h"

namespace {

// Searches the FEN to the depth with the given MultiPV, without the console.
void search_to_depth(const char* fen, int depth, const char* multipv = "1") {
    test_engine_init();
    option_set("OwnBook", "false");
    option_set("MultiPV", multipv);
    board_from_fen(&position_board, fen);
    search_detached = true;
    search_clear();
    search_limits.depth_is_limited = true;
    search_limits.depth_limit = depth;
    search();
    search_detached = false;
    option_set("MultiPV", "1");
}

bool is_legal(const char* fen, Move move) {
    Board board = board_of(fen);
    MoveList list;
    movegen_legal(&board, &list);
    for (int i = 0; i < list.size; i++)
        if (list.move[i] == move) return true;
    return false;
}

}  // namespace

TEST(Driver, FindsMateInTwoWithItsLine) {
    const char* fen = "7k/8/8/8/8/8/R7/1R5K w - - 0 1";
    search_to_depth(fen, 4);
    EXPECT_EQ(search_best[0].value, SCORE_MATE - 3);
    EXPECT_EQ(search_best[0].flags, BOUND_EXACT);
    EXPECT_EQ(search_best[0].pv[0], search_best[0].move);
    EXPECT_TRUE(is_legal(fen, search_best[0].move));
    int length = 0;
    while (search_best[0].pv[length] != NO_MOVE) length++;
    EXPECT_EQ(length, 3);  // our move, the reply, the mate
}

TEST(Driver, NoLegalMoveRunsNoSearch) {
    for (const char* fen : {"7k/5QQ1/8/8/8/8/8/K7 b - - 0 1", "7k/8/6Q1/8/8/8/8/K7 b - - 0 1"}) {
        search_to_depth(fen, 5);
        EXPECT_EQ(search_best[0].move, NO_MOVE) << fen;
        EXPECT_EQ(search_info.node_count, 0u) << fen;
        EXPECT_EQ(search_limits.multipv_last, -1) << fen;
    }
}

TEST(Driver, MultiPvIsClampedAndCutToTheMoves) {
    struct Case {
        const char* multipv;
        const char* fen;
        int last;
    };
    const Case cases[] = {
        {"0", START_FEN, 0},
        {"3", START_FEN, 2},
        {"99", START_FEN, 9},
        // Two legal moves only.
        {"3", "7k/8/8/8/8/8/8/K6q w - - 0 1", 1},
    };
    for (const Case& c : cases) {
        search_to_depth(c.fen, 2, c.multipv);
        EXPECT_EQ(search_limits.multipv_last, c.last) << c.multipv << " " << c.fen;
        for (int i = 0; i <= c.last; i++) {
            EXPECT_TRUE(is_legal(c.fen, search_best[i].move)) << c.multipv << " line " << i;
            for (int j = 0; j < i; j++) EXPECT_NE(search_best[i].move, search_best[j].move);
        }
    }
}

TEST(Driver, StopsAtTheDepthLimitAndLeavesTheGameBoardAlone) {
    test_engine_init();
    Board before = board_of("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    position_board = before;
    search_to_depth("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3);
    EXPECT_EQ(search_info.depth, 3);
    EXPECT_EQ(search_best[0].depth, 3);
    EXPECT_EQ(position_board.position_key, before.position_key);
    EXPECT_EQ(position_board.key_history_size, before.key_history_size);
}

TEST(Driver, SearchClearEmptiesEveryLine) {
    search_to_depth(START_FEN, 2, "3");
    search_clear();
    for (int i = 0; i < MULTIPV_MAX; i++) {
        EXPECT_EQ(search_best[i].move, NO_MOVE);
        EXPECT_EQ(search_best[i].value, 0);
        EXPECT_EQ(search_best[i].pv[0], NO_MOVE);
    }
}

// The sum of this thread's history values: what the ordering has learnt.
uint64_t history_sum() {
    uint64_t sum = 0;
    for (int i = 0; i < HISTORY_SIZE_ENTRIES; i++) sum += history[i];
    return sum;
}

// Outside the classic settings a search starts from what the last one learnt,
// aged, as long as the table is kept; a cleared table or the classic
// settings start it empty. A one-ply search adds next to nothing, so the
// history it leaves shows which start it had.
TEST(OrderingTables, KeptAgedBetweenSearchesUntilTheTableIsCleared) {
    const char* fen = "r1bqkb1r/pp3ppp/2nppn2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6";
    struct Case {
        const char* name;
        const char* classic;
        bool clear_between;
        bool kept;
    };
    const Case cases[] = {
        {"modern, same game", "false", false, true},
        {"modern, table cleared", "false", true, false},
        {"classic", "true", false, false},
    };
    for (const Case& c : cases) {
        test_engine_init();
        option_set("Classic Search", c.classic);
        tt_clear();
        search_to_depth(fen, 8);
        const uint64_t learnt = history_sum();
        ASSERT_GT(learnt, 1000u) << c.name;
        if (c.clear_between) tt_clear();
        search_to_depth(fen, 1);
        const uint64_t after = history_sum();
        if (c.kept) {
            EXPECT_GE(after, learnt / 3) << c.name << " learnt " << learnt;
        } else {
            EXPECT_LT(after, 100u) << c.name;
        }
        option_set("Classic Search", "false");
    }
    tt_clear();
}

TEST(Bench, NodeCountIsTheSameRunToRun) {
    test_engine_init();
    const uint64_t first = bench_run(3, false);
    EXPECT_GT(first, 0u);
    // A deeper run fills the transposition, pawn and material tables first.
    bench_run(4, false);
    EXPECT_EQ(bench_run(3, false), first);
    // Options changed in between are put back to their defaults.
    option_set("NullMove Pruning", "Never");
    option_set("MultiPV", "4");
    EXPECT_EQ(bench_run(3, false), first);
    EXPECT_GE(bench_position_count(), 30);
}
