// "UCI_ShowWDL" driven through pipes: every line with a score carries the
// chances right after it, the scores stay as they are without the option,
// known results are shown as certain and a drawn table position as a draw.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/uci_engine.h"
#include "search/tablebase.h"

namespace {

// The lines of one search from a fresh engine, up to the best move.
std::vector<std::string> search_lines(bool show_wdl, const std::string& setup, const std::string& go) {
    UciEngine engine;
    engine.book_off();
    engine.send(std::string("setoption name UCI_ShowWDL value ") + (show_wdl ? "true" : "false"));
    if (!setup.empty()) engine.send(setup);
    engine.ready();
    engine.send(go);
    return engine.until("bestmove ");
}

// The score of an info line ("cp 35", "mate -2 upperbound"), and its "wdl"
// figures when present; false for a line without a score.
bool score_of(const std::string& line, std::string* score, std::vector<int>* wdl) {
    std::istringstream words(line);
    std::string word;
    std::vector<std::string> tokens;
    while (words >> word) tokens.push_back(word);
    score->clear();
    wdl->clear();
    for (size_t i = 0; i < tokens.size(); i++) {
        if (tokens[i] != "score" || i + 2 >= tokens.size()) continue;
        *score = tokens[i + 1] + " " + tokens[i + 2];
        size_t next = i + 3;
        if (next < tokens.size() && (tokens[next] == "lowerbound" || tokens[next] == "upperbound"))
            *score += " " + tokens[next++];
        if (next + 3 < tokens.size() && tokens[next] == "wdl")
            for (size_t k = next + 1; k <= next + 3; k++) wdl->push_back(std::stoi(tokens[k]));
        return true;
    }
    return false;
}

// The scores in order, each checked for its "wdl" figures (present and
// summing to 1000 with the option, absent without).
std::vector<std::string> scores(const std::vector<std::string>& lines, bool show_wdl) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        std::string score;
        std::vector<int> wdl;
        if (!score_of(line, &score, &wdl)) continue;
        found.push_back(score);
        if (show_wdl) {
            EXPECT_EQ(wdl.size(), 3u) << line;
            if (wdl.size() == 3) {
                EXPECT_EQ(wdl[0] + wdl[1] + wdl[2], 1000) << line;
            }
        } else {
            EXPECT_EQ(line.find(" wdl "), std::string::npos) << line;
        }
    }
    return found;
}

// The "wdl" figures of the last line with a score.
std::vector<int> last_wdl(const std::vector<std::string>& lines) {
    std::vector<int> last;
    for (const std::string& line : lines) {
        std::string score;
        std::vector<int> wdl;
        if (score_of(line, &score, &wdl)) last = wdl;
    }
    return last;
}

}  // namespace

// The same search with and without the option: the same scores, bounds
// included, in the same order; only the figures are added.
TEST(WdlProcess, AddsFiguresToEveryScoreAndChangesNoScore) {
    for (const char* multipv : {"1", "3"}) {
        const std::string setup =
            std::string("setoption name MultiPV value ") + multipv +
            "\nposition fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";
        const std::vector<std::string> off = scores(search_lines(false, setup, "go depth 7"), false);
        const std::vector<std::string> on = scores(search_lines(true, setup, "go depth 7"), true);
        EXPECT_FALSE(on.empty());
        EXPECT_EQ(on, off) << "MultiPV " << multipv;
    }
}

TEST(WdlProcess, KnownResultsAreCertain) {
    struct Case {
        const char* fen;
        const char* go;
        std::string score;
        std::vector<int> wdl;
    };
    const Case cases[] = {
        {"7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", "go depth 4", "mate 1", {1000, 0, 0}},
        {"7k/8/6K1/8/8/8/8/R7 b - - 0 1", "go depth 4", "mate -1", {0, 0, 1000}},
        {"7k/5QQ1/8/8/8/8/8/K7 b - - 0 1", "go depth 4", "mate 0", {0, 0, 1000}},  // mated
        {"7k/8/6Q1/8/8/8/8/K7 b - - 0 1", "go depth 4", "cp 0", {0, 1000, 0}},     // stalemate
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = search_lines(true, std::string("position fen ") + c.fen, c.go);
        const std::vector<std::string> found = scores(lines, true);
        ASSERT_FALSE(found.empty()) << c.fen;
        EXPECT_EQ(found.back(), c.score) << c.fen;
        EXPECT_EQ(last_wdl(lines), c.wdl) << c.fen;
    }
}

// A rook up on the board and a draw in the tables: with the tables the score
// is 0 and the figures say draw.
TEST(WdlProcess, DrawnTablePositionIsDrawHeavy) {
    if (!tb_available()) GTEST_SKIP() << "built without the tablebase library";
    const std::string position = "position fen 8/8/8/8/8/5k2/4p3/K6R w - - 0 1";
    const std::vector<std::string> with_tables = search_lines(
        true, std::string("setoption name SyzygyPath value ") + VORN_TEST_SYZYGY_DIR + "\n" + position,
        "go depth 6");
    EXPECT_EQ(scores(with_tables, true).back(), "cp 0");
    const std::vector<int> drawn = last_wdl(with_tables);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_GT(drawn[1], 500);
    EXPECT_EQ(drawn[0], drawn[2]);
}
