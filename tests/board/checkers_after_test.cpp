// The checkers found from the move just played must be the full scan's,
// entry for entry (order and line steps included), on every node of small
// trees rich in checks, discovered checks, double checks and special moves.

#include <gtest/gtest.h>

#include <string>

#include "board/attack.h"
#include "board_helpers.h"
#include "common/fixtures.h"

namespace {

using namespace board_test;

class CheckersAfterTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { test_engine_init(); }
};

// Walks the legal tree; returns the number of positions reached in check.
int compare_tree(Board* board, int depth, const std::string& path) {
    if (depth == 0) return 0;
    int checks = 0;
    MoveList list;
    movegen_legal(board, &list);
    for (int i = 0; i < list.size; i++) {
        Move m = list.move[i];
        UndoRecord undo;
        board_make_move(board, &undo, m);
        AttackSet full, after;
        board_find_checkers(board, &full);
        board_find_checkers_after(board, m, &after);
        std::string here = path + " " + move_text(m);
        EXPECT_EQ(after.count, full.count) << here;
        if (after.count == full.count) {
            for (int k = 0; k <= full.count; k++) {
                EXPECT_EQ(after.checker_square[k], full.checker_square[k]) << here << " entry " << k;
                EXPECT_EQ(after.checker_step[k], full.checker_step[k]) << here << " entry " << k;
            }
        }
        if (full.count > 0) checks++;
        if (::testing::Test::HasFailure()) {
            board_unmake_move(board, &undo, m);
            return checks;
        }
        checks += compare_tree(board, depth - 1, here);
        board_unmake_move(board, &undo, m);
    }
    return checks;
}

TEST_F(CheckersAfterTest, AgreesWithTheFullScanOnEveryNode) {
    struct Case {
        const char* fen;
        int depth;
    };
    const Case cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
        // Sliders lined up behind men of both kinds: discovered and double checks.
        {"4k3/8/4N3/8/1B2R3/8/8/4K3 w - - 0 1", 3},
        {"3qk3/8/8/3P4/8/1b6/8/3RK2R b K - 0 1", 3},
        // En passant beside the king's rank, promotions with check.
        {"8/8/8/K2pP2q/8/8/8/7k w - d6 0 1", 3},
        {"1n2k3/P1P5/8/8/8/8/5p1p/4K1N1 w - - 0 1", 3},
    };
    int checks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board = board_of(c.fen);
        checks += compare_tree(&board, c.depth, "");
    }
    // The trees must really contain checks for the comparison to mean much.
    EXPECT_GT(checks, 1000);
}

TEST_F(CheckersAfterTest, UnknownMoveTakesTheFullScan) {
    Board board = board_of("4k3/8/8/8/8/8/4R3/4K3 b - - 0 1");
    AttackSet full, after;
    board_find_checkers(&board, &full);
    board_find_checkers_after(&board, NO_MOVE, &after);
    ASSERT_EQ(full.count, 1);
    EXPECT_EQ(after.count, 1);
    EXPECT_EQ(after.checker_square[0], full.checker_square[0]);
    EXPECT_EQ(after.checker_step[0], full.checker_step[0]);
}

}  // namespace
