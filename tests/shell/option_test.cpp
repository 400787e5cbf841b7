// The option table: lookups, "setoption", value readings and the listing.

#include "shell/option.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixtures.h"

namespace {

// Every test starts and ends with the default values.
class OptionTest : public testing::Test {
   protected:
    // The table is global, so values left by a test in another file could otherwise leak in.
    void SetUp() override {
        test_engine_init();
        option_init();
    }
    // Runs even when an ASSERT has ended the test early, so changed values do not reach later
    // tests.
    void TearDown() override { option_init(); }
};

// Copies each value into a string of its own, so the result is a snapshot that later commands
// cannot alter. The walk ends at the row whose name is null, which must stay last in the table.
std::vector<std::string> all_values() {
    std::vector<std::string> values;
    for (const OptionRow* row = option_table; row->name != nullptr; row++) values.push_back(row->value);
    return values;
}

// Splits the captured output at newlines but keeps blanks at the end of a line, which matters for
// a string option with an empty value.
std::vector<std::string> listing() {
    testing::internal::CaptureStdout();
    option_list();
    std::istringstream output(testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string line; std::getline(output, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST_F(OptionTest, TableRowsAndDefaults) {
    int rows = 0;
    for (const OptionRow* row = option_table; row->name != nullptr; row++, rows++)
        EXPECT_STREQ(row->value, row->default_value) << row->name;
    // The closing row with the null name is not counted, so OPTION_COUNT is the number of real
    // options.
    EXPECT_EQ(rows, OPTION_COUNT);
    EXPECT_EQ(option_find("NoSuchOption"), nullptr);
    EXPECT_EQ(option_find("hASH"), &option_table[0]);
    // Pins table positions: a row added or removed before this one shifts the index and fails
    // here. The index counts hidden rows as well, so it differs from the place in the listing,
    // where number 30 is Move Overhead. The lower-case name shows that the lookup ignores case.
    EXPECT_EQ(option_find("vorn history threshold"), &option_table[30]);
}

TEST_F(OptionTest, SetoptionStoresTheTextAfterValue) {
    struct Case {
        const char* command;
        const char* name;
        const char* value;
    };
    // The text after "value" and one blank is stored as it stands. So "value  7" with two blanks
    // stores " 7", and "value " stores an empty string. Names may contain blanks, as in "NullMove
    // Pruning", so the name runs up to " value " and not to the next blank.
    const Case cases[] = {
        {"setoption name multipv value 3", "MultiPV", "3"},
        {"setoption name Ponder value YES", "Ponder", "YES"},
        {"setoption name NullMove Pruning value Fail High", "NullMove Pruning", "Fail High"},
        {"setoption name BookFile value my book.bin", "BookFile", "my book.bin"},
        {"setoption name BookFile value ", "BookFile", ""},
        {"setoption name Search Depth value  7", "Search Depth", " 7"},
        {"setoption name Vorn Exchange Bonus value 60", "Vorn Exchange Bonus", "60"},
        {"setoption name Vorn History Threshold value 5", "Vorn History Threshold", "5"},
        {"setoption name Material value abc", "Material", "abc"},  // values are not checked
        {"setoption name MultiPV value 50", "MultiPV", "50"},      // nor their range
    };
    for (const Case& c : cases) {
        // Starts each case from the defaults, so that a value stored by an earlier row cannot make
        // a later one pass.
        option_init();
        run_setoption(c.command);
        EXPECT_STREQ(option_get(c.name), c.value) << c.command;
    }
    option_init();
    // Reads the value back under another spelling of the name: "hash" and "Hash" reach the same
    // row.
    run_setoption("setoption name hash value 32");
    EXPECT_EQ(option_get_int("Hash"), 32);
    // Goes back to the default of 16 through the command itself, before TearDown resets the table.
    run_setoption("setoption name Hash value 16");
}

TEST_F(OptionTest, MalformedSetoptionChangesNothing) {
    const char* commands[] = {
        "setoption name MultiPV  value 3",  // looks up "MultiPV " and finds no row
        "setoption name MultiPV",
        "setoption name MultiPV value",  // "value" without its blank
        "setoption value 3 name MultiPV",
        "setoption name value 3",  // an empty name
        "setoption name NoSuchOption value 3",
        "setoption MultiPV 3",
    };
    // Taken once, before the loop. As nothing resets the table between commands, a change made by
    // one command also fails the checks after it.
    const std::vector<std::string> defaults = all_values();
    for (const char* command : commands) {
        run_setoption(command);
        // Compares all rows, so a command that hits the wrong option is noticed too, not only one
        // that changes the option it names.
        EXPECT_EQ(all_values(), defaults) << command;
    }
}

TEST_F(OptionTest, ReadsBooleans) {
    struct Case {
        const char* value;
        bool reading;
    };
    // Only "true", "yes" and "1" count as true, whatever their letter case, and the whole text has
    // to match. A blank before or after, or one more letter, makes it false, and so does "on".
    // There is no error for an unknown word: it simply reads as false.
    const Case cases[] = {{"true", true},   {"TRUE", true},   {"yes", true},    {"Yes", true},   {"1", true},
                          {"false", false}, {"no", false},    {"0", false},     {"on", false},   {"", false},
                          {"2", false},     {"true ", false}, {" true", false}, {"truex", false}};
    for (const Case& c : cases) {
        // option_set stores the text without going through the command parser, so blanks and empty
        // texts reach the reading unchanged.
        option_set("Ponder", c.value);
        EXPECT_EQ(option_get_bool("Ponder"), c.reading) << '"' << c.value << '"';
    }
}

TEST_F(OptionTest, ReadsIntegersLikeAtoi) {
    struct Case {
        const char* value;
        int reading;
    };
    // A leading blank and a sign are accepted, and reading stops at the first character that is
    // not a digit: "12abc" gives 12 and "1.5" gives 1. Without digits the result is 0. Numbers too
    // large for an int stop at INT_MAX or INT_MIN; the C standard leaves atoi undefined there, so
    // a plain atoi would not guarantee these two rows.
    const Case cases[] = {{"32", 32},
                          {" 7", 7},
                          {"-3", -3},
                          {"+5", 5},
                          {"12abc", 12},
                          {"abc", 0},
                          {"", 0},
                          {"1.5", 1},
                          {"99999999999999", INT_MAX},
                          {"-99999999999999", INT_MIN}};
    for (const Case& c : cases) {
        // Material is declared with the range 0 to 400, yet -3 and INT_MAX come back as they are:
        // option_get_int does not clip, so its callers must allow for values outside the range.
        option_set("Material", c.value);
        EXPECT_EQ(option_get_int("Material"), c.reading) << '"' << c.value << '"';
    }
}

TEST_F(OptionTest, UnknownNameEndsTheProgram) {
    // The call runs in a child process, so its exit does not end the test program. The pattern is
    // matched against what the child writes to standard error, and the parentheses are escaped
    // because it is a regular expression.
    EXPECT_EXIT(option_get("NoSuchOption"), testing::ExitedWithCode(1),
                "option_get\\(\\): unknown option \"NoSuchOption\"");
}

TEST_F(OptionTest, ListsDeclaredRowsWithTheirCurrentValues) {
    // The order is part of the check, as the lists are compared element by element. Spin options
    // give min and max, combo options repeat "var" for each choice, and a button has no default at
    // all.
    const std::vector<std::string> expected = {
        "option name Hash type spin default 16 min 4 max 32768",
        "option name Search Time type spin default 0 min 0 max 3600",
        "option name Search Depth type spin default 0 min 0 max 20",
        "option name Ponder type check default false",
        "option name OwnBook type check default true",
        "option name BookFile type string default performance.bin",
        "option name MultiPV type spin default 1 min 1 max 10",
        "option name NullMove Pruning type combo default Always var Always var Fail High var Never",
        "option name NullMove Reduction type spin default 3 min 1 max 4",
        "option name Verification Search type combo default Always var Always var Endgame var Never",
        "option name Verification Reduction type spin default 5 min 1 max 6",
        "option name History Pruning type check default true",
        "option name History Threshold type spin default 70 min 0 max 100",
        "option name Futility Pruning type check default true",
        "option name Futility Margin type spin default 100 min 0 max 500",
        "option name Extended Futility Margin type spin default 300 min 0 max 900",
        "option name Delta Pruning type check default true",
        "option name Delta Margin type spin default 50 min 0 max 500",
        "option name Quiescence Check Plies type spin default 1 min 0 max 2",
        "option name Material type spin default 100 min 0 max 400",
        "option name Piece Activity type spin default 100 min 0 max 400",
        "option name King Safety type spin default 100 min 0 max 400",
        "option name Pawn Structure type spin default 100 min 0 max 400",
        "option name Passed Pawns type spin default 100 min 0 max 400",
        "option name Vorn Lazy Eval type check default true",
        "option name Vorn Lazy Eval Margin type spin default 200 min 0 max 900",
        "option name Vorn King Safety type check default false",
        "option name Vorn King Safety Margin type spin default 1700 min 500 max 3000",
        "option name Vorn Extended History Pruning type check default false",
        "option name Clear Hash type button",
        "option name Move Overhead type spin default 0 min 0 max 5000",
        "option name Threads type spin default 1 min 1 max 256",
        "option name UCI_Chess960 type check default false",
        "option name Classic Search type check default false",
        "option name SyzygyPath type string default <empty>",
        "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
        "option name Syzygy50MoveRule type check default true",
        "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Elo type spin default 1675 min 1350 max 2000",
        "option name UCI_ShowWDL type check default false",
        "option name Use NNUE type check default true",
        "option name EvalFile type string default <empty>",
    };
    EXPECT_EQ(listing(), expected);

    option_set("Hash", "64");
    option_set("BookFile", "");
    // This row is in the table and can be set, but it has no line in the expected list, before or
    // after the change.
    option_set("Vorn Exchange Bonus", "60");  // hidden rows stay hidden
    std::vector<std::string> changed = expected;
    // The word "default" is followed by the current value, so after the change it reads 64 while
    // the range stays the same. Indexes 0 and 5 are the places of Hash and BookFile in the list
    // above and must move with them.
    changed[0] = "option name Hash type spin default 64 min 4 max 32768";
    // An empty value leaves the blank after "default" at the end of the line. It is not replaced
    // by "<empty>", which other options show because that is their stored text.
    changed[5] = "option name BookFile type string default ";
    EXPECT_EQ(listing(), changed);
}
