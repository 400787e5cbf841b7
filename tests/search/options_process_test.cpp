// The search driven through pipes with option values outside their declared
// ranges: the engine must still answer every search.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

// Sends the lines, then waits for the line starting with the prefix.
std::vector<std::string> exchange(EngineProcess* engine, const std::vector<std::string>& lines,
                                  const std::string& prefix, int timeout_ms) {
    // A failed send is only recorded, since gtest's ASSERT macros need a function that returns
    // void; the wait below still runs.
    for (const std::string& line : lines) EXPECT_TRUE(engine_send(engine, line)) << line;
    bool found = false;
    std::vector<std::string> answer = engine_read_until(engine, prefix, timeout_ms, &found);
    EXPECT_TRUE(found) << "no \"" << prefix << "\" after " << lines.back();
    return answer;
}

TEST(SearchOptionsProcess, OutOfRangeSearchOptionsStillGiveBestMoves) {
    EngineProcess engine;
    ASSERT_TRUE(engine_start(&engine));
    // 99999999999 does not even fit in 32 bits. The closing isready makes readyok the sign that
    // the option lines before it have been read.
    exchange(
        &engine,
        {"setoption name Hash value 2", "setoption name NullMove Reduction value 0",
         "setoption name Verification Reduction value -3", "setoption name Quiescence Check Plies value 99",
         "setoption name Delta Margin value 99999999999", "setoption name History Threshold value 1000",
         "isready"},
        "readyok", 20000);
    std::vector<std::string> first =
        exchange(&engine, {"position startpos moves e2e4 e7e5", "go depth 6"}, "bestmove ", 30000);
    // 0000 is UCI's null move; White has legal moves here, so it would mean that the search came
    // back with nothing.
    EXPECT_NE(first.back(), "bestmove 0000");

    // Only Hash is sent again, so the second search also covers a table resized between games.
    exchange(&engine, {"ucinewgame", "setoption name Hash value 4", "isready"}, "readyok", 20000);
    std::vector<std::string> second = exchange(
        &engine,
        {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "go depth 5"},
        "bestmove ", 30000);
    EXPECT_NE(second.back(), "bestmove 0000");

    engine_send(&engine, "quit");
    EXPECT_EQ(engine_wait(&engine, 10000), 0) << engine_stderr(&engine);
    engine_stop(&engine);
}

// Rd8 mates because Black's own pawns on f7, g7 and h7 shut the king in.
TEST(SearchOptionsProcess, MateInOneIsFoundAndScoredAsMate) {
    EngineProcess engine;
    ASSERT_TRUE(engine_start(&engine));
    std::vector<std::string> answer =
        exchange(&engine, {"isready", "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 4"},
                 "bestmove ", 30000);
    // A timeout in exchange does not end the test, and back() needs at least one line.
    ASSERT_FALSE(answer.empty());
    // Thirteen characters cover "bestmove " and the four of the move, leaving out any ponder move
    // after it.
    EXPECT_EQ(answer.back().substr(0, 13), "bestmove d1d8");
    bool mate_reported = false;
    // The space after the 1 keeps longer mates such as "mate 12" from matching; one such line at
    // any depth is enough.
    for (const std::string& line : answer)
        if (line.find("score mate 1 ") != std::string::npos) mate_reported = true;
    EXPECT_TRUE(mate_reported);
    engine_send(&engine, "quit");
    EXPECT_EQ(engine_wait(&engine, 10000), 0);
    engine_stop(&engine);
}

}  // namespace
