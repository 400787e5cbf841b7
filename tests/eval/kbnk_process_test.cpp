// The bishop-and-knight mate table in a running engine: searches on the clock
// start its build beside them (the build and the searches at once, at one and
// at four threads), and a search to a depth that follows reads the finished
// table, whichever build finished it. Its scores tell it: the distance to
// mate of the table, not the drive terms, and 0 where the lone king takes an
// unguarded man.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/uci_engine.h"

namespace {

// The score of the last "score" line before the best move.
std::string last_score(const std::vector<std::string>& lines) {
    std::string score;
    for (const std::string& line : lines) {
        size_t at = line.find(" score ");
        if (at != std::string::npos)
            score = line.substr(at + 7, line.find(' ', line.find(' ', at + 7) + 1) - at - 7);
    }
    return score;
}

}  // namespace

TEST(KbnkProcess, SearchesOnTheClockThenToADepthReadTheTable) {
    // The start is 30 moves from mate: at depth 1 the best move's reply
    // stands 58 plies from mate. The drive terms alone score it cp 10990.
    const std::string start = "position fen 8/8/8/8/8/2k5/8/KBN5 w - - 0 1";
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(std::string("Threads ") + threads);
        UciEngine engine;
        engine.send(std::string("setoption name Threads value ") + threads);
        engine.send(start);
        engine.send("go movetime 20");
        engine.until("bestmove ");
        engine.send("go wtime 300 btime 300");
        engine.until("bestmove ");
        engine.send("go depth 1");
        EXPECT_EQ(last_score(engine.until("bestmove ")), "cp 10890");
        // The lone king to move takes the knight.
        engine.send("position fen 8/8/8/8/8/8/2k5/K1N4B b - - 0 1");
        engine.send("go depth 1");
        EXPECT_EQ(last_score(engine.until("bestmove ")), "cp 0");
        engine.send("quit");
    }
}
