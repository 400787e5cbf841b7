// The sign tests of the exchange evaluation settle some moves early (an enemy
// pawn guarding the target, an enemy man cheap enough to win whatever follows);
// they must agree with the full evaluation on every move, including the ones
// where the shortcuts do not apply.

#include <gtest/gtest.h>

#include <string>

#include "board/movegen.h"
#include "board/see.h"
#include "board_helpers.h"
#include "common/fixtures.h"

namespace {

using namespace board_test;

class SeeSignTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { test_engine_init(); }
};

void expect_sign_agrees(const char* fen) {
    SCOPED_TRACE(fen);
    Board board = board_of(fen);
    MoveList list;
    movegen_all(&board, &list);
    int quiet_start = list.size;
    movegen_quiet_checks(&board, &list);
    ASSERT_GT(quiet_start, 0);
    for (int i = 0; i < list.size; i++) {
        Move m = list.move[i];
        SCOPED_TRACE(move_text(m));
        EXPECT_EQ(see_move_nonnegative(&board, m), see_move(&board, m) >= 0);
        EXPECT_EQ(see_move_sign(&board, m), see_move(&board, m) >= 0);
    }
}

TEST_F(SeeSignTest, AgreesWithTheFullExchangeOnEveryMove) {
    const char* fens[] = {
        // Pawns guarding squares that pieces can take on or move to, both colours.
        "r1bqkb1r/pp3ppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQK2R w KQkq - 0 7",
        "r1bqkb1r/pp3ppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQK2R b KQkq - 0 7",
        // A pawn guard where the capture is still even or better.
        "4k3/8/4p3/3p4/1n2P3/8/8/3QK3 w - - 0 1",
        "4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1",
        // En passant into a square another enemy pawn guards.
        "4k3/8/8/2pPp3/8/8/8/4K3 w - e6 0 1",
        // Captures and pushes onto the last rank, where the shortcut stands aside.
        "1r2k3/P1p5/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/1p4p1/R1B1K3 b Q - 0 1",
        // A king capturing next to a guarding pawn, and a crowded middlegame.
        "4k3/8/8/3p4/4p3/3K4/8/8 w - - 0 1",
        "r2q1rk1/pp2bppp/2n1pn2/2bp4/2P5/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 10",
        "r2q1rk1/pp2bppp/2n1pn2/2bp4/2P5/1PN1PN2/PB2BPPP/R2Q1RK1 b - - 0 10",
        // An enemy slider behind the mover takes back through the square it left.
        "4k3/8/8/4p3/8/2B5/8/b3K3 w - - 0 1",
        "4k3/8/8/4p3/8/8/4Q3/4r1K1 w - - 0 1",
        // Only a dearer enemy man guards the target, with and without a second attacker.
        "4k3/8/8/q3p3/8/8/8/4RK2 w - - 0 1",
        "4k3/8/8/q3p3/8/6B1/8/4RK2 w - - 0 1",
        // The mover's side has no second attacker: the other side's first
        // capture uncovers a slider of the mover's side, of its own, or none.
        "Q7/8/2b5/3p3k/8/2N5/8/4K3 w - - 0 1",
        "q7/8/2b5/3p3k/8/2N5/8/4K3 w - - 0 1",
        "8/8/2b5/3p3k/8/2N5/8/4K3 w - - 0 1",
    };
    for (const char* fen : fens) expect_sign_agrees(fen);
}

// Over the trees of varied positions, the sign tests answer as the full
// evaluation on every capture, promotion and quiet check.
TEST_F(SeeSignTest, AgreesWithTheFullExchangeOverPerftTrees) {
    long contested = 0, lone = 0;
    for (const PerftCase& c : perft_cases()) {
        SCOPED_TRACE(c.name);
        Board board = board_of(c.fen);
        std::string failure;
        walk_tree(&board, 2, [&](Board* b, int depth) {
            MoveList list;
            movegen_all(b, &list);
            movegen_quiet_checks(b, &list);
            int me = b->side_to_move;
            for (int i = 0; i < list.size; i++) {
                Move m = list.move[i];
                bool want = see_move(b, m) >= 0;
                if (see_move_sign(b, m) != want || see_move_nonnegative(b, m) != want) {
                    if (failure.empty()) failure = move_text(m) + " at depth " + std::to_string(depth);
                }
                // How often the other side answers and the mover's side has at
                // most the mover itself on the target.
                AttackerList theirs, ours;
                theirs.size = ours.size = 0;
                see_gen_attackers(&theirs, b, move_to(m), me ^ 1);
                see_gen_attackers(&ours, b, move_to(m), me);
                if (theirs.size > 0) {
                    contested++;
                    if (ours.size <= 1) lone++;
                }
            }
        });
        EXPECT_EQ(failure, "");
    }
    // The trees hold enough contested moves of both kinds to mean something.
    EXPECT_GT(lone, 1000);
    EXPECT_GT(contested - lone, 1000);
}

}  // namespace
