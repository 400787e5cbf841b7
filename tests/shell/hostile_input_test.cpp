// Input that used to end or freeze the engine, driven through pipes: half a
// line during a search, over-long lines, runs of carriage returns, a bare
// "go", options set beyond their ranges, a GUI that closes the engine's output.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/uci_engine.h"
#include "support/engine_process.h"
#include "support/uci_text.h"

namespace {

const std::string BANNER = "Vorn 1.0 UCI by Bellweather and Corvane";
constexpr int ANSWER_MS = 20000;  // generous: only a missing answer fails

struct Engine : UciEngine {
    Engine() { book_off(); }
};

// A search's once-a-second report: two of them after a write show that the
// search went through its input check at least once after the write.
void expect_still_searching(Engine* engine) {
    for (int i = 0; i < 2; i++) {
        std::vector<std::string> lines = engine->until("info hashfull");
        EXPECT_FALSE(has_line_starting(lines, "bestmove"));
        EXPECT_FALSE(has_line_starting(lines, "readyok"));
    }
}

TEST(HostileInput, HalfALineDoesNotHoldTheSearch) {
    Engine engine;
    engine.send("go infinite");
    engine.until("info depth 1");
    EXPECT_TRUE(engine_send_raw(&engine.process, "isrea"));
    expect_still_searching(&engine);
    EXPECT_TRUE(engine_send_raw(&engine.process, "dy\n"));
    std::vector<std::string> lines = engine.until("readyok");
    EXPECT_FALSE(has_line_starting(lines, "bestmove"));
    engine.send("stop");
    engine.until("bestmove");
    // The lines after it are read whole as before.
    EXPECT_TRUE(engine_send_raw(&engine.process, "isr"));
    EXPECT_TRUE(engine_send_raw(&engine.process, "eady\nisready\n"));
    engine.until("readyok");
    engine.until("readyok");
}

TEST(HostileInput, BareGoSearchesUntilStop) {
    Engine engine;
    engine.send("position startpos moves e2e4");
    engine.send("go");
    engine.until("info depth 1");
    expect_still_searching(&engine);
    engine.send("isready");
    std::vector<std::string> lines = engine.until("readyok");
    EXPECT_FALSE(has_line_starting(lines, "bestmove"));
    engine.send("stop");
    lines = engine.until("bestmove");
    EXPECT_FALSE(starts_with(lines.back(), "bestmove 0000")) << lines.back();
}

// The part of a line beyond 65,535 bytes is dropped, never run as a command.
TEST(HostileInput, OverLongLinesAreCutAndTheirRestDropped) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> output;
    };
    const std::string longest(65535, 'x');
    const Case cases[] = {
        {"quit after the limit", longest + "quit\nisready\n", {"readyok"}},
        {"quit far past the limit", longest + std::string(100000, 'y') + "quit\nisready\n", {"readyok"}},
        {"newline one past the limit", longest + "x\nisready\n", {"readyok"}},
        {"longest line whole", longest + "\nisready\n", {"readyok"}},
        {"over-long last line", "isready\n" + longest + "quit", {"readyok"}},
        {"carriage returns", "isready\r\r\r\nisready\r\n\r\nquit\r\r\nisready\n", {"readyok", "readyok"}},
        {"last line without newline", "isready\nisready", {"readyok", "readyok"}},
    };
    for (const Case& c : cases) {
        int status = -1;
        std::string err;
        std::vector<std::string> out = engine_run(c.input, {}, &status, &err);
        ASSERT_FALSE(out.empty()) << c.name;
        EXPECT_EQ(std::vector<std::string>(out.begin() + 1, out.end()), c.output) << c.name;
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(err, "") << c.name;
    }
}

// "Search Depth" beyond its declared maximum of 20 searches 20 plies and ends.
TEST(HostileInput, SearchDepthIsCutToItsRange) {
    Engine engine;
    engine.send("setoption name Search Depth value 100000");
    // Bare kings: twenty plies take no time.
    engine.send("position fen k7/8/8/8/8/8/8/K7 w - - 0 1");
    engine.send("go depth 1");
    std::vector<std::string> lines = engine.until("bestmove");
    int deepest = 0;
    for (const std::string& line : lines)
        if (starts_with(line, "info depth ")) deepest = std::max(deepest, std::stoi(line.substr(11)));
    EXPECT_EQ(deepest, 20);
}

TEST(HostileInput, AClosedOutputEndsTheEngineWithStatusZero) {
    Engine engine;
    close(engine.process.from_engine);
    engine.process.from_engine = -1;
    engine.send("uci");
    engine.send("isready");
    EXPECT_EQ(engine_wait(&engine.process, ANSWER_MS), 0);
    EXPECT_EQ(engine_stderr(&engine.process), "");
}

}  // namespace
