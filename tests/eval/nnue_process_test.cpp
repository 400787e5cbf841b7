// The learned evaluation's options driven through pipes like a GUI: a file
// that cannot be used is refused with one "info string" line and the engine
// goes on with the network it had; a good file is taken; "Use NNUE" makes
// the evaluation and the search the network's.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

const std::string DATA_DIR = VORN_TEST_NNUE_DIR;

std::vector<std::string> session(const std::string& input) {
    int status = -1;
    std::string err;
    std::vector<std::string> lines = engine_run(input, {}, &status, &err);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, "");
    return lines;
}

std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

}  // namespace

TEST(NnueProcess, UnusableFilesAreRefusedWithOneLineAndTheNetworkStays) {
    // A copy of a good file with one weight changed: its checksum fails.
    const std::string damaged = std::string(testing::TempDir()) + "vorn_damaged.nnue";
    {
        std::ifstream in(DATA_DIR + "/fixture1.nnue", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 2000u);
        bytes[2000] = static_cast<char>(bytes[2000] ^ 4);
        std::ofstream(damaged, std::ios::binary) << bytes;
    }
    const std::string good = DATA_DIR + "/fixture1.nnue";
    const struct {
        std::string value;
        std::string expected;  // the start of the one line
    } cases[] = {
        {"/nonexistent-directory/net.nnue",
         "info string EvalFile /nonexistent-directory/net.nnue refused (cannot open"},
        {damaged,
         "info string EvalFile " + damaged + " refused (bad checksum); the network in use stays: built-in"},
        {DATA_DIR + "/fixture0.txt",
         "info string EvalFile " + DATA_DIR + "/fixture0.txt refused (not a network file)"},
        {good, "info string EvalFile " + good + " loaded: 32 hidden units, squared clipped ReLU"},
        {"<empty>", "info string EvalFile: the built-in network"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = session("setoption name EvalFile value " + c.value + "\nisready\n");
        std::vector<std::string> info = starting(lines, "info string");
        ASSERT_EQ(info.size(), 1u) << c.value;
        EXPECT_EQ(info[0].substr(0, c.expected.size()), c.expected) << info[0];
        EXPECT_EQ(lines.back(), "readyok") << c.value;
    }

    // After a refusal the loaded network stays in use, and it is the one
    // "eval" and the search use.
    std::vector<std::string> lines = session(
        "setoption name EvalFile value " + good + "\nsetoption name EvalFile value " + damaged +
        "\nsetoption name Use NNUE value true\nposition startpos moves e2e4\neval\ngo depth 5\nisready\n");
    std::vector<std::string> network = starting(lines, "NNUE evaluation: ");
    ASSERT_EQ(network.size(), 1u);
    EXPECT_NE(network[0].find("(network " + good + ", 32 hidden units)"), std::string::npos) << network[0];
    std::vector<std::string> in_use = starting(lines, "Evaluation: ");
    ASSERT_EQ(in_use.size(), 1u);
    EXPECT_EQ(network[0].substr(17, network[0].find(' ', 17) - 17), in_use[0].substr(12));
    EXPECT_EQ(starting(lines, "bestmove ").size(), 1u);
    std::remove(damaged.c_str());
}

// Helper threads search with stacks of their own: a search with the
// network on three threads answers, and so does the next one after the
// network changed between them (the stacks take the new hidden size).
TEST(NnueProcess, ThreadsSearchWithTheNetworkAcrossANetworkChange) {
    EngineProcess engine;
    ASSERT_TRUE(engine_start(&engine));
    bool found = false;
    for (const std::string& network : {DATA_DIR + "/fixture0.nnue", std::string("<empty>")}) {
        for (const std::string& line :
             {std::string("setoption name Threads value 3"),
              std::string("setoption name Use NNUE value true"), "setoption name EvalFile value " + network,
              std::string("position startpos moves d2d4 d7d5"), std::string("go depth 8")})
            ASSERT_TRUE(engine_send(&engine, line));
        std::vector<std::string> lines = engine_read_until(&engine, "bestmove ", 120000, &found);
        ASSERT_TRUE(found) << network;
        EXPECT_EQ(starting(lines, "info string EvalFile").size(), 1u) << network;
    }
    ASSERT_TRUE(engine_send(&engine, "quit"));
    EXPECT_EQ(engine_wait(&engine, 30000), 0);
    engine_stop(&engine);
}
