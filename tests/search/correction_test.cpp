// The correction of the static evaluation by pawn structure.

#include "search/correction.h"

#include "eval/recog.h"
#include "search_fixture.h"

namespace search_test {
namespace {

class CorrectionTest : public SearchTest {};

// Each case teaches one fresh entry once and reads the corrected value of
// a raw evaluation of 50.
TEST_F(CorrectionTest, LearnsTheErrorOfExactResultsAndOfBoundsThatContradictTheEvaluation) {
    Board board = board_of("4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1");
    struct Case {
        const char* name;
        int best;
        bool fail_low, fail_high;
        int depth;
        int corrected;  // of 50, after the one lesson
    };
    // Depth 3 weighs 16/1024 of the error, depth 15 the most, 256/1024.
    const Case cases[] = {
        {"exact result above", 50 + 1024, false, false, 3, 50 + 16},
        {"exact result below", 50 - 1024, false, false, 3, 50 - 16},
        {"deeper weighs more", 50 + 200, false, false, 15, 50 + 50},
        {"fail-high above the evaluation", 150, false, true, 15, 50 + 25},
        {"fail-high below it teaches nothing", 20, false, true, 15, 50},
        {"fail-low below the evaluation", -50, true, false, 15, 50 - 25},
        {"fail-low above it teaches nothing", 80, true, false, 15, 50},
        {"a won score teaches nothing", SCORE_KNOWN_WIN, false, false, 15, 50},
        {"never beyond the limit", 50 + 4000, false, false, 15, 50 + CORRECTION_MAX},
    };
    for (const Case& c : cases) {
        correction_clear();
        correction_learn(&board, 50, c.best, c.fail_low, c.fail_high, c.depth);
        EXPECT_EQ(correction_apply(&board, 50), c.corrected) << c.name;
    }
}

TEST_F(CorrectionTest, EntriesAreByPawnStructureAndSideToMove) {
    Board white = board_of("4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1");
    Board moved_king = board_of("3k4/pp6/8/8/8/8/PP6/3K4 w - - 0 1");
    Board black = board_of("4k3/pp6/8/8/8/8/PP6/4K3 b - - 0 1");
    Board other_pawns = board_of("4k3/p1p5/8/8/8/8/PP6/4K3 w - - 0 1");
    correction_clear();
    correction_learn(&white, 0, 160, false, false, 15);
    EXPECT_EQ(correction_apply(&white, 0), 40);
    EXPECT_EQ(correction_apply(&moved_king, 0), 40);  // the same pawns
    EXPECT_EQ(correction_apply(&black, 0), 0);
    EXPECT_EQ(correction_apply(&other_pawns, 0), 0);
}

// The rules of the known endings stay exact: a won score, and every
// evaluation without pawns (where one entry would stand for them all).
TEST_F(CorrectionTest, WonScoresAndPawnlessPositionsStayAsTheyAre) {
    Board pawns = board_of("4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1");
    Board pawnless = board_of("4k3/8/8/8/8/8/8/3NKB2 w - - 0 1");
    correction_clear();
    correction_learn(&pawns, 0, 1000, false, false, 15);
    correction_learn(&pawnless, 0, 1000, false, false, 15);
    EXPECT_EQ(correction_apply(&pawns, SCORE_KNOWN_WIN + 300), SCORE_KNOWN_WIN + 300);
    EXPECT_EQ(correction_apply(&pawns, -SCORE_KNOWN_WIN - 300), -SCORE_KNOWN_WIN - 300);
    EXPECT_EQ(correction_apply(&pawns, 0), CORRECTION_MAX);
    EXPECT_EQ(correction_apply(&pawnless, 0), 0);
}

}  // namespace
}  // namespace search_test
