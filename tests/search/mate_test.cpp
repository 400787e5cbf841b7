// Mates found with their exact score at the depth they need, with the
// search's pruning, reductions and extensions and with the classic settings;
// and "go nodes" searches that repeat to the node at one thread.

#include <gtest/gtest.h>

#include "board/attack.h"
#include "board/board.h"
#include "board/makemove.h"
#include "common/fixtures.h"
#include "eval/eval.h"
#include "search/search.h"
#include "search/tt.h"
#include "shell/option.h"
#include "support/board_text.h"

namespace {

// A search of the FEN without the console, from an empty table, to the depth
// or (depth 0) to the node limit.
void search_fen(const char* fen, int depth, uint64_t nodes = 0) {
    test_engine_init();
    option_set("OwnBook", "false");
    board_from_fen(&position_board, fen);
    tt_clear();
    search_detached = true;
    search_clear();
    if (depth > 0) {
        search_limits.depth_is_limited = true;
        search_limits.depth_limit = depth;
    } else {
        search_limits.nodes_are_limited = true;
        search_limits.node_limit = nodes;
    }
    search();
    search_detached = false;
}

// Whether the line, played from the FEN, is legal move by move and ends in mate.
bool line_mates(const char* fen, const Move* line) {
    Board board = board_of(fen);
    for (int i = 0; line[i] != NO_MOVE; i++) {
        MoveList list;
        movegen_legal(&board, &list);
        bool legal = false;
        for (int k = 0; k < list.size; k++) legal |= list.move[k] == line[i];
        if (!legal) return false;
        UndoRecord undo;
        board_make_move(&board, &undo, line[i]);
    }
    return board_is_checkmated(&board);
}

class MateSearch : public ::testing::TestWithParam<const char*> {
   protected:
    // The evaluation reads "Classic Search" as after a "setoption": with it
    // on, the design's search and hand-written evaluation; off, the defaults.
    void SetUp() override {
        test_engine_init();
        option_set("Classic Search", GetParam());
        eval_read_options();
    }
    void TearDown() override {
        option_set("Classic Search", "false");
        eval_read_options();
    }
};

TEST_P(MateSearch, MateInNIsFoundWithItsExactScoreAtDepthTwoNMinusOne) {
    struct Case {
        const char* fen;
        int mate_in;
        const char* first_move;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1, "d1d8"},  // back rank
        {"6rk/6pp/8/6N1/8/8/8/1Q4K1 w - - 0 1", 1, "b1h7"},    // guarded queen
        {"8/8/8/8/8/5K2/7R/6k1 w - - 0 1", 2, nullptr},        // the king boxed in, several ways
        {"7k/8/5K2/8/8/8/8/6R1 w - - 0 1", 2, "f6f7"},         // the king first
        {"7k/8/8/8/8/8/R7/1R5K w - - 0 1", 2, nullptr},        // the rook roller
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3, "f6a6"},  // a quiet first move
        {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 3, "b1g6"},  // black mates
    };
    for (const Case& c : cases) {
        const int plies = 2 * c.mate_in - 1;
        search_fen(c.fen, plies);
        const BestLine& line = search_best[0];
        EXPECT_EQ(line.value, SCORE_MATE - plies) << c.fen;
        EXPECT_EQ(line.flags, BOUND_EXACT) << c.fen;
        if (c.first_move != nullptr) {
            Board board = board_of(c.fen);
            EXPECT_EQ(line.move, legal_move(board, c.first_move)) << c.fen;
        }
        int length = 0;
        while (line.pv[length] != NO_MOVE) length++;
        EXPECT_EQ(length, plies) << c.fen;
        EXPECT_TRUE(line_mates(c.fen, line.pv)) << c.fen;

        // Deeper, the score stays the same mate.
        search_fen(c.fen, plies + 6);
        EXPECT_EQ(search_best[0].value, SCORE_MATE - plies) << c.fen << " deeper";
        EXPECT_TRUE(line_mates(c.fen, search_best[0].pv)) << c.fen << " deeper";
    }
}

TEST_P(MateSearch, GoNodesRepeatsToTheNodeAtOneThread) {
    const char* fens[] = {
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 4 8",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        search_fen(fen, 0, 60000);
        const Move move = search_best[0].move;
        const int value = search_best[0].value;
        const uint64_t nodes = search_nodes();
        EXPECT_EQ(nodes, 60000u) << fen;
        search_fen(fen, 0, 60000);
        EXPECT_EQ(search_best[0].move, move) << fen;
        EXPECT_EQ(search_best[0].value, value) << fen;
        EXPECT_EQ(search_nodes(), nodes) << fen;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, MateSearch, ::testing::Values("false", "true"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == 't' ? "Classic" : "Default");
                         });

}  // namespace
