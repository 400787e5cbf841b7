// The engine driven through pipes the way a chess GUI drives it: banner,
// identification, readiness, the end of a session and the lines it ignores.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/uci_text.h"

namespace {

// Checked as the first output line before any command gets an answer: dialogue() removes it from
// what it returns, and the test that talks to a live process reads it before sending "uci".
const std::string BANNER = "Vorn 1.0 UCI by Bellweather and Corvane";
// Option lines in the answer to "uci". With two "id" lines in front and "uciok" behind, that
// answer has 43 + 3 = 46 lines, so adding or removing an option means changing this number.
constexpr int LISTED_OPTIONS = 43;

// The output of a whole dialogue after the banner; the banner is checked.
std::vector<std::string> dialogue(const std::string& input, int* status, std::string* err) {
    std::vector<std::string> lines = engine_run(input, {}, status, err);
    EXPECT_FALSE(lines.empty());
    // EXPECT_FALSE records the failure but lets the function go on, and lines[0] of an empty
    // vector would be undefined. ASSERT_FALSE cannot stand here because the function returns a
    // value.
    if (lines.empty()) return lines;
    EXPECT_EQ(lines[0], BANNER);
    return std::vector<std::string>(lines.begin() + 1, lines.end());
}

}  // namespace

TEST(UciProcess, EndOfInputEndsSilentlyWithStatusZero) {
    // Starts at -1 so that the 0 expected below has to come from the run itself.
    int status = -1;
    std::string err;
    EXPECT_EQ(dialogue("", &status, &err), std::vector<std::string>{});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, "");
}

// Here a reply is read before the next command is sent, while dialogue() hands over the whole
// input in one go. An engine that kept its output back until the input ended would pass the other
// tests and time out in this one.
TEST(UciProcess, AnswersEachCommandAtOnce) {
    EngineProcess engine;
    ASSERT_TRUE(engine_start(&engine));
    std::string line;
    ASSERT_TRUE(engine_read_line(&engine, &line, 5000));
    EXPECT_EQ(line, BANNER);

    ASSERT_TRUE(engine_send(&engine, "uci"));
    bool found = false;
    std::vector<std::string> lines = engine_read_until(&engine, "uciok", 5000, &found);
    ASSERT_TRUE(found);
    // Has to be an ASSERT: the loop below reads up to lines[44], and a shorter answer would be
    // indexed past its end.
    ASSERT_EQ(lines.size(), static_cast<size_t>(LISTED_OPTIONS + 3));
    EXPECT_EQ(lines[0], "id name Vorn");
    EXPECT_EQ(lines[1], "id author Bellweather and Corvane");
    for (int i = 0; i < LISTED_OPTIONS; i++)
        EXPECT_TRUE(starts_with(lines[2 + i], "option name ")) << lines[2 + i];
    EXPECT_EQ(lines.back(), "uciok");

    ASSERT_TRUE(engine_send(&engine, "isready"));
    ASSERT_TRUE(engine_read_line(&engine, &line, 5000));
    EXPECT_EQ(line, "readyok");
    // Asked a second time to show that readiness is not reported just once per session.
    ASSERT_TRUE(engine_send(&engine, "isready"));
    ASSERT_TRUE(engine_read_line(&engine, &line, 5000));
    EXPECT_EQ(line, "readyok");

    ASSERT_TRUE(engine_send(&engine, "quit"));
    EXPECT_EQ(engine_wait(&engine, 5000), 0);
    // Read after the process has ended, so that a line printed on the way out would still be
    // caught.
    EXPECT_EQ(engine_read_for(&engine, 100), std::vector<std::string>{});
    engine_stop(&engine);
}

TEST(UciProcess, ListsOptionValuesSetBefore) {
    int status = -1;
    std::string err;
    // The option name is sent in lower case and must still match "NullMove Pruning", and its value
    // contains a blank. The "default" field of the list then shows the value now set.
    std::vector<std::string> lines =
        dialogue("setoption name Hash value 64\nsetoption name nullmove pruning value Fail High\nuci\n",
                 &status, &err);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), static_cast<size_t>(LISTED_OPTIONS + 3));
    // Options follow the two "id" lines, so index 2 is the first option and index 9 the eighth. A
    // change in the listing order moves these indices.
    EXPECT_EQ(lines[2], "option name Hash type spin default 64 min 4 max 32768");
    EXPECT_EQ(lines[9],
              "option name NullMove Pruning type combo default Fail High var Always var Fail High var Never");
}

// Each input gives exactly the listed lines after the banner and status 0.
TEST(UciProcess, IgnoresWhatMatchesNoCommand) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> output;
    };
    // Outputs are compared whole, so a stray extra line fails too. Command words are
    // case-sensitive, and "isready now" is no "isready". In the over-long case the first "isready"
    // is the tail of a line that starts with 65535 x's, so just the second one answers. After the
    // illegal e1e3 the list is abandoned: d2d4 brings no message of its own.
    const Case cases[] = {
        {"unknown lines", "hello\n\n \t \nISREADY\nUci\nisready now\nisready\n", {"readyok"}},
        {"commands without their argument", "position\nsetoption\ndebug\nisready\n", {"readyok"}},
        {"idle stop and ponderhit", "stop\nponderhit\nisready\nstop\nponderhit\n", {"readyok"}},
        {"debug and ucinewgame", "debug on\nucinewgame\nisready\nucinewgame\n", {"readyok"}},
        {"quit ends at once", "isready\nquit\nisready\n", {"readyok"}},
        {"CR LF line ends", "isready\r\nisready \r\nquit\r\nisready\r\n", {"readyok", "readyok"}},
        {"the rest of an over-long line is dropped",
         std::string(65535, 'x') + "isready\nisready\n",
         {"readyok"}},
        {"illegal move",
         "position startpos moves e2e4 e7e5 e1e3 d2d4\nisready\n",
         {"info string illegal move e1e3", "readyok"}},
        {"move cut short",
         "position startpos moves e2e4 e7\nisready\n",
         {"info string illegal move e7", "readyok"}},
    };
    for (const Case& c : cases) {
        int status = -1;
        std::string err;
        EXPECT_EQ(dialogue(c.input, &status, &err), c.output) << c.name;
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(err, "") << c.name;
    }
}

// The protocol allows any run of blanks and tabs before, between and after
// the words of a command: each padded form is answered as the plain one.
TEST(UciProcess, AnswersCommandsPaddedWithBlanksAndTabs) {
    struct Case {
        std::string input;
        // The "readyok" lines and the best moves (without their ponder move).
        std::vector<std::string> answers;
        // Used where the effect shows in the option list or in "uciok", which the answers filter
        // leaves out.
        const char* listed;  // a line of the output, or nullptr
    };
    // The expected best moves do not depend on the search's taste: in the first position the
    // king's one legal move is to take the rook on b2, and in the second "searchmoves" leaves g1f3
    // alone. The "quit" rows expect no answer because the "isready" after it must go unread.
    const Case cases[] = {
        {" isready\n", {"readyok"}, nullptr},
        {"\tisready\n", {"readyok"}, nullptr},
        {"isready \n", {"readyok"}, nullptr},
        {"isready\t\n", {"readyok"}, nullptr},
        {" \t isready \t \n", {"readyok"}, nullptr},
        {"isready \r\n", {"readyok"}, nullptr},
        {"   debug     on  \nisready\n", {"readyok"}, nullptr},
        {"quit \nisready\n", {}, nullptr},
        {"\tquit\nisready\n", {}, nullptr},
        {"uci \n", {}, "uciok"},
        {" uci\t\n", {}, "uciok"},
        {"  position \t fen  k7/8/8/8/8/8/1r6/K7   w  -  -  0  1 \n go\tdepth  1 \n",
         {"bestmove a1b2"},
         nullptr},
        {"position startpos\tmoves  e2e4 \t e7e5\t\ngo depth 2 searchmoves\tg1f3  \n",
         {"bestmove g1f3"},
         nullptr},
        {"setoption  name\tMultiPV \t value\t 2 \nuci\n",
         {},
         "option name MultiPV type spin default 2 min 1 max 10"},
        {"setoption name Move \t Overhead value 70\t\nuci\n",
         {},
         "option name Move Overhead type spin default 70 min 0 max 5000"},
    };
    for (const Case& c : cases) {
        int status = -1;
        std::string err;
        std::vector<std::string> out =
            dialogue("setoption name OwnBook value false\n" + c.input, &status, &err);
        std::vector<std::string> answers;
        // "bestmove g1f3" has 9 + 4 = 13 characters, so the cut removes a ponder move and leaves
        // the shorter "readyok" whole. A promotion such as e7e8q would lose its last letter, so
        // the cases use four-character moves.
        for (const std::string& line : out)
            if (line == "readyok" || starts_with(line, "bestmove")) answers.push_back(line.substr(0, 13));
        EXPECT_EQ(answers, c.answers) << c.input;
        if (c.listed != nullptr) {
            EXPECT_NE(std::find(out.begin(), out.end(), c.listed), out.end()) << c.input;
        }
        EXPECT_EQ(status, 0) << c.input;
        EXPECT_EQ(err, "") << c.input;
    }
}

TEST(UciProcess, AcceptsAMoveListLongerThanTheKeyHistory) {
    std::string input = "position startpos moves";
    // Both knights go out and back, so the start position returns after four half-moves and the
    // list stays legal at any length. 3000 rounds make 12000 half-moves in about 60000 characters,
    // which stays below the 65535 of the over-long line case above.
    for (int i = 0; i < 3000; i++) input += " g1f3 g8f6 f3g1 f6g8";
    // The second position starts with a halfmove clock of 100000 and plays one more move on top.
    // Neither command may print a message, so "readyok" is the whole output.
    input +=
        "\nposition fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 100000 1 moves g1f3\nisready\n";
    int status = -1;
    std::string err;
    EXPECT_EQ(dialogue(input, &status, &err), std::vector<std::string>{"readyok"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, "");
}

// A FEN the board cannot take is answered with the reader's message and the
// position stays as it was; a "go" keyword without its number is dropped with
// a message and the search runs with the other limits.
TEST(UciProcess, AnswersABadPositionOrAMissingGoArgument) {
    // a1b2 is the only legal move of the position set first.
    const std::string kept = "position fen k7/8/8/8/8/8/1r6/K7 w - - 0 1\n";
    struct Case {
        std::string input;
        const char* message;
    };
    // "pos" counts characters from the start of the FEN text: "8/8/8/8/8/8/8/K6k" has 17, so a
    // missing side to move is reported at 17 and a wrong letter after the blank at 18. The two
    // illegal positions have two white kings, and a black king in check with White to move. In "go
    // depth x depth 1" the first depth is dropped and the second still counts.
    const Case cases[] = {
        {kept + "position fen 8/8/8/8/8/8/8/K6k x - - 0 1\ngo depth 1\n",
         "board_from_fen(): bad FEN (pos=18)"},
        {kept + "position fen 8/8/8/8/8/8/8/K6k\ngo depth 1\n", "board_from_fen(): bad FEN (pos=17)"},
        // The moves after a bad FEN are not played on the position kept.
        {kept + "position fen 8/8/8 moves a1b2\ngo depth 1\n", "board_from_fen(): bad FEN (pos=5)"},
        {kept + "position fen moves e2e4\ngo depth 1\n", "board_from_fen(): bad FEN (pos=0)"},
        {kept + "position fen 4k3/8/8/8/8/8/8/4K2K w - - 0 1\ngo depth 1\n",
         "board_init_list(): illegal position"},
        {kept + "position fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1\ngo depth 1\n",
         "board_init_list(): illegal position"},
        {kept + "go depth 1 movetime\n", "parse_go(): missing argument"},
        {kept + "go depth x depth 1\n", "parse_go(): missing argument"},
        {kept + "go wtime 1000 btime\n", "parse_go(): missing argument"},
        {kept + "go wtime - depth 1\n", "parse_go(): missing argument"},
    };
    for (const Case& c : cases) {
        int status = -1;
        std::string err;
        std::vector<std::string> out = dialogue(c.input + "isready\n", &status, &err);
        EXPECT_EQ(status, 0) << c.input;
        EXPECT_EQ(err, "") << c.input;
        // Message, best move and "readyok" make three lines at least, and out[out.size() - 2]
        // below relies on that.
        ASSERT_GE(out.size(), 3u) << c.input;
        EXPECT_EQ(out.front(), std::string("info string ") + c.message) << c.input;
        // Shows that the first position survived. Had the a1b2 behind the bad FEN been played,
        // Black would be to move and this answer impossible.
        EXPECT_EQ(out[out.size() - 2], "bestmove a1b2") << c.input;
        EXPECT_EQ(out.back(), "readyok") << c.input;
    }
}
