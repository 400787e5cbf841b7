// The win/draw/loss model: known results, the sum, the direction of each
// share as the score grows, the symmetry between the sides, and the text.

#include "shell/wdl.h"

#include <gtest/gtest.h>

#include <string>

#include "board/types.h"
#include "common/fixtures.h"

TEST(WdlModel, KnownResultsIgnoreTheModel) {
    struct Case {
        int value;
        int win, draw, loss;
    };
    const Case cases[] = {
        {SCORE_MATE - 1, 1000, 0, 0},           // mate in one
        {SCORE_MATE_BOUND + 1, 1000, 0, 0},     // the longest mate
        {SCORE_TB_WIN - 40, 1000, 0, 0},        // a table win
        {-(SCORE_MATE - 2), 0, 0, 1000},        // mated next move
        {-(SCORE_MATE_BOUND + 1), 0, 0, 1000},  // mated in the longest line
        {-(SCORE_TB_WIN - 40), 0, 0, 1000},     // a table loss
    };
    for (const Case& c : cases)
        for (int material : {0, 6, 40, 78}) {
            const Wdl wdl = wdl_from_value(c.value, material);
            EXPECT_EQ(wdl.win, c.win) << c.value << " with " << material;
            EXPECT_EQ(wdl.draw, c.draw) << c.value << " with " << material;
            EXPECT_EQ(wdl.loss, c.loss) << c.value << " with " << material;
        }
}

// Over every score from a lost to a won position, and every material from
// bare kings to more than the start: the three sum to 1000, none is
// negative, the win share never falls and the loss share never rises, the
// other side's view is the mirror, and equality is no more won than lost.
TEST(WdlModel, SharesSumToTheWholeAndMoveWithTheScore) {
    for (int material : {0, 1, 6, 17, 30, 45, 60, 78, 103}) {
        Wdl before = wdl_from_value(-SCORE_TB_WIN_BOUND, material);
        for (int value = -SCORE_TB_WIN_BOUND; value <= SCORE_TB_WIN_BOUND; value++) {
            const Wdl wdl = wdl_from_value(value, material);
            ASSERT_EQ(wdl.win + wdl.draw + wdl.loss, 1000) << value << " with " << material;
            ASSERT_GE(wdl.win, 0);
            ASSERT_GE(wdl.draw, 0);
            ASSERT_GE(wdl.loss, 0);
            ASSERT_GE(wdl.win, before.win) << value << " with " << material;
            ASSERT_LE(wdl.loss, before.loss) << value << " with " << material;
            const Wdl other = wdl_from_value(-value, material);
            ASSERT_EQ(other.win, wdl.loss) << value << " with " << material;
            ASSERT_EQ(other.loss, wdl.win) << value << " with " << material;
            before = wdl;
        }
        const Wdl equal = wdl_from_value(0, material);
        EXPECT_EQ(equal.win, equal.loss) << material;
        // Far ahead is nearly always won.
        EXPECT_GE(wdl_from_value(2000, material).win, 950) << material;
    }
}

TEST(WdlModel, MaterialCountsBothSides) {
    test_engine_init();
    struct Case {
        const char* fen;
        int material;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 78},
        {"8/8/8/8/8/5k2/4p3/K6R w - - 0 1", 6},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/QQQQKQQQ w - - 0 1", 63},
    };
    for (const Case& c : cases) {
        const Board board = board_of(c.fen);
        EXPECT_EQ(wdl_material(&board), c.material) << c.fen;
    }
}

TEST(WdlModel, TextOnlyWhenTheOptionIsOn) {
    char buffer[32];
    report_show_wdl = false;
    EXPECT_STREQ(wdl_text(SCORE_MATE - 1, 78, buffer, sizeof buffer), "");
    report_show_wdl = true;
    EXPECT_STREQ(wdl_text(SCORE_MATE - 1, 78, buffer, sizeof buffer), " wdl 1000 0 0");
    const Wdl wdl = wdl_from_value(35, 60);
    EXPECT_EQ(
        std::string(wdl_text(35, 60, buffer, sizeof buffer)),
        " wdl " + std::to_string(wdl.win) + " " + std::to_string(wdl.draw) + " " + std::to_string(wdl.loss));
    report_show_wdl = false;
}
