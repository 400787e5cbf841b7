// The engine searching under a GUI's commands, driven through pipes: go with
// every kind of limit, stop, ponderhit, quit and isready during a search, the
// closed input, MultiPV, mate scores and positions without a legal move.
// Every best move is checked against the engine's own legal move generator.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "common/fixtures.h"
#include "common/uci_engine.h"
#include "shell/position.h"
#include "support/board_text.h"
#include "support/engine_process.h"
#include "support/uci_text.h"

namespace {

const std::string BANNER = "Vorn 1.0 UCI by Bellweather and Corvane";
constexpr int ANSWER_MS = 10000;  // generous: only a missing answer fails

// The texts of the legal moves after the moves (coordinate text) are played
// from the FEN, using the engine's generator.
std::vector<std::string> legal_texts(const std::string& fen, const std::vector<std::string>& moves = {}) {
    test_engine_init();
    static Board board;
    board = board_of(fen);
    for (const std::string& text : moves) EXPECT_TRUE(play_text(&board, text)) << "fixture move " << text;
    MoveList list;
    movegen_legal(&board, &list);
    return move_texts(list);
}

// The "bestmove" line names a legal move (and the ponder move, when given,
// comes with it).
void expect_legal_bestmove(const std::string& line, const std::vector<std::string>& legal) {
    std::vector<std::string> words = words_of(line);
    ASSERT_GE(words.size(), 2u) << line;
    EXPECT_EQ(words[0], "bestmove") << line;
    bool found = false;
    for (const std::string& move : legal) found = found || move == words[1];
    EXPECT_TRUE(found) << "illegal best move: " << line;
    if (words.size() > 2) {
        EXPECT_EQ(words.size(), 4u) << line;
        EXPECT_EQ(words[2], "ponder") << line;
    }
}

// A started engine whose banner has been read.
using Engine = UciEngine;

// The lines of a whole finished search end with the time line, the table fill
// and the best move.
void expect_final_report(const std::vector<std::string>& lines) {
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(starts_with(lines[lines.size() - 3], "info time ")) << lines[lines.size() - 3];
    EXPECT_FALSE(info_field(lines[lines.size() - 3], "cpuload").empty()) << lines[lines.size() - 3];
    EXPECT_TRUE(starts_with(lines[lines.size() - 2], "info hashfull ")) << lines[lines.size() - 2];
}

// For each iteration summary line ("info depth N seldepth ..."), the last
// complete table of PV lines printed before it (multipv 1, 2, ... in a row).
std::vector<std::vector<std::string>> final_tables(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> tables;
    std::vector<std::string> current, complete;
    for (const std::string& line : lines) {
        if (starts_with(line, "info multipv ")) {
            if (info_field(line, "multipv") == "1") {
                if (!current.empty()) complete = current;
                current.clear();
            }
            current.push_back(line);
        } else if (starts_with(line, "info depth ") && !info_field(line, "seldepth").empty()) {
            if (!current.empty()) complete = current;
            current.clear();
            tables.push_back(complete);
        }
    }
    return tables;
}

}  // namespace

TEST(SearchProcess, FullDialogueWithDepthLimit) {
    Engine engine;
    engine.send("uci");
    engine.until("uciok");
    engine.send("setoption name Hash value 32");
    engine.send("setoption name OwnBook value false");
    engine.ready();
    engine.send("ucinewgame");
    engine.send("position startpos moves e2e4 e7e5");
    engine.send("go depth 4");
    std::vector<std::string> lines = engine.until("bestmove");
    expect_final_report(lines);
    expect_legal_bestmove(lines.back(), legal_texts(START_FEN, {"e2e4", "e7e5"}));

    // Each depth: its "info depth N" line, PV lines of that depth, then the
    // summary line; nothing deeper than the limit.
    int depth = 0;
    bool summary_seen = true;
    for (const std::string& line : lines) {
        std::vector<std::string> words = words_of(line);
        if (words.size() == 3 && words[0] == "info" && words[1] == "depth") {
            EXPECT_TRUE(summary_seen) << "depth " << depth << " had no summary line";
            EXPECT_EQ(std::atoi(words[2].c_str()), depth + 1) << line;
            depth++;
            summary_seen = false;
        } else if (starts_with(line, "info multipv ")) {
            EXPECT_EQ(info_field(line, "multipv"), "1") << line;
            EXPECT_EQ(info_field(line, "depth"), std::to_string(depth)) << line;
            EXPECT_FALSE(info_field(line, "pv").empty()) << line;
        } else if (starts_with(line, "info depth ") && !info_field(line, "seldepth").empty()) {
            EXPECT_EQ(info_field(line, "depth"), std::to_string(depth)) << line;
            EXPECT_FALSE(info_field(line, "nps").empty()) << line;
            summary_seen = true;
        }
    }
    EXPECT_EQ(depth, 4);
    EXPECT_TRUE(summary_seen);
}

TEST(SearchProcess, TimedSearchesAnswerWithALegalMove) {
    struct Case {
        const char* go;
        const char* fen;
    };
    const Case cases[] = {
        {"go movetime 200", START_FEN},
        // The word is no number: movetime is dropped, the clock limits.
        {"go movetime abc wtime 500 btime 500", START_FEN},
        // Negative clock figures count as 0: the answer comes at once.
        {"go wtime -1 btime -1", START_FEN},
        {"go movetime -100", START_FEN},
        {"go wtime 100000 btime -5000", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 2 2"},
        // Short clocks still get a search, never more than the clock holds.
        {"go wtime 300 btime 300", START_FEN},
        {"go wtime 1000 btime 1000 winc 100 binc 100", START_FEN},
        // Negative depths and mate distances count as 1.
        {"go depth -1", START_FEN},
        {"go mate -1", START_FEN},
        {"go wtime 2000 btime 2000", START_FEN},
        {"go wtime 5000 btime 100000 movestogo 40", START_FEN},
        {"go wtime 60000 btime 1500 winc 1000 binc 500",
         "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 2 2"},
        {"go wtime 1000 btime 1000 winc 100 binc 100 movestogo 1", START_FEN},
        {"go nodes 1000 movetime 150", START_FEN},
        {"go searchmoves e2e4 d2d4 movetime 150", START_FEN},
    };
    Engine engine;
    engine.send("setoption name OwnBook value false");
    for (const Case& c : cases) {
        engine.send(std::string("position fen ") + c.fen);
        engine.send(c.go);
        std::vector<std::string> lines = engine.until("bestmove");
        ASSERT_FALSE(lines.empty()) << c.go;
        expect_final_report(lines);
        expect_legal_bestmove(lines.back(), legal_texts(c.fen));
    }
    engine.ready();
}

TEST(SearchProcess, InfiniteSearchAnswersOnlyOnStop) {
    Engine engine;
    engine.send("setoption name OwnBook value false");
    engine.send("position startpos moves d2d4");
    engine.send("go infinite");
    // The search reports its iterations and answers "isready" without ending.
    std::vector<std::string> early = engine.until("info depth 1");
    engine.send("isready");
    std::vector<std::string> during = engine.until("readyok");
    early.insert(early.end(), during.begin(), during.end());
    EXPECT_FALSE(has_line_starting(early, "bestmove"));
    // Commands that change the game are dropped while the search runs.
    engine.send("position startpos moves e2e4");
    engine.send("stop");
    std::vector<std::string> lines = engine.until("bestmove");
    expect_final_report(lines);
    expect_legal_bestmove(lines.back(), legal_texts(START_FEN, {"d2d4"}));
}

TEST(SearchProcess, PonderSearchAnswersAfterPonderhit) {
    Engine engine;
    engine.send("setoption name OwnBook value false");
    engine.send("position startpos moves e2e4");
    engine.send("go ponder wtime 1000 btime 1000");
    // The clock's times are long gone, but pondering never stops on its own.
    std::vector<std::string> early = engine_read_for(&engine.process, 1200);
    EXPECT_FALSE(has_line_starting(early, "bestmove"));
    engine.send("ponderhit");
    std::vector<std::string> lines = engine.until("bestmove");
    expect_final_report(lines);
    expect_legal_bestmove(lines.back(), legal_texts(START_FEN, {"e2e4"}));
    engine.ready();
}

TEST(SearchProcess, CommandsDuringASearch) {
    Engine engine;
    engine.send("setoption name OwnBook value false");
    engine.send("go infinite");
    engine.until("info depth 1");

    // "isready" and "uci" are answered at once, and a second "go" is dropped.
    engine.send("isready");
    std::vector<std::string> lines = engine.until("readyok");
    EXPECT_FALSE(has_line_starting(lines, "bestmove"));
    engine.send("go depth 1");
    engine.send("uci");
    lines = engine.until("uciok");
    EXPECT_FALSE(has_line_starting(lines, "bestmove"));

    engine.send("stop");
    lines = engine.until("bestmove");
    expect_legal_bestmove(lines.back(), legal_texts(START_FEN));
    // Exactly one answer: the dropped "go" started nothing.
    engine.send("isready");
    lines = engine.until("readyok");
    EXPECT_FALSE(has_line_starting(lines, "bestmove"));
    EXPECT_FALSE(has_line_starting(lines, "info depth"));
}

TEST(SearchProcess, QuitOrClosedInputEndsASearchWithoutAnswer) {
    for (bool close_input : {false, true}) {
        Engine engine;
        engine.send("setoption name OwnBook value false");
        engine.send("go infinite");
        engine.until("info depth 1");
        if (close_input)
            engine_close_input(&engine.process);
        else
            engine.send("quit");
        EXPECT_EQ(engine_wait(&engine.process, 5000), 0) << (close_input ? "closed input" : "quit");
        std::vector<std::string> rest = engine_read_for(&engine.process, 200);
        EXPECT_FALSE(has_line_starting(rest, "bestmove"));
        EXPECT_EQ(engine_stderr(&engine.process), "");
    }
}

TEST(SearchProcess, StopAndPonderhitWhenIdleAreIgnored) {
    int status = -1;
    std::string err;
    std::vector<std::string> lines = engine_run(
        "setoption name OwnBook value false\ngo depth 2\nstop\nponderhit\nisready\nstop\nponderhit\n", {},
        &status, &err);
    EXPECT_EQ(status, 0);
    int bestmoves = 0;
    for (const std::string& line : lines) bestmoves += starts_with(line, "bestmove") ? 1 : 0;
    EXPECT_EQ(bestmoves, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "readyok");
}

TEST(SearchProcess, HeldBestMoveWaitsForStopOrPonderhit) {
    for (const char* release : {"stop", "ponderhit"}) {
        Engine engine;
        engine.send("setoption name OwnBook value false");
        // Two bare kings: every iteration up to the last ends at once, and
        // the infinite search then holds its answer back.
        const std::string fen = "8/8/8/4k3/8/8/8/4K3 w - - 0 1";
        engine.send("position fen " + fen);
        engine.send("go infinite");
        std::vector<std::string> held = engine.until("info depth 63 seldepth");
        EXPECT_FALSE(has_line_starting(held, "bestmove")) << release;
        // While the move is held, "go" is dropped and "isready" answers.
        engine.send("go depth 1");
        engine.send("isready");
        held = engine.until("readyok");
        EXPECT_FALSE(has_line_starting(held, "bestmove")) << release;
        engine.send(release);
        std::vector<std::string> lines = engine.until("bestmove");
        ASSERT_EQ(lines.size(), 3u) << release;
        expect_final_report(lines);
        expect_legal_bestmove(lines.back(), legal_texts(fen));
        engine.send("isready");
        lines = engine.until("readyok");
        EXPECT_EQ(lines.size(), 1u) << release;
    }
}

TEST(SearchProcess, MultiPvReportsLinesInOrderOfScore) {
    Engine engine;
    engine.send("setoption name OwnBook value false");
    engine.send("setoption name MultiPV value 3");
    engine.send("position startpos");
    engine.send("go depth 4");
    std::vector<std::string> lines = engine.until("bestmove");
    expect_legal_bestmove(lines.back(), legal_texts(START_FEN));

    // After each depth: three lines of that depth, in order of score, with
    // three different first moves.
    std::vector<std::vector<std::string>> tables = final_tables(lines);
    ASSERT_EQ(tables.size(), 4u);
    for (int depth = 1; depth <= 4; depth++) {
        const std::vector<std::string>& table = tables[depth - 1];
        ASSERT_EQ(table.size(), 3u) << "depth " << depth;
        for (int r = 0; r < 3; r++) {
            EXPECT_EQ(info_field(table[r], "multipv"), std::to_string(r + 1)) << table[r];
            EXPECT_EQ(info_field(table[r], "depth"), std::to_string(depth)) << table[r];
        }
        for (int r = 0; r + 1 < 3; r++) {
            EXPECT_GE(std::atoi(info_field(table[r], "cp").c_str()),
                      std::atoi(info_field(table[r + 1], "cp").c_str()))
                << table[r] << "\n"
                << table[r + 1];
        }
        EXPECT_NE(info_field(table[0], "pv"), info_field(table[1], "pv"));
        EXPECT_NE(info_field(table[0], "pv"), info_field(table[2], "pv"));
        EXPECT_NE(info_field(table[1], "pv"), info_field(table[2], "pv"));
    }
}

TEST(SearchProcess, MultiPvOutsideItsRangeIsBroughtIntoIt) {
    struct Case {
        const char* value;
        int lines;  // lines per depth in the start position (20 moves)
    };
    const Case cases[] = {{"0", 1}, {"-5", 1}, {"50", 10}};
    for (const Case& c : cases) {
        int status = -1;
        std::string err;
        std::vector<std::string> lines =
            engine_run(std::string("setoption name OwnBook value false\nsetoption name MultiPV value ") +
                           c.value + "\ngo depth 2\n",
                       {}, &status, &err);
        EXPECT_EQ(status, 0) << c.value;
        ASSERT_FALSE(lines.empty());
        expect_legal_bestmove(lines.back(), legal_texts(START_FEN));
        std::vector<std::vector<std::string>> tables = final_tables(lines);
        ASSERT_EQ(tables.size(), 2u) << c.value;
        EXPECT_EQ(tables[1].size(), static_cast<size_t>(c.lines)) << c.value;
        bool too_many = false;
        for (const std::string& line : lines)
            too_many = too_many || std::atoi(info_field(line, "multipv").c_str()) > c.lines;
        EXPECT_FALSE(too_many) << c.value;
    }
}

TEST(SearchProcess, FindsAMateInTwo) {
    // Ra7, then Rb8 mates whatever black does.
    const std::string fen = "7k/8/8/8/8/8/R7/1R5K w - - 0 1";
    Engine engine;
    engine.send("setoption name OwnBook value false");
    engine.send("position fen " + fen);
    engine.send("go depth 5");
    std::vector<std::string> lines = engine.until("bestmove");
    expect_legal_bestmove(lines.back(), legal_texts(fen));
    std::string last_pv;
    for (const std::string& line : lines)
        if (starts_with(line, "info multipv ")) last_pv = line;
    EXPECT_EQ(info_field(last_pv, "mate"), "2") << last_pv;
    // Ra7, Rb7 and Rg1 all mate next move.
    const std::string best = words_of(lines.back())[1];
    EXPECT_TRUE(best == "a2a7" || best == "b1b7" || best == "b1g1") << best;
}

TEST(SearchProcess, MatedSideGetsAMateScore) {
    // Black's only move walks into Rh1 mate: the score is a negative mate.
    const std::string fen = "7k/5K2/8/8/8/8/8/6R1 b - - 0 1";
    Engine engine;
    engine.send("setoption name OwnBook value false");
    engine.send("position fen " + fen);
    engine.send("go depth 3");
    std::vector<std::string> lines = engine.until("bestmove");
    std::string last_pv;
    for (const std::string& line : lines)
        if (starts_with(line, "info multipv ")) last_pv = line;
    EXPECT_EQ(info_field(last_pv, "mate"), "-1") << last_pv;
    EXPECT_EQ(lines.back(), "bestmove h8h7 ponder g1h1");
}

TEST(SearchProcess, PositionsWithoutALegalMove) {
    struct Case {
        const char* name;
        const char* fen;
        const char* score_line;
    };
    const Case cases[] = {
        {"checkmate", "7k/5QQ1/8/8/8/8/8/K7 b - - 0 1", "info depth 0 score mate 0"},
        {"stalemate", "7k/8/6Q1/8/8/8/8/K7 b - - 0 1", "info depth 0 score cp 0"},
    };
    for (const Case& c : cases) {
        Engine engine;
        engine.send("setoption name OwnBook value false");
        engine.send(std::string("position fen ") + c.fen);
        engine.send("go wtime 10000 btime 10000");
        std::vector<std::string> lines = engine.until("bestmove");
        ASSERT_EQ(lines.size(), 4u) << c.name;
        EXPECT_EQ(lines[0], c.score_line) << c.name;
        expect_final_report(lines);
        EXPECT_EQ(lines.back(), "bestmove 0000") << c.name;

        // An infinite search holds even this answer back until "stop".
        engine.send("go infinite");
        std::vector<std::string> held = engine.until(c.score_line);
        ASSERT_EQ(held.size(), 1u) << c.name;
        EXPECT_EQ(held[0], c.score_line) << c.name;
        // Held: "isready" is answered and nothing else comes.
        engine.send("isready");
        held = engine.until("readyok");
        EXPECT_EQ(held.size(), 1u) << c.name;
        engine.send("stop");
        lines = engine.until("bestmove");
        EXPECT_EQ(lines.back(), "bestmove 0000") << c.name;
    }
}

TEST(SearchProcess, SingleReplyIsSearchedToDepthFour) {
    // White's king is in check from the queen and can only take it.
    const std::string fen = "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1";
    Engine engine;
    engine.send("setoption name OwnBook value false");
    engine.send("position fen " + fen);
    engine.send("go wtime 60000 btime 60000");
    std::vector<std::string> lines = engine.until("bestmove");
    EXPECT_EQ(lines.back(), "bestmove e1e2");
    EXPECT_TRUE(has_line_starting(lines, "info depth 4 seldepth"));
    EXPECT_FALSE(has_line_starting(lines, "info depth 5"));
}

TEST(SearchProcess, DepthLimits) {
    struct Case {
        const char* setup;
        const char* go;
        int last_depth;
    };
    const Case cases[] = {
        {"", "go depth 0", 1},
        {"", "go depth 3", 3},
        {"", "go mate 2", 3},
        {"", "go mate 2 depth 2", 2},
        {"setoption name Search Depth value 3", "go depth 1", 3},
    };
    for (const Case& c : cases) {
        Engine engine;
        engine.send("setoption name OwnBook value false");
        if (c.setup[0] != '\0') engine.send(c.setup);
        engine.send("position startpos");
        engine.send(c.go);
        std::vector<std::string> lines = engine.until("bestmove");
        expect_legal_bestmove(lines.back(), legal_texts(START_FEN));
        std::string last_summary;
        for (const std::string& line : lines)
            if (starts_with(line, "info depth ") && !info_field(line, "seldepth").empty())
                last_summary = line;
        EXPECT_EQ(info_field(last_summary, "depth"), std::to_string(c.last_depth))
            << c.setup << " / " << c.go;
    }
}

TEST(SearchProcess, ProgressLinesOnlyAfterOneSecond) {
    Engine engine;
    engine.send("setoption name OwnBook value false");
    engine.send("position startpos");
    engine.send("go depth 3");
    std::vector<std::string> lines = engine.until("bestmove");
    EXPECT_FALSE(has_line_starting(lines, "info currmove"));
    int time_lines = 0;
    for (const std::string& line : lines) time_lines += starts_with(line, "info time ") ? 1 : 0;
    EXPECT_EQ(time_lines, 1);  // the final report only

    // A long search: once its first second is over, each root move it starts
    // is announced. How soon after that second a root move starts depends on
    // the machine's speed, so the search runs until one is announced.
    engine.send("go infinite");
    lines = engine.until("info currmove ");
    EXPECT_TRUE(has_line_starting(lines, "info currmove "));
    // The first periodic report comes at the first check after that second.
    if (!has_line_starting(lines, "info hashfull ")) {
        std::vector<std::string> more = engine.until("info hashfull ");
        lines.insert(lines.end(), more.begin(), more.end());
    }
    engine.send("stop");
    std::vector<std::string> rest = engine.until("bestmove");
    lines.insert(lines.end(), rest.begin(), rest.end());
    expect_final_report(lines);
    // A periodic time line, each followed by the table fill, before the final one.
    int periodic = 0;
    for (size_t i = 0; i + 3 < lines.size(); i++) {
        if (!starts_with(lines[i], "info time ")) continue;
        periodic++;
        EXPECT_TRUE(starts_with(lines[i + 1], "info hashfull ")) << lines[i + 1];
    }
    EXPECT_GE(periodic, 1);
    for (const std::string& line : lines) {
        if (!starts_with(line, "info currmove ")) continue;
        std::vector<std::string> words = words_of(line);
        ASSERT_EQ(words.size(), 5u) << line;
        EXPECT_EQ(words[3], "currmovenumber") << line;
    }
}

// Nodes per second from the first line on: every line with an "nps" figure
// gives nodes / time of that line (a time of 0 ms counts as 1), so a search
// of thousands of nodes never shows "nps 0", even before its first second.
TEST(SearchProcess, NodesPerSecondFromTheFirstLine) {
    Engine engine;
    engine.send("setoption name OwnBook value false");
    engine.send("position fen r1bqkb1r/pp3ppp/2nppn2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6");
    engine.send("go nodes 30000");
    std::vector<std::string> lines = engine.until("bestmove");
    int with_nps = 0;
    for (const std::string& line : lines) {
        if (info_field(line, "nps").empty()) continue;
        with_nps++;
        const double nodes = std::atof(info_field(line, "nodes").c_str());
        const double ms = std::atof(info_field(line, "time").c_str());
        const double nps = std::atof(info_field(line, "nps").c_str());
        EXPECT_GT(nodes, 0) << line;
        EXPECT_NEAR(nps, nodes * 1000.0 / (ms < 1.0 ? 1.0 : ms), 1.0) << line;
    }
    EXPECT_GE(with_nps, 2);  // the depth summaries and the final report
}
