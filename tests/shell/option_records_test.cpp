// The option records the shell passes down to the search, the evaluation and
// the book: each follows its row of the table after every "setoption" and
// after option_init, with the table's own conversions of the text.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "book/book.h"
#include "common/fixtures.h"
#include "eval/eval.h"
#include "search/settings.h"
#include "shell/option.h"
#include "shell/wdl.h"

namespace {

// Sends "setoption" commands and then looks at the global records that the search, evaluation,
// book and report read, not at the table text. The fixture calls option_init before and after each
// test, because table and records outlive a test. One test walks through options and checks the
// matching field after each command, then checks that option_init restores defaults in the records
// too. The other makes sure that a name without a row leaves the records alone.
class OptionRecordsTest : public testing::Test {
   protected:
    void SetUp() override {
        test_engine_init();
        option_init();
    }
    void TearDown() override { option_init(); }
};

}  // namespace

TEST_F(OptionRecordsTest, EveryRecordFieldFollowsItsOption) {
    struct Case {
        const char* name;
        const char* value;
        // A function rather than a bool, because the condition must be evaluated after the command
        // has run, not when the array is built.
        std::function<bool()> holds;
    };
    // References, so that the checks see the records as they change; copies would keep the old
    // defaults.
    const SearchOptions& s = search_options;
    const EvalOptions& e = eval_options;
    // Each value differs from what the field held before, so a command that does nothing fails its
    // row. The odd texts pin the conversions: "75x" reads as 75, "abc" as 0 and 99999999999 stops
    // at INT_MAX. "Fail High" and "Endgame" both become Restricted, and letter case does not
    // matter.
    const Case cases[] = {
        {"MultiPV", "4", [&] { return s.multipv == 4; }},
        {"OwnBook", "false", [&] { return !s.own_book && !book_options.own_book; }},
        {"BookFile", "other book.bin", [&] { return book_options.file == "other book.bin"; }},
        {"NullMove Pruning", "Never", [&] { return s.null_move == OptionSwitch::Never; }},
        {"NullMove Pruning", "fail high", [&] { return s.null_move == OptionSwitch::Restricted; }},
        {"NullMove Reduction", "2", [&] { return s.null_move_reduction == 2; }},
        {"Verification Search", "never", [&] { return s.verification == OptionSwitch::Never; }},
        {"Verification Search", "Endgame", [&] { return s.verification == OptionSwitch::Restricted; }},
        {"Verification Reduction", "-7", [&] { return s.verification_reduction == -7; }},
        {"History Pruning", "false", [&] { return !s.history_pruning; }},
        {"History Threshold", "55", [&] { return s.history_threshold == 55; }},
        {"Vorn Extended History Pruning", "true", [&] { return s.history_pruning_extended; }},
        {"Futility Pruning", "no", [&] { return !s.futility_pruning; }},
        {"Futility Margin", "250", [&] { return s.futility_margin == 250; }},
        {"Extended Futility Margin", "99999999999", [&] { return s.futility_margin_extended == INT_MAX; }},
        {"Delta Pruning", "0", [&] { return !s.delta_pruning; }},
        {"Delta Margin", "75x", [&] { return s.delta_margin == 75; }},
        {"Quiescence Check Plies", "2", [&] { return s.qs_check_plies == 2; }},
        {"Material", "150", [&] { return e.material == 150; }},
        {"Piece Activity", "90", [&] { return e.piece_activity == 90; }},
        {"King Safety", "abc", [&] { return e.king_safety == 0; }},
        {"Pawn Structure", "120", [&] { return e.pawn_structure == 120; }},
        {"Passed Pawns", "-30", [&] { return e.passed_pawns == -30; }},
        {"Vorn Lazy Eval", "false", [&] { return !e.lazy_eval; }},
        {"Vorn Lazy Eval Margin", "300", [&] { return e.lazy_eval_margin == 300; }},
        {"Vorn King Safety", "TRUE", [&] { return e.king_safety_variant; }},
        {"Vorn King Safety Margin", "2000", [&] { return e.king_safety_margin == 2000; }},
        {"UCI_LimitStrength", "true", [&] { return s.limit_strength; }},
        {"UCI_Elo", "1500", [&] { return s.elo == 1500; }},
        {"UCI_Elo", "-40", [&] { return s.elo == -40; }},  // cut to range by the search
        {"UCI_ShowWDL", "true", [&] { return report_show_wdl; }},
    };
    // There is no reset between rows, so settings pile up; the second row of an option starts from
    // the first one's value.
    for (const Case& c : cases) {
        run_setoption(std::string("setoption name ") + c.name + " value " + c.value);
        EXPECT_TRUE(c.holds()) << c.name << " = " << c.value;
    }
    // The defaults come back with the table.
    option_init();
    // Read through the same references: option_init has to write the records again, not just the
    // table.
    EXPECT_EQ(s.multipv, 1);
    EXPECT_TRUE(s.own_book);
    EXPECT_EQ(book_options.file, "performance.bin");
    EXPECT_EQ(s.null_move, OptionSwitch::Always);
    EXPECT_EQ(s.verification, OptionSwitch::Always);
    EXPECT_EQ(s.qs_check_plies, 1);
    EXPECT_EQ(e.material, 100);
    EXPECT_EQ(e.king_safety, 100);
    EXPECT_TRUE(e.lazy_eval);
    EXPECT_FALSE(e.king_safety_variant);
    EXPECT_FALSE(s.limit_strength);
    EXPECT_FALSE(report_show_wdl);
}

TEST_F(OptionRecordsTest, UnknownOptionChangesNoRecord) {
    // Copies this time, taken before the commands, to have something to compare with.
    const SearchOptions search_before = search_options;
    const EvalOptions eval_before = eval_options;
    // "Materials" is one letter longer than a real name, so a lookup by prefix would wrongly
    // change Material.
    run_setoption("setoption name Materials value 300");
    run_setoption("setoption name value 3");
    EXPECT_EQ(search_options.multipv, search_before.multipv);
    EXPECT_EQ(search_options.null_move, search_before.null_move);
    EXPECT_EQ(eval_options.material, eval_before.material);
    EXPECT_EQ(eval_options.pawn_structure, eval_before.pawn_structure);
    // Can be compared with the default directly, because SetUp has just restored it.
    EXPECT_EQ(book_options.file, "performance.bin");
}
