// The FEN reader's errors, seen the way a GUI sees them: the engine is given a
// "position fen" line it cannot take, answers with one "info string" carrying
// the reader's message, keeps the position it held and goes on; the command
// line tools end with status 1 and the message on standard error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

struct FenError {
    const char* name;
    std::string fen;
    std::string message;
};

std::string bad_fen(int pos) { return "board_from_fen(): bad FEN (pos=" + std::to_string(pos) + ")"; }

const std::string ILLEGAL = "board_init_list(): illegal position";

// The position held before the bad one: the king's capture a1b2 is its only
// legal move, so the best move shows which position was searched.
const char* const KEPT_FEN = "k7/8/8/8/8/8/1r6/K7 w - - 0 1";

const std::vector<FenError>& fen_errors() {
    static const std::vector<FenError> errors = {
        {"side_letter", "8/8/8/8/8/8/8/K6k x - - 0 1", bad_fen(18)},
        {"nine_squares_in_a_rank", "8/8/8/8/8/8/8/K7k w - - 0 1", bad_fen(16)},
        {"digit_past_the_rank", "8/8/8/8/8/8/8/K8 w - - 0 1", bad_fen(15)},
        {"digit_nine", "9/8/8/8/8/8/8/K6k w - - 0 1", bad_fen(0)},
        {"unknown_letter", "8/8/8/8/8/8/8/K5xk w - - 0 1", bad_fen(16)},
        {"missing_slash", "8/8/8/8/8/8/8K6k w - - 0 1", bad_fen(13)},
        {"short_placement", "8/8/8", bad_fen(5)},
        {"no_side", "8/8/8/8/8/8/8/K6k", bad_fen(17)},
        {"castling_out_of_order", "r3k2r/8/8/8/8/8/8/R3K2R w qk - 0 1", bad_fen(27)},
        {"castling_unknown_letter", "r3k2r/8/8/8/8/8/8/R3K2R w KX - 0 1", bad_fen(27)},
        {"en_passant_wrong_rank", "4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1", bad_fen(28)},
        {"en_passant_bad_file", "4k3/8/8/3pP3/8/8/8/4K3 w - i6 0 1", bad_fen(27)},
        {"castling_field_unterminated", "4k3/8/8/3pP3/8/8/8/4K3 w -", bad_fen(26)},
        {"two_white_kings", "K6k/8/8/8/8/8/8/K7 w - - 0 1", ILLEGAL},
        {"no_black_king", "8/8/8/8/8/8/8/K7 w - - 0 1", ILLEGAL},
        {"side_to_move_gives_check", "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", ILLEGAL},
        {"pawn_on_last_rank", "P3k3/8/8/8/8/8/8/4K3 w - - 0 1", ILLEGAL},
        {"pawn_on_first_rank", "4k3/8/8/8/8/8/8/p3K3 w - - 0 1", ILLEGAL},
        {"nine_pawns", "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", ILLEGAL},
        {"seventeen_men", "4k3/8/8/8/8/NNNNNNNN/PPPPPPPP/4K3 w - - 0 1", ILLEGAL},
        {"seventeen_pieces", "4k3/8/8/8/NNNNNNNN/NNNNNNNN/8/4K3 w - - 0 1", ILLEGAL},
    };
    return errors;
}

class FenErrorTest : public ::testing::TestWithParam<FenError> {};

TEST_P(FenErrorTest, AnswersWithItsMessageAndKeepsThePosition) {
    const FenError& e = GetParam();
    int status = -1;
    std::string err;
    std::vector<std::string> out = engine_run(
        std::string("position fen ") + KEPT_FEN + "\nposition fen " + e.fen + "\ngo depth 1\nisready\n", {},
        &status, &err, 20000);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, "");
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[1], "info string " + e.message);
    EXPECT_EQ(out[out.size() - 2], "bestmove a1b2");
    EXPECT_EQ(out.back(), "readyok");
}

TEST_P(FenErrorTest, PerftAndEvalEndWithItsMessage) {
    const FenError& e = GetParam();
    const std::vector<std::vector<std::string>> commands = {{"perft", "1", e.fen}, {"eval", e.fen}};
    for (const std::vector<std::string>& args : commands) {
        int status = -1;
        std::string err;
        std::vector<std::string> out = engine_run("", args, &status, &err, 20000);
        EXPECT_EQ(status, 1) << args[0];
        EXPECT_EQ(err, e.message + "\n") << args[0];
        EXPECT_TRUE(out.empty()) << args[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Fen, FenErrorTest, ::testing::ValuesIn(fen_errors()),
                         [](const ::testing::TestParamInfo<FenError>& info) {
                             return std::string(info.param.name);
                         });

TEST(FenProcessTest, AcceptedTextsKeepTheEngineRunning) {
    // Missing clock fields, an empty castling field and dropped castling and
    // en-passant rights are no errors.
    const char* fens[] = {
        "8/8/8/8/8/8/8/K6k w - - 0 1",         "8/8/8/8/8/8/8/K6k w - -",
        "r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w  - 0 1",
        "4k3/8/8/3p4/P7/8/8/4K3 w - d6 0 1",   "8/8/8/8/8/8/8/K6k w - - 99999999999999999999 1",
    };
    std::string input;
    for (const char* fen : fens) input += std::string("position fen ") + fen + "\nisready\n";
    int status = -1;
    std::string err;
    std::vector<std::string> out = engine_run(input, {}, &status, &err, 20000);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, "");
    int ready = 0;
    for (const std::string& line : out)
        if (line == "readyok") ready++;
    EXPECT_EQ(ready, 6);
}

}  // namespace
