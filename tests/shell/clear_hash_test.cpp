// The "Clear Hash" button, driven through pipes: a search after it runs as
// on a fresh table, as after "ucinewgame", while a search on a table that
// earlier searches filled takes another course.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

constexpr int ANSWER_MS = 60000;

// Three searches of one position with the command between the second and
// the third, each reduced to "<nodes> <bestmove line>".
std::vector<std::string> searches(const std::string& between) {
    EngineProcess engine;
    EXPECT_TRUE(engine_start(&engine));
    engine_send(&engine, "setoption name OwnBook value false");
    std::vector<std::string> results;
    for (int i = 0; i < 3; i++) {
        if (i == 2) engine_send(&engine, between);
        engine_send(&engine,
                    "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8");
        engine_send(&engine, "go depth 7");
        bool found = false;
        std::vector<std::string> lines = engine_read_until(&engine, "bestmove", ANSWER_MS, &found);
        EXPECT_TRUE(found);
        std::string nodes;
        for (const std::string& line : lines)
            if (line.rfind("info time ", 0) == 0) nodes = line.substr(line.find(" nodes ") + 7);
        if (found) results.push_back(nodes.substr(0, nodes.find(' ')) + " " + lines.back());
    }
    engine_send(&engine, "quit");
    EXPECT_EQ(engine_wait(&engine, ANSWER_MS), 0);
    EXPECT_EQ(engine_stderr(&engine), "");
    engine_stop(&engine);
    return results;
}

}  // namespace

TEST(ClearHash, ASearchAfterItRunsAsOnAFreshTable) {
    const char* const clears[] = {"setoption name Clear Hash", "setoption name clear hash value ignored",
                                  "ucinewgame"};
    for (const char* clear : clears) {
        std::vector<std::string> results = searches(clear);
        ASSERT_EQ(results.size(), 3u) << clear;
        // The second search profits from the first one's table ...
        EXPECT_NE(results[1], results[0]) << clear;
        // ... the third, after the clear, repeats the first exactly.
        EXPECT_EQ(results[2], results[0]) << clear;
    }
    // Another option's setting leaves the table as it is.
    std::vector<std::string> results = searches("setoption name MultiPV value 1");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_NE(results[2], results[0]);
}
