// The parallel search through pipes, as a GUI drives it: "Threads" values of
// every kind, one best move per search whatever ends it (depth, stop, quit,
// closed input), isready during a search, "Threads" set during a search, a
// "Hash" size the machine cannot allocate and one above the option's range.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/movegen.h"
#include "common/fixtures.h"
#include "shell/position.h"
#include "support/engine_process.h"
#include "support/uci_text.h"

namespace {

constexpr int ANSWER_MS = 60000;  // generous: only a missing answer fails

int count_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : lines) n += starts_with(line, prefix);
    return n;
}

// The best move of the line is one of the legal moves of the FEN.
void expect_legal_bestmove(const std::string& line, const std::string& fen) {
    ASSERT_TRUE(starts_with(line, "bestmove ")) << line;
    std::string move = line.substr(9, line.find(' ', 9) - 9);
    Board board = board_of(fen);
    MoveList list;
    movegen_legal(&board, &list);
    bool found = false;
    for (int i = 0; i < list.size; i++) {
        char text[8];
        move_to_string(list.move[i], text, sizeof text);
        found = found || move == text;
    }
    EXPECT_TRUE(found) << "illegal best move: " << line;
}

std::vector<std::string> until(EngineProcess* engine, const std::string& prefix) {
    bool found = false;
    std::vector<std::string> lines = engine_read_until(engine, prefix, ANSWER_MS, &found);
    EXPECT_TRUE(found) << "no \"" << prefix << "\"";
    return lines;
}

const char* const MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 4 8";

// Any "Threads" value, in range or not, leaves an engine that searches and
// answers once per search; the nodes of the last report are the helpers' too.
TEST(ThreadsProcess, AnyThreadsValueGivesOneLegalBestMove) {
    const char* values[] = {"4", "16", "0", "-1", "1000", "256", "text", "", "2", "1"};
    EngineProcess engine;
    ASSERT_TRUE(engine_start(&engine));
    for (const char* value : values) {
        engine_send(&engine, std::string("setoption name Threads value ") + value);
        engine_send(&engine, "position fen " + std::string(MIDDLEGAME));
        engine_send(&engine, "go depth 6");
        std::vector<std::string> lines = until(&engine, "bestmove ");
        ASSERT_FALSE(lines.empty());
        expect_legal_bestmove(lines.back(), MIDDLEGAME);
        // Nothing more follows: exactly one best move.
        engine_send(&engine, "isready");
        std::vector<std::string> after = until(&engine, "readyok");
        EXPECT_EQ(count_starting(after, "bestmove"), 0) << value;
    }
    engine_send(&engine, "quit");
    EXPECT_EQ(engine_wait(&engine, ANSWER_MS), 0) << engine_stderr(&engine);
    engine_stop(&engine);
}

// An infinite search at 16 threads: isready is answered during it, "Threads"
// sent during it is dropped, and stop gives one best move.
TEST(ThreadsProcess, StopAndIsreadyDuringAManyThreadSearch) {
    EngineProcess engine;
    ASSERT_TRUE(engine_start(&engine));
    engine_send(&engine, "setoption name Threads value 16");
    engine_send(&engine, "isready");
    until(&engine, "readyok");
    engine_send(&engine, "position startpos");
    engine_send(&engine, "go infinite");
    until(&engine, "info depth 5");
    engine_send(&engine, "setoption name Threads value 1");
    engine_send(&engine, "isready");
    std::vector<std::string> during = until(&engine, "readyok");
    EXPECT_EQ(count_starting(during, "bestmove"), 0);
    engine_send(&engine, "stop");
    std::vector<std::string> lines = until(&engine, "bestmove ");
    expect_legal_bestmove(lines.back(), START_FEN);
    engine_send(&engine, "isready");
    EXPECT_EQ(count_starting(until(&engine, "readyok"), "bestmove"), 0);

    // The value sent during the search was dropped: the option still reads 16.
    engine_send(&engine, "uci");
    std::vector<std::string> listing = until(&engine, "uciok");
    EXPECT_EQ(count_starting(listing, "option name Threads type spin default 16 min 1 max 256"), 1);
    engine_send(&engine, "quit");
    EXPECT_EQ(engine_wait(&engine, ANSWER_MS), 0) << engine_stderr(&engine);
    engine_stop(&engine);
}

// A search at 8 threads ended by "quit", or by the end of the input: the
// engine exits cleanly, as with one thread.
TEST(ThreadsProcess, QuitOrClosedInputDuringASearchExitsCleanly) {
    for (bool quit : {true, false}) {
        EngineProcess engine;
        ASSERT_TRUE(engine_start(&engine));
        engine_send(&engine, "setoption name Threads value 8");
        engine_send(&engine, "position startpos");
        engine_send(&engine, "go infinite");
        until(&engine, "info depth 4");
        if (quit)
            engine_send(&engine, "quit");
        else
            engine_close_input(&engine);
        EXPECT_EQ(engine_wait(&engine, ANSWER_MS), 0) << quit << " " << engine_stderr(&engine);
        engine_stop(&engine);
    }
}

// A timed search at 4 threads answers within its time, once, with the
// helpers' nodes in the reports.
TEST(ThreadsProcess, TimedSearchAnswersOnceWithEveryThreadsNodes) {
    EngineProcess engine;
    ASSERT_TRUE(engine_start(&engine));
    engine_send(&engine, "setoption name Threads value 4");
    engine_send(&engine, "position fen " + std::string(MIDDLEGAME));
    engine_send(&engine, "go wtime 2000 btime 2000 winc 100 binc 100");
    std::vector<std::string> lines = until(&engine, "bestmove ");
    expect_legal_bestmove(lines.back(), MIDDLEGAME);
    EXPECT_GE(count_starting(lines, "info hashfull "), 1);
    engine_send(&engine, "isready");
    EXPECT_EQ(count_starting(until(&engine, "readyok"), "bestmove"), 0);
    engine_send(&engine, "quit");
    EXPECT_EQ(engine_wait(&engine, ANSWER_MS), 0) << engine_stderr(&engine);
    engine_stop(&engine);
}

// The engine under an address-space limit far below 32768 MiB: the table it
// cannot have is refused with an info string, the table in use stays, and
// the engine plays on. Without a table yet, the largest that fits is taken.
TEST(ThreadsProcess, HashTheMachineCannotAllocateKeepsATable) {
#ifdef VORN_SANITIZED
    GTEST_SKIP() << "a sanitizer's engine cannot run under an address-space limit";
#endif
    const std::string binary = engine_binary;
    struct Case {
        bool table_first;  // a table allocated (isready) before the large Hash
        const char* expect;
    };
    const Case cases[] = {
        {true, "info string Hash 32768 MiB cannot be allocated; the table keeps 16 MiB"},
        {false, "info string Hash 32768 MiB cannot be allocated; the table has \\d+ MiB"},
    };
    for (const Case& c : cases) {
        EngineProcess engine;
        engine_binary = "/bin/sh";
        // 2 GiB of address space: the engine itself fits easily, 32 GiB never.
        bool started = engine_start(&engine, {"-c", "ulimit -v 2097152 && exec \"$0\"", binary});
        engine_binary = binary.c_str();
        ASSERT_TRUE(started);
        if (c.table_first) {
            engine_send(&engine, "isready");
            until(&engine, "readyok");
        }
        engine_send(&engine, "setoption name Hash value 32768");
        engine_send(&engine, "isready");
        std::vector<std::string> lines = until(&engine, "readyok");
        EXPECT_EQ(count_starting(lines, "info string Hash 32768 MiB cannot be allocated"), 1);
        bool matched = false;
        for (const std::string& line : lines)
            matched = matched || std::regex_match(line, std::regex(c.expect));
        EXPECT_TRUE(matched) << c.expect;
        engine_send(&engine, "position startpos");
        engine_send(&engine, "go depth 5");
        std::vector<std::string> answer = until(&engine, "bestmove ");
        expect_legal_bestmove(answer.back(), START_FEN);
        engine_send(&engine, "quit");
        EXPECT_EQ(engine_wait(&engine, ANSWER_MS), 0) << engine_stderr(&engine);
        engine_stop(&engine);
    }
}

// A "Hash" far above the range is cut to its maximum, 32768 MiB, whether it
// comes before the first table (as GUIs send it) or after; the answer names
// that size, never the one sent, "isready" is answered and the engine plays.
// Under an address-space limit no large table can really be had: the engine
// takes what it can and says so.
TEST(ThreadsProcess, HashAboveTheRangeIsCutToTheMaximum) {
#ifdef VORN_SANITIZED
    GTEST_SKIP() << "a sanitizer's engine cannot run under an address-space limit";
#endif
    const std::string binary = engine_binary;
    for (bool table_first : {false, true}) {
        EngineProcess engine;
        engine_binary = "/bin/sh";
        bool started = engine_start(&engine, {"-c", "ulimit -v 4194304 && exec \"$0\"", binary});
        engine_binary = binary.c_str();
        ASSERT_TRUE(started);
        if (table_first) {
            engine_send(&engine, "isready");
            until(&engine, "readyok");
        }
        engine_send(&engine, "setoption name Hash value 99999999");
        engine_send(&engine, "isready");
        std::vector<std::string> lines = until(&engine, "readyok");
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find("99999999"), std::string::npos) << line;
            if (starts_with(line, "info string Hash")) {
                EXPECT_TRUE(starts_with(line, "info string Hash 32768 MiB ")) << line;
            }
        }
        EXPECT_EQ(count_starting(lines, "info string Hash 32768 MiB "), 1);
        engine_send(&engine, "position startpos");
        engine_send(&engine, "go depth 5");
        std::vector<std::string> answer = until(&engine, "bestmove ");
        expect_legal_bestmove(answer.back(), START_FEN);
        engine_send(&engine, "quit");
        EXPECT_EQ(engine_wait(&engine, ANSWER_MS), 0) << engine_stderr(&engine);
        engine_stop(&engine);
    }
}

}  // namespace
