// "vorn eval" run as a program: the term table and the final line.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

std::vector<std::string> run_eval(const std::vector<std::string>& args, int* status) {
    std::string err;
    std::vector<std::string> lines = engine_run("", args, status, &err);
    EXPECT_EQ(err, "");
    return lines;
}

}  // namespace

// The table of the hand-written evaluation's terms with its score, the
// network's score, and last the evaluation in use, by default the network's.
TEST(EvalProcess, LastLineIsTheEvaluationInUse) {
    const struct {
        std::vector<std::string> args;
        std::string hand_written;
    } cases[] = {
        {{"eval"}, "Classic evaluation: 20"},
        {{"eval", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"}, "Classic evaluation: 20"},
        // The FEN may also come as several arguments.
        {{"eval", "8/8/8/4k3/8/8/8/4K3", "w", "-", "-", "0", "1"}, "Classic evaluation: -4"},
        {{"eval", "3qk3/8/8/8/8/8/8/3QK3", "b", "-", "-", "0", "1"}, "Classic evaluation: 0"},
    };
    for (const auto& c : cases) {
        int status = -1;
        std::vector<std::string> lines = run_eval(c.args, &status);
        EXPECT_EQ(status, 0);
        ASSERT_GE(lines.size(), 3u);
        // One row per term, white's point of view.
        int rows = 0;
        for (const std::string& line : lines)
            for (const char* term : {"Material", "Piece-square", "Pawns", "Pieces", "King safety", "Passers",
                                     "Patterns", "Tempo"})
                if (line.compare(0, strlen(term), term) == 0) rows++;
        EXPECT_EQ(rows, 8);
        EXPECT_EQ(lines[lines.size() - 3], c.hand_written);
        // "NNUE evaluation: N (network built-in, H hidden units)", then "Evaluation: N".
        const std::string& network = lines[lines.size() - 2];
        const std::string prefix = "NNUE evaluation: ";
        ASSERT_EQ(network.compare(0, prefix.size(), prefix), 0) << network;
        EXPECT_NE(network.find("(network built-in, "), std::string::npos) << network;
        const std::string score =
            network.substr(prefix.size(), network.find(' ', prefix.size()) - prefix.size());
        EXPECT_EQ(lines.back(), "Evaluation: " + score);
    }
}

// A bare king against a bishop and a knight: the lone-king rule's score is
// the evaluation in use, with the network too.
TEST(EvalProcess, LoneKingRuleIsTheEvaluationInUseWithTheNetwork) {
    int status = -1;
    std::vector<std::string> lines = run_eval({"eval", "8/8/8/2k5/8/8/8/KBN5 w - - 0 1"}, &status);
    EXPECT_EQ(status, 0);
    ASSERT_GE(lines.size(), 3u);
    const std::string& hand_written = lines[lines.size() - 3];
    const std::string prefix = "Classic evaluation: ";
    ASSERT_EQ(hand_written.compare(0, prefix.size(), prefix), 0) << hand_written;
    EXPECT_GT(std::stoi(hand_written.substr(prefix.size())), 10000);
    EXPECT_EQ(lines.back(), "Evaluation: " + hand_written.substr(prefix.size()));
}

TEST(EvalProcess, BadFenFails) {
    int status = -1;
    std::string err;
    engine_run("", {"eval", "not a fen"}, &status, &err);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("board_from_fen()"), std::string::npos);
}
