// Search settings read from the options, and the starting order of the root moves.

#include "search/settings.h"

#include "search_fixture.h"

namespace search_test {
namespace {

// Options go in as text and come out as fields of the global search_settings. The first tests call
// set_option, which stores the text and at once reads all settings again using the start position,
// then compare the fields and the separate global qs_check_limit. The last two call
// search_settings_read on their own position, because that call also scores and sorts the root
// move list it is given. The fixture restores the default options around each test, so no test
// depends on another's values.
class SettingsTest : public SearchTest {};

TEST_F(SettingsTest, DefaultsGiveTheDocumentedValues) {
    const SearchSettings& s = search_settings;
    EXPECT_TRUE(s.null_move);
    EXPECT_FALSE(s.null_move_fail_high_only);
    EXPECT_EQ(s.null_move_reduction, 3);
    EXPECT_TRUE(s.verification);
    EXPECT_FALSE(s.verification_endgame_only);
    EXPECT_EQ(s.verification_reduction, 5);
    EXPECT_TRUE(s.history_pruning);
    // The option holds a percentage: 70 * 16384 / 100 = 11468.8, stored as 11469.
    EXPECT_EQ(s.history_threshold, 11469);
    EXPECT_FALSE(s.history_pruning_extended);
    EXPECT_TRUE(s.futility_pruning);
    EXPECT_EQ(s.futility_margin, 100);
    EXPECT_EQ(s.futility_margin_extended, 300);
    EXPECT_TRUE(s.delta_pruning);
    EXPECT_EQ(s.delta_margin, 50);
    EXPECT_EQ(s.qs_check_plies, 1);
    EXPECT_EQ(qs_check_limit, 0);
}

TEST_F(SettingsTest, ComboTextsSwitchTheRulesIgnoringCase) {
    struct Case {
        const char* text;
        bool on, only;  // "only": fail high only / endgame only
    };
    // "Sometimes" matches no known text yet gives the same flags as "Fail High": unrecognised text
    // falls back to the restricted rule, not to off.
    const Case null_cases[] = {
        {"Always", true, false},   {"always", true, false},   {"ALWAYS", true, false},
        {"Fail High", true, true}, {"fail high", true, true}, {"Never", false, false},
        {"nEVER", false, false},   {"Sometimes", true, true}, {"", true, true},
    };
    for (const Case& c : null_cases) {
        set_option("NullMove Pruning", c.text);
        EXPECT_EQ(search_settings.null_move, c.on) << c.text;
        EXPECT_EQ(search_settings.null_move_fail_high_only, c.only) << c.text;
    }
    const Case verification_cases[] = {
        {"Always", true, false}, {"aLwAyS", true, false}, {"Endgame", true, true},
        {"Never", false, false}, {"never", false, false}, {"Fail High", true, true},
    };
    for (const Case& c : verification_cases) {
        set_option("Verification Search", c.text);
        EXPECT_EQ(search_settings.verification, c.on) << c.text;
        EXPECT_EQ(search_settings.verification_endgame_only, c.only) << c.text;
    }
}

TEST_F(SettingsTest, HistoryThresholdIsAPercentageIn16384ths) {
    struct Case {
        const char* percent;
        int threshold;
    };
    // Fractions are not truncated: 1 percent is 163.84 and gives 164, 33 percent is 5406.72 and
    // gives 5407.
    const Case cases[] = {{"70", 11469}, {"100", 16384}, {"0", 0}, {"1", 164}, {"33", 5407}, {"50", 8192}};
    for (const Case& c : cases) {
        set_option("History Threshold", c.percent);
        EXPECT_EQ(search_settings.history_threshold, c.threshold) << c.percent;
    }
}

TEST_F(SettingsTest, QuiescenceCheckPliesSetTheCheckLimit) {
    // The limit is 1 minus the plies. Quiescence depth starts at 0 and counts down, so a limit of
    // 1 admits no quiet checks, while -1 admits them one ply beyond depth 0.
    const int limits[3] = {1, 0, -1};
    const char* plies[3] = {"0", "1", "2"};
    for (int i = 0; i < 3; i++) {
        // 99 is no valid result, so a read that left the limit untouched would fail the check
        // below.
        qs_check_limit = 99;
        set_option("Quiescence Check Plies", plies[i]);
        EXPECT_EQ(search_settings.qs_check_plies, i);
        EXPECT_EQ(qs_check_limit, limits[i]);
    }
}

TEST_F(SettingsTest, ValuesOutsideTheDeclaredRangesAreCut) {
    struct Case {
        const char* option;
        const char* value;
        // Points into the global settings object, which each read fills in place, so the pointer
        // sees the new value.
        const int* field;
        int expected;
    };
    const SearchSettings& s = search_settings;
    // The history percentage is cut before scaling: 250 becomes 100, then 16384. 99999999999 does
    // not fit in 32 bits and must still end at the upper bound, not wrap.
    const Case cases[] = {
        {"NullMove Reduction", "0", &s.null_move_reduction, 1},
        {"NullMove Reduction", "-5", &s.null_move_reduction, 1},
        {"NullMove Reduction", "9", &s.null_move_reduction, 4},
        {"Verification Reduction", "0", &s.verification_reduction, 1},
        {"Verification Reduction", "40", &s.verification_reduction, 6},
        {"History Threshold", "250", &s.history_threshold, 16384},
        {"History Threshold", "-10", &s.history_threshold, 0},
        {"History Threshold", "99999999999", &s.history_threshold, 16384},
        {"Futility Margin", "-100", &s.futility_margin, 0},
        {"Futility Margin", "2147483647", &s.futility_margin, 500},
        {"Extended Futility Margin", "1000", &s.futility_margin_extended, 900},
        {"Delta Margin", "2147483647", &s.delta_margin, 500},
        {"Quiescence Check Plies", "50", &s.qs_check_plies, 2},
        {"Quiescence Check Plies", "-3", &s.qs_check_plies, 0},
    };
    for (const Case& c : cases) {
        set_option(c.option, c.value);
        EXPECT_EQ(*c.field, c.expected) << c.option << " " << c.value;
        // Resets only the option texts; the fields change at the next set_option, which then
        // starts from defaults.
        restore_search_options();
    }
}

TEST_F(SettingsTest, RootMovesStartWithTheTableMoveThenByOrderingValue) {
    Board board = board_of("4k3/8/8/3p4/4P3/8/8/R3K2R w KQ - 0 1");
    MoveList list;
    movegen_legal(&board, &list);
    Move castle = find_move(board, "e1g1");
    // Must precede the read, which looks the move up by position key. Castling is quiet, so only
    // the table entry can lift it above the capture.
    tt_store(board.position_key, castle, 5, -30000, 30000);
    search_settings_read(&board, &list);

    ASSERT_GE(list.size, 3);
    EXPECT_EQ(list.move[0], castle);
    EXPECT_EQ(list.value[0], 32766);
    EXPECT_EQ(move_text(list.move[1]), "e4d5");  // the only capture
    // The quiet moves tie at history 0 - 24000: ascending origin, then destination.
    for (int i = 3; i < list.size; i++) {
        ASSERT_EQ(list.value[i], -24000) << i;
        // The low twelve bits hold origin above destination, so one integer comparison orders by
        // both. Starting at index 3 also checks the first quiet move, at index 2, as the
        // predecessor.
        int previous = list.move[i - 1] & 4095, current = list.move[i] & 4095;
        EXPECT_LT(previous, current) << move_text(list.move[i - 1]) << " " << move_text(list.move[i]);
    }
}

TEST_F(SettingsTest, SingleRootMoveKeepsItsSquareOrderScore) {
    // Ng1 is the only answer to the check: the ordering values are not applied.
    Board board = board_of("k7/p7/8/8/8/7N/6PP/r6K w - - 0 1");
    MoveList list;
    movegen_legal(&board, &list);
    ASSERT_EQ(list.size, 1);
    search_settings_read(&board, &list);
    // The product is at most 4095 * 4 = 16380, so this score cannot be confused with the -24000 a
    // quiet move without history would get from the ordering values.
    EXPECT_EQ(list.value[0], -((list.move[0] & 4095) * 4));
}

}  // namespace
}  // namespace search_test
