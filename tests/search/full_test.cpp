// Full-width search: nodes without moves, draws, the table probe, the null
// move, the single-reply extension and nodes whose moves are all pruned.

#include "search/full.h"

#include "search/node.h"
#include "search/quiesce.h"
#include "search_fixture.h"

namespace search_test {
namespace {

constexpr const char* FOOLS_MATE = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
constexpr const char* STALEMATE = "7k/5Q2/6K1/8/8/8/P7/8 b - - 0 1";

class FullSearchTest : public SearchTest {
   protected:
    static int search(Board& board, int alpha, int beta, int depth, int height, int kind) {
        Move pv[PV_SIZE];
        return full_search(&board, alpha, beta, depth, height, pv, kind);
    }
};

TEST_F(FullSearchTest, MateAndStalemateScoreWithoutATableEntry) {
    struct Case {
        const char* fen;
        int depth, height, kind;
        int expected;
    };
    const Case cases[] = {
        {FOOLS_MATE, 3, 5, 0, 5 - 30000}, {FOOLS_MATE, 3, 5, 1, 5 - 30000}, {FOOLS_MATE, 1, 2, -1, 2 - 30000},
        {FOOLS_MATE, 0, 7, 1, 7 - 30000},  // handed to the quiescence search
        {STALEMATE, 3, 4, 0, 0},          {STALEMATE, 1, 4, 1, 0},          {STALEMATE, 0, 4, 0, 0},
    };
    for (const Case& c : cases) {
        tt_clear();
        Board board = board_of(c.fen);
        Board before = board;
        EXPECT_EQ(search(board, -30000, 30000, c.depth, c.height, c.kind), c.expected)
            << c.fen << " depth " << c.depth;
        EXPECT_TRUE(same_position_record(board, before));
        EXPECT_FALSE(table_entry(board.position_key).found) << c.fen << " depth " << c.depth;
    }
}

TEST_F(FullSearchTest, RepeatedPositionScoresZeroAtOnce) {
    Board board = board_of(START_FEN);
    play(board, {"g1f3", "g8f6", "f3g1"});
    EXPECT_FALSE(position_repeated(&board));  // three plies: the other side is to move
    play(board, {"f6g8"});
    ASSERT_TRUE(position_repeated(&board));

    uint64_t nodes = search_info.node_count;
    EXPECT_EQ(search(board, -30000, 30000, 4, 4, 0), 0);
    EXPECT_EQ(search_info.node_count, nodes + 1);
    EXPECT_FALSE(table_entry(board.position_key).found);
}

TEST_F(FullSearchTest, FiftyMoveRuleScoresZeroUnlessMateCameWithIt) {
    Board drawn = board_of("4k3/8/8/8/8/8/4P3/4K2R w - - 100 80");
    EXPECT_EQ(search(drawn, -30000, 30000, 3, 1, 0), 0);

    // Mated by the hundredth ply: the mate stands.
    Board mated = board_of("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 100 3");
    EXPECT_EQ(search(mated, -30000, 30000, 3, 1, 0), 1 - 30000);
    Board later = board_of("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 101 3");
    EXPECT_EQ(search(later, -30000, 30000, 3, 1, 0), 0);
}

TEST_F(FullSearchTest, TableBoundsCutOffOnlyOutsideThePrincipalVariation) {
    struct Case {
        const char* name;
        int stored_depth;
        int lower, upper;  // table form
        int depth, alpha, beta, kind;
        bool cuts;
        int expected;  // when it cuts
    };
    // Every case searches the start position at height 2.
    const Case cases[] = {
        {"mate lower bound at any depth", 1, 30000 - 8, 30000, 6, 0, 100, 1, true, 30000 - 10},
        {"mate upper bound at any depth", 1, -30000, -30000 + 8, 6, -100, 0, -1, true, -30000 + 10},
        {"deep enough lower bound", 4, 300, 30000, 4, 0, 100, 1, true, 300},
        {"shallow lower bound", 3, 300, 30000, 4, 0, 100, 1, false, 0},
        {"deep enough upper bound", 4, -30000, -300, 3, -100, 0, 1, true, -300},
        {"lower bound below beta", 9, 50, 30000, 3, 0, 100, 1, false, 0},
        {"exact score inside the window", 5, 40, 40, 3, 0, 100, 1, true, 40},
        {"principal variation ignores a mate bound", 1, 30000 - 8, 30000, 1, 0, 100, 0, false, 0},
        {"principal variation ignores an exact score", 9, 40, 40, 1, 0, 100, 0, false, 0},
    };
    for (const Case& c : cases) {
        tt_clear();
        Board board = board_of(START_FEN);
        tt_store(board.position_key, find_move(board, "e2e4"), c.stored_depth, c.lower, c.upper);
        uint64_t nodes = search_info.node_count;
        int value = search(board, c.alpha, c.beta, c.depth, 2, c.kind);
        if (c.cuts) {
            EXPECT_EQ(value, c.expected) << c.name;
            EXPECT_EQ(search_info.node_count, nodes + 1) << c.name;
        } else {
            EXPECT_GT(search_info.node_count, nodes + 1) << c.name;
        }
    }
}

TEST_F(FullSearchTest, NullMoveCutoffReturnsAtMostTheMateBoundAndNoMove) {
    set_option("Classic Search", "true");  // the design's null move, tried without an evaluation
    // White mates at once whatever it does, so passing still "mates" in three
    // plies; the null move proves no mate, so the cut-off is capped.
    Board board = board_of("k7/8/1K6/8/8/8/8/7R w - - 0 1");
    EXPECT_EQ(search(board, 29000, 29001, 5, 1, 1), 29744);
    TableEntry e = table_entry(board.position_key);
    ASSERT_TRUE(e.found);
    EXPECT_EQ(e.move, 0);
    EXPECT_EQ(e.lower_depth, 5);
    EXPECT_EQ(e.lower_bound, 29744);
    EXPECT_EQ(e.upper_depth, -128);

    // On the principal variation there is no null move: the real mate is found.
    tt_clear();
    Board pv_board = board_of("k7/8/1K6/8/8/8/8/7R w - - 0 1");
    EXPECT_EQ(search(pv_board, -30000, 30000, 2, 1, 0), 30000 - 2);
}

TEST_F(FullSearchTest, SingleReplyToACheckIsSearchedOnePlyDeeper) {
    // Ng1 is the only answer to the rook's check; with a bishop that can also
    // interpose there are three answers and none is extended.
    struct Case {
        const char* fen;
        bool extended;
    };
    const Case cases[] = {
        {"k7/p7/8/8/8/7N/6PP/r6K w - - 0 1", true},
        {"k7/p7/8/8/8/4B2N/6PP/r6K w - - 0 1", false},
    };
    for (const Case& c : cases) {
        tt_clear();
        Board board = board_of(c.fen);
        Board child = board;
        play(child, {"h3g1"});
        search(board, -30000, 30000, 1, 1, 1);
        // Only a full-width node of depth 1 or more leaves a table entry.
        TableEntry e = table_entry(child.position_key);
        EXPECT_EQ(e.found, c.extended) << c.fen;
        if (e.found) {
            EXPECT_EQ(e.lower_depth == 1 || e.upper_depth == 1, true) << c.fen;
        }
    }
}

TEST_F(FullSearchTest, NodeWhoseEveryMoveIsHistoryPrunedFailsLowAtAlpha) {
    // Every quiet move has failed at a cut node nine times out of ten, so at
    // depth 1 outside the principal variation all twenty are pruned. The node
    // has moves: it scores alpha, an upper bound, not a stalemate. The
    // design's rules: reverse futility pruning would fail high first.
    set_option("Classic Search", "true");
    for (int i = 0; i < HISTORY_SIZE_ENTRIES; i++) history_total[i] = 10;
    Board board = board_of(START_FEN);
    EXPECT_EQ(search(board, -2000, -1999, 1, 3, 1), -2000);
    TableEntry e = table_entry(board.position_key);
    ASSERT_TRUE(e.found);
    EXPECT_EQ(e.upper_depth, 1);
    EXPECT_EQ(e.upper_bound, -2000);
    EXPECT_EQ(e.lower_depth, -128);
    EXPECT_EQ(e.move, 0);
}

TEST_F(FullSearchTest, CutoffByAQuietMoveTeachesKillersHistoryAndStatistics) {
    // Any move holds the window -20000..-19999 for White, so the first move
    // searched cuts off. With no captures and no table move that is the first
    // quiet move in generation order. The design's rules: reverse futility
    // pruning would fail high without a move.
    set_option("Classic Search", "true");
    Board board = board_of("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    Move pv[PV_SIZE];
    int value = full_search(&board, -20000, -19999, 3, 4, pv, 1);
    EXPECT_GE(value, -19999);
    TableEntry e = table_entry(board.position_key);
    ASSERT_TRUE(e.found);
    ASSERT_NE(e.move, 0);
    Move best = static_cast<Move>(e.move);
    EXPECT_EQ(killers[4][0], best);
    int index = history_index_of(&board, best);
    EXPECT_EQ(history[index], 9);
    EXPECT_EQ(history_hit[index], 2);
    EXPECT_EQ(history_total[index], 2);
}

TEST_F(FullSearchTest, SearchLeavesTheBoardAsItFoundIt) {
    const char* fens[] = {
        START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        tt_clear();
        Board board = board_of(fen);
        Board before = board;
        search(board, -30000, 30000, 3, 1, 0);
        search(board, -50, 50, 3, 1, 1);
        EXPECT_TRUE(same_position_record(board, before)) << fen;
    }
}

}  // namespace
}  // namespace search_test
