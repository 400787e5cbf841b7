// The go command's limits beyond depth and the clock, driven through pipes:
// the node limit, searchmoves, "stop" and time in the first iteration of a
// very slow position, the best move of a MultiPV search and Move Overhead;
// and the budget cut of Move Overhead as a unit.

#include "shell/go_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/movegen.h"
#include "common/fixtures.h"
#include "common/uci_engine.h"
#include "shell/position.h"
#include "support/engine_process.h"
#include "support/uci_text.h"

namespace {

constexpr int ANSWER_MS = 60000;  // generous: only a missing answer fails
const char* const MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";
// Eight queens each: a single ply with its captures takes many seconds.
const char* const QUEENS = "4k3/8/qqqqqqqq/8/8/QQQQQQQQ/8/4K3 w - - 0 1";

// The moves of a "pv" field, to the end of the line.
std::vector<std::string> pv_of(const std::string& line) {
    std::vector<std::string> words = words_of(line);
    auto pv = std::find(words.begin(), words.end(), "pv");
    if (pv == words.end()) return {};
    return std::vector<std::string>(pv + 1, words.end());
}

std::set<std::string> legal_texts(const std::string& fen) {
    test_engine_init();
    static Board board;
    board = board_of(fen);
    MoveList list;
    movegen_legal(&board, &list);
    std::set<std::string> texts;
    for (int i = 0; i < list.size; i++) {
        char buffer[8];
        move_to_string(list.move[i], buffer, sizeof buffer);
        texts.insert(buffer);
    }
    return texts;
}

struct Engine : UciEngine {
    Engine() { book_off(); }
    // The lines of one search from "go" to "bestmove".
    std::vector<std::string> search(const std::string& fen, const std::string& go) {
        send("position fen " + fen);
        send(go);
        return until("bestmove");
    }
};

// The final report's node count (the "info time" line before "bestmove").
long long final_nodes(const std::vector<std::string>& lines) {
    if (lines.size() < 3 || !starts_with(lines[lines.size() - 3], "info time ")) return -1;
    return std::atoll(info_field(lines[lines.size() - 3], "nodes").c_str());
}

double final_time(const std::vector<std::string>& lines) {
    if (lines.size() < 3 || !starts_with(lines[lines.size() - 3], "info time ")) return -1;
    return std::atof(info_field(lines[lines.size() - 3], "time").c_str());
}

std::string best_of(const std::vector<std::string>& lines) {
    std::vector<std::string> words = words_of(lines.back());
    return words.size() >= 2 && words[0] == "bestmove" ? words[1] : "";
}

int last_depth(const std::vector<std::string>& lines) {
    int depth = 0;
    for (const std::string& line : lines)
        if (starts_with(line, "info depth ") && !info_field(line, "seldepth").empty())
            depth = std::atoi(info_field(line, "depth").c_str());
    return depth;
}

std::vector<std::string> pv_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> rows;
    for (const std::string& line : lines)
        if (starts_with(line, "info multipv ")) rows.push_back(line);
    return rows;
}

}  // namespace

TEST(GoNodes, EndsWithinAThousandNodesOfTheLimitWithTheSameMove) {
    // Fresh engines and one engine after "ucinewgame": a fixed-node match
    // gets the same move for the same position every time.
    std::vector<std::string> moves;
    for (int run = 0; run < 2; run++) {
        Engine engine;
        for (int game = 0; game < 2; game++) {
            engine.send("ucinewgame");
            std::vector<std::string> lines = engine.search(MIDDLEGAME, "go nodes 20000");
            const long long nodes = final_nodes(lines);
            EXPECT_GE(nodes, 20000) << lines[lines.size() - 3];
            EXPECT_LE(nodes, 21000) << lines[lines.size() - 3];
            moves.push_back(lines.back());
        }
    }
    for (const std::string& move : moves) EXPECT_EQ(move, moves[0]);
    EXPECT_EQ(legal_texts(MIDDLEGAME).count(words_of(moves[0])[1]), 1u) << moves[0];
}

// The limit counts the nodes of every thread: the threads take their nodes
// from one budget in shares, and when the limit ends the search the final
// report's count is the limit, or a node more for each root search that a
// thread began within its last share (the root is counted before the check
// that ends the share; "go nodes 1" reports the root and its first move).
// The bound allowed here is four such root searches per thread.
TEST(GoNodes, TheThreadsTogetherSearchExactlyTheLimit) {
    const char* const fen = "r1bqkb1r/pp3ppp/2nppn2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6";
    for (int threads : {1, 2, 8}) {
        Engine engine;
        engine.send("setoption name Threads value " + std::to_string(threads));
        for (long long limit : {1LL, 1500LL, 20000LL, 200000LL}) {
            const std::string go = "go nodes " + std::to_string(limit);
            std::vector<std::string> lines = engine.search(fen, go);
            EXPECT_EQ(legal_texts(fen).count(best_of(lines)), 1u) << threads << " " << go;
            const long long bound = limit + 4 * threads;
            EXPECT_GE(final_nodes(lines), limit) << threads << " threads, " << go;
            EXPECT_LE(final_nodes(lines), bound) << threads << " threads, " << go;
            for (const std::string& line : lines) {
                const std::string nodes = info_field(line, "nodes");
                if (!nodes.empty()) {
                    EXPECT_LE(std::atoll(nodes.c_str()), bound) << line;
                }
            }
        }
    }
}

TEST(GoNodes, CombinesWithTheOtherLimits) {
    struct Case {
        const char* go;
        bool nodes_end_it;  // otherwise the depth does, well below the limit
        int depth;          // the last depth, when the depth ends it
    };
    const Case cases[] = {
        {"go nodes 20000 depth 2", false, 2},
        {"go depth 2 nodes 20000", false, 2},
        {"go nodes 20000 depth 30", true, 0},
        {"go nodes 20000 movetime 600000", true, 0},
        {"go wtime 600000 btime 600000 nodes 20000", true, 0},
        {"go nodes 1", true, 0},  // stopped before a root move was searched
    };
    Engine engine;
    for (const Case& c : cases) {
        std::vector<std::string> lines = engine.search(MIDDLEGAME, c.go);
        EXPECT_EQ(legal_texts(MIDDLEGAME).count(best_of(lines)), 1u) << c.go << ": " << lines.back();
        const long long nodes = final_nodes(lines);
        if (c.nodes_end_it) {
            const long long limit = std::atoll(info_field(c.go, "nodes").c_str());
            EXPECT_GE(nodes, limit) << c.go;
            EXPECT_LE(nodes, limit + 1000) << c.go;
        } else {
            EXPECT_LT(nodes, 20000) << c.go;
            EXPECT_EQ(last_depth(lines), c.depth) << c.go;
        }
    }
}

TEST(GoSearchmoves, OnlyTheGivenMovesAreSearched) {
    struct Case {
        const char* go;
        const char* multipv;
        std::set<std::string> moves;
        int rows;  // lines per table
    };
    const Case cases[] = {
        {"go depth 6 searchmoves a2a3", "1", {"a2a3"}, 1},
        {"go depth 5 searchmoves a2a3 b1c3 h2h4", "1", {"a2a3", "b1c3", "h2h4"}, 1},
        {"go searchmoves a2a3 b1c3 h2h4 depth 5", "1", {"a2a3", "b1c3", "h2h4"}, 1},
        {"go depth 5 searchmoves a2a3 b1c3 h2h4", "2", {"a2a3", "b1c3", "h2h4"}, 2},
        {"go depth 5 searchmoves b1c3", "2", {"b1c3"}, 1},
    };
    for (const Case& c : cases) {
        Engine engine;
        engine.send(std::string("setoption name MultiPV value ") + c.multipv);
        std::vector<std::string> lines = engine.search(START_FEN, c.go);
        EXPECT_EQ(c.moves.count(best_of(lines)), 1u) << c.go << ": " << lines.back();
        // A single move is analysed to the depth asked, not cut like a forced reply.
        EXPECT_EQ(last_depth(lines), std::atoi(info_field(c.go, "depth").c_str())) << c.go;
        std::set<std::string> firsts;
        int rows = 0;
        for (const std::string& row : pv_lines(lines)) {
            std::vector<std::string> pv = pv_of(row);
            ASSERT_FALSE(pv.empty()) << row;
            EXPECT_EQ(c.moves.count(pv[0]), 1u) << c.go << ": " << row;
            firsts.insert(pv[0]);
            rows = std::max(rows, std::atoi(info_field(row, "multipv").c_str()));
        }
        EXPECT_EQ(rows, c.rows) << c.go;
        // With two lines a table shows two different moves; which of the
        // three given moves they are depends on the evaluation.
        if (c.rows == 2) {
            EXPECT_GE(firsts.size(), 2u) << c.go;
        }
        EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return starts_with(line, "info string");
        })) << c.go;
    }
}

TEST(GoSearchmoves, WordsThatAreNoLegalMoveAreSkippedWithOneNotice) {
    struct Case {
        const char* go;
        std::vector<std::string> notices;
        std::set<std::string> moves;  // the moves searched
    };
    const Case cases[] = {
        {"go depth 3 searchmoves e2e5 g1f3 xyz g1f3", {"e2e5", "xyz"}, {"g1f3"}},
        // Nothing legal named: every legal move is searched.
        {"go depth 3 searchmoves e1e2", {"e1e2"}, legal_texts(START_FEN)},
    };
    for (const Case& c : cases) {
        Engine engine;
        std::vector<std::string> lines = engine.search(START_FEN, c.go);
        std::vector<std::string> notices;
        for (const std::string& line : lines)
            if (starts_with(line, "info string")) notices.push_back(line);
        ASSERT_EQ(notices.size(), c.notices.size()) << c.go;
        for (size_t i = 0; i < notices.size(); i++)
            EXPECT_NE(notices[i].find(c.notices[i]), std::string::npos) << notices[i];
        EXPECT_EQ(c.moves.count(best_of(lines)), 1u) << c.go << ": " << lines.back();
    }
}

TEST(FirstIteration, TimeAndStopEndItWithALegalMove) {
    // Fifteen queens each: the first iteration alone would take minutes.
    const char* const crowded = "qqqqkqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1";
    Engine engine;
    // Time: the first iteration is cut; its start is reported as usual.
    std::vector<std::string> lines = engine.search(QUEENS, "go movetime 10");
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "info depth 1") != lines.end());
    EXPECT_EQ(legal_texts(QUEENS).count(best_of(lines)), 1u) << lines.back();

    // "stop": isready is answered while the first iteration runs, then the
    // best root move so far (or the first one) answers the stop.
    for (const char* fen : {QUEENS, crowded}) {
        for (const char* go : {"go infinite", "go depth 1"}) {
            engine.send(std::string("position fen ") + fen);
            engine.send(go);
            engine.until("info depth 1");
            engine.send("isready");
            lines = engine.until("readyok");
            EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                return starts_with(line, "bestmove");
            })) << go;
            // The line after "stop" is read and answered as well.
            engine.send("stop");
            engine.send("isready");
            lines = engine.until("bestmove");
            EXPECT_EQ(legal_texts(fen).count(best_of(lines)), 1u) << go << ": " << lines.back();
            engine.until("readyok");
        }
    }
    // "quit" ends it too.
    engine.send(std::string("position fen ") + crowded);
    engine.send("go depth 1");
    engine.until("info depth 1");
    engine.send("quit");
    EXPECT_EQ(engine_wait(&engine.process, ANSWER_MS), 0);
}

TEST(MultiPv, TheBestMoveIsTheFirstReportedLine) {
    // Positions where the lines' scores overtake each other, so that the
    // first row is not always the line searched first.
    const char* const fens[] = {
        "8/8/8/8/4k3/8/1Q6/K7 w - - 0 1",
        "8/P7/8/8/8/8/6k1/4K3 w - - 0 1",
        "r1bq1rk1/pp1n1pbp/2pp1np1/4p3/2PPP3/2N1BP2/PP1QN1PP/R3KB1R w KQ - 0 9",
    };
    Engine engine;
    engine.send("setoption name MultiPV value 3");
    for (const char* fen : fens) {
        std::vector<std::string> lines = engine.search(fen, "go depth 7");
        std::string first;
        for (const std::string& row : pv_lines(lines))
            if (info_field(row, "multipv") == "1") first = row;
        std::vector<std::string> pv = pv_of(first);
        ASSERT_GE(pv.size(), 2u) << fen;
        EXPECT_EQ(lines.back(), "bestmove " + pv[0] + " ponder " + pv[1]) << fen << "\n" << first;
    }
}

TEST(MoveOverhead, ComesOffTheClockBudgets) {
    // A clock of 30 s for 10 moves: no stop rule ends the search before a
    // fifth of its 2.75 s normal time; an overhead of 2.7 s leaves 0.05 s.
    double times[2] = {0, 0};
    for (int i = 0; i < 2; i++) {
        Engine engine;
        engine.send(std::string("setoption name Move Overhead value ") + (i == 0 ? "0" : "2700"));
        std::vector<std::string> lines = engine.search(MIDDLEGAME, "go wtime 30000 btime 30000 movestogo 10");
        EXPECT_EQ(legal_texts(MIDDLEGAME).count(best_of(lines)), 1u) << lines.back();
        times[i] = final_time(lines);
    }
    EXPECT_GE(times[0], 550.0);
    EXPECT_LT(times[1], times[0]);
}

TEST(MoveOverhead, CutsABudgetDownToTheFloor) {
    struct Case {
        double budget, overhead, expected;
    };
    const Case cases[] = {
        {2.5, 0.0, 2.5},
        {0.004, 0.0, 0.004},  // no overhead: the budget exactly
        {2.5, 0.5, 2.0},
        {0.3, 0.295, MOVE_OVERHEAD_FLOOR},
        {0.3, 5.0, MOVE_OVERHEAD_FLOOR},  // never below the floor
        {0.004, 1.0, 0.004},              // nor above a budget below it
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(move_overhead_cut(c.budget, c.overhead), c.expected)
            << c.budget << " " << c.overhead;
}
