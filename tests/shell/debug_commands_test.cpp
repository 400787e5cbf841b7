// The developer commands of the UCI loop against the command-line tools that
// print the same: "eval" and "vorn eval", "go perft" and "vorn perft",
// "bench" and "vorn bench"; "d" against the engine's own board; all of them
// ignored while a search runs; and "go perft" stopped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "common/fixtures.h"
#include "support/engine_process.h"
#include "support/uci_text.h"

namespace {

constexpr int ANSWER_MS = 120000;
const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// The engine's output for the input, without the banner.
std::vector<std::string> uci_session(const std::string& input) {
    int status = -1;
    std::string err;
    std::vector<std::string> lines = engine_run(input, {}, &status, &err, ANSWER_MS);
    EXPECT_EQ(status, 0) << input;
    EXPECT_EQ(err, "") << input;
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
}

std::vector<std::string> tool(const std::vector<std::string>& args) {
    int status = -1;
    std::string err;
    std::vector<std::string> lines = engine_run("", args, &status, &err, ANSWER_MS);
    EXPECT_EQ(status, 0);
    return lines;
}

// The lines that start with the prefix.
std::vector<std::string> lines_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (starts_with(line, prefix)) found.push_back(line);
    return found;
}

}  // namespace

TEST(DebugCommands, EvalPrintsTheTableOfTheCommandLineTool) {
    const char* const fens[] = {
        START_FEN,
        KIWIPETE,
        "8/8/8/4k3/8/8/3PK3/8 w - - 0 1",  // an endgame the material table scales
        "4k3/8/8/8/8/8/8/4KN2 b - - 0 1",  // no side can win
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w Kq f6 0 3",  // en passant on
    };
    for (const char* fen : fens) {
        // The loop heads the table with its own FEN text of the position,
        // which for these is the text given.
        EXPECT_EQ(uci_session("position fen " + std::string(fen) + "\neval\n"), tool({"eval", fen})) << fen;
    }
}

TEST(DebugCommands, GoPerftPrintsTheLinesOfTheCommandLineTool) {
    struct Case {
        const char* position;
        const char* fen;
        int depth;
        bool same_order;  // a board set up from moves lists its men in another order
    };
    const Case cases[] = {
        {"position startpos", START_FEN, 1, true},
        {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", KIWIPETE, 3,
         true},
        {"position startpos moves e2e4 d7d5 e4e5 f7f5",
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 3, false},
    };
    for (const Case& c : cases) {
        const std::string depth = std::to_string(c.depth);
        std::vector<std::string> lines = uci_session(std::string(c.position) + "\ngo perft " + depth + "\n");
        std::vector<std::string> expected = tool({"perft", depth, c.fen});
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(lines.back(), expected.back()) << c.position;
        if (!c.same_order) {
            std::sort(lines.begin(), lines.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(lines, expected) << c.position;
    }
}

// "go perft" reads its input as a search does: "isready" is answered while
// it counts, "stop" ends it with the count so far marked as partial (the
// lines of the moves still add up to the total), and "quit" quits. A depth
// of 10 from the start position (69 trillion leaves) never ends on its own.
TEST(DebugCommands, GoPerftAnswersIsreadyAndEndsOnStopOrQuit) {
    for (bool quit : {false, true}) {
        EngineProcess engine;
        ASSERT_TRUE(engine_start(&engine));
        bool found = false;
        engine_send(&engine, "go perft 10");
        engine_send(&engine, "isready");
        std::vector<std::string> lines = engine_read_until(&engine, "readyok", ANSWER_MS, &found);
        ASSERT_TRUE(found);
        EXPECT_TRUE(lines_starting(lines, "Nodes searched").empty());
        if (quit) {
            engine_send(&engine, "quit");
            EXPECT_EQ(engine_wait(&engine, ANSWER_MS), 0) << engine_stderr(&engine);
            engine_stop(&engine);
            continue;
        }
        engine_send(&engine, "stop");
        std::vector<std::string> rest = engine_read_until(&engine, "Nodes searched", ANSWER_MS, &found);
        ASSERT_TRUE(found);
        lines.insert(lines.end(), rest.begin(), rest.end());
        unsigned long long sum = 0, total = 0;
        int partial_moves = 0;
        for (const std::string& line : lines) {
            char move[8];
            unsigned long long count = 0;
            if (sscanf(line.c_str(), "%7[a-h1-8]: %llu", move, &count) == 2) {
                sum += count;
                partial_moves += line.find(" (partial)") != std::string::npos;
            }
        }
        ASSERT_EQ(sscanf(lines.back().c_str(), "Nodes searched: %llu", &total), 1) << lines.back();
        EXPECT_EQ(lines.back(), "Nodes searched: " + std::to_string(total) + " (partial)");
        EXPECT_EQ(sum, total);
        EXPECT_EQ(partial_moves, 1);
        // The engine is free again: a count runs to its end, unmarked.
        engine_send(&engine, "go perft 2");
        rest = engine_read_until(&engine, "Nodes searched", ANSWER_MS, &found);
        ASSERT_TRUE(found);
        EXPECT_EQ(rest.back(), "Nodes searched: 400");
        engine_send(&engine, "quit");
        EXPECT_EQ(engine_wait(&engine, ANSWER_MS), 0) << engine_stderr(&engine);
        engine_stop(&engine);
    }
}

TEST(DebugCommands, BadDepthsAreRefusedWithANotice) {
    for (const char* command :
         {"go perft", "go perft 0", "go perft 65", "go perft x", "bench 0", "bench 31", "bench 3x"}) {
        std::vector<std::string> lines = uci_session(std::string(command) + "\nisready\n");
        ASSERT_EQ(lines.size(), 2u) << command;
        EXPECT_TRUE(starts_with(lines[0], "info string ")) << command << ": " << lines[0];
        EXPECT_EQ(lines[1], "readyok") << command;
    }
}

TEST(DebugCommands, BenchRunsAsTheCommandLineToolAndLeavesTheSessionAlone) {
    // Options that would change the run, a search before it and a position
    // of the game: the benchmark is the same, and the session is as it was.
    const std::string setup =
        "setoption name Hash value 32\nsetoption name MultiPV value 2\n"
        "setoption name Futility Margin value 50\nsetoption name OwnBook value false\n"
        "position startpos moves e2e4\ngo depth 3\nisready\n";
    std::vector<std::string> lines = uci_session(setup + "bench 3\nd\nuci\n");
    std::vector<std::string> expected = tool({"bench", "3"});
    ASSERT_FALSE(expected.empty());

    size_t start = 0;
    while (start < lines.size() && lines[start] != "readyok") start++;
    ASSERT_LT(start + expected.size(), lines.size());
    // Every position's line, and the total of the last line (its speed varies).
    for (size_t i = 0; i + 1 < expected.size(); i++) EXPECT_EQ(lines[start + 1 + i], expected[i]);
    const std::string& last = lines[start + expected.size()];
    EXPECT_EQ(last.substr(0, last.find(" nps")).substr(0, last.find(" nodes")),
              expected.back().substr(0, expected.back().find(" nodes")));

    EXPECT_EQ(lines_starting(lines, "Fen: "),
              std::vector<std::string>{"Fen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"});
    std::vector<std::string> options = lines_starting(lines, "option name ");
    for (const char* row : {"option name Hash type spin default 32 min 4 max 32768",
                            "option name MultiPV type spin default 2 min 1 max 10",
                            "option name Futility Margin type spin default 50 min 0 max 500",
                            "option name OwnBook type check default false"})
        EXPECT_EQ(lines_starting(options, row).size(), 1u) << row;
}

TEST(DebugCommands, DShowsTheBoardItsFenKeyAndCheckers) {
    struct Case {
        const char* position;
        const char* fen;
        const char* checkers;
    };
    const Case cases[] = {
        {"position startpos", START_FEN, "Checkers: -"},
        {"position fen 4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", "Checkers: e2"},
        {"position fen 4k3/8/8/8/1b6/8/4r3/4K3 w - - 7 61", "4k3/8/8/8/1b6/8/4r3/4K3 w - - 7 61",
         "Checkers: e2 b4"},
        {"position fen 4k3/8/8/8/8/8/8/R3K3 w Q -", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "Checkers: -"},
        // The move number counts on from the FEN's with each black move.
        {"position startpos moves e2e4 d7d5 e4e5 f7f5",
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "Checkers: -"},
        {"position fen 4k3/8/8/8/8/8/8/R3K3 b Q - 3 40 moves e8d7 a1a7", "8/R2k4/8/8/8/8/8/4K3 b - - 5 41",
         "Checkers: a7"},
    };
    test_engine_init();
    for (const Case& c : cases) {
        std::vector<std::string> lines = uci_session(std::string(c.position) + "\nd\n");
        ASSERT_EQ(lines.size(), 22u) << c.position;
        // Eight ranks between rules, files below, then the three facts.
        for (int r = 0; r < 8; r++) {
            EXPECT_EQ(lines[2 * r], " +---+---+---+---+---+---+---+---+");
            EXPECT_EQ(lines[2 * r + 1].size(), 36u) << lines[2 * r + 1];
            EXPECT_EQ(lines[2 * r + 1].back(), '8' - r) << lines[2 * r + 1];
        }
        EXPECT_EQ(lines[17], "   a   b   c   d   e   f   g   h");
        EXPECT_EQ(lines[19], std::string("Fen: ") + c.fen);
        char key[40];
        snprintf(key, sizeof key, "Key: %016" PRIX64, board_of(c.fen).position_key);
        EXPECT_EQ(lines[20], key);
        EXPECT_EQ(lines[21], c.checkers);
    }
    EXPECT_EQ(uci_session("d\n")[1], " | r | n | b | q | k | b | n | r | 8");
}

TEST(DebugCommands, IgnoredWhileASearchRuns) {
    EngineProcess engine;
    ASSERT_TRUE(engine_start(&engine));
    bool found = false;
    engine_send(&engine, "setoption name OwnBook value false");
    engine_send(&engine, "go infinite");
    engine_read_until(&engine, "info depth 1", ANSWER_MS, &found);
    ASSERT_TRUE(found);
    for (const char* command : {"d", "eval", "go perft 2", "bench 1"}) engine_send(&engine, command);
    engine_send(&engine, "isready");
    std::vector<std::string> lines = engine_read_until(&engine, "readyok", ANSWER_MS, &found);
    ASSERT_TRUE(found);
    engine_send(&engine, "stop");
    std::vector<std::string> rest = engine_read_until(&engine, "bestmove", ANSWER_MS, &found);
    ASSERT_TRUE(found);
    lines.insert(lines.end(), rest.begin(), rest.end());
    for (const std::string& line : lines)
        EXPECT_TRUE(starts_with(line, "info ") || line == "readyok" || starts_with(line, "bestmove")) << line;
    // Idle again: the commands work.
    engine_send(&engine, "d");
    engine_read_until(&engine, "Checkers: -", ANSWER_MS, &found);
    EXPECT_TRUE(found);
    engine_send(&engine, "quit");
    EXPECT_EQ(engine_wait(&engine, ANSWER_MS), 0);
    engine_stop(&engine);
}
