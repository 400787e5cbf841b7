// Syzygy tablebases driven through pipes: the loading messages, the root
// result in the score, the search's probes beyond the root, the 50-move
// option, a mate still printed as a mate, and no change without tables.

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "search/tablebase.h"
#include "support/engine_process.h"

namespace {

const std::string DATA = VORN_TEST_SYZYGY_DIR;

// The lines of a session: the input sent, then the end of the search (the
// best move) or, without a search, the answer to "isready"; then "quit".
std::vector<std::string> session(const std::string& input) {
    EngineProcess engine;
    EXPECT_TRUE(engine_start(&engine));
    EXPECT_TRUE(engine_send_raw(&engine, input));
    const bool searches = input.find("\ngo ") != std::string::npos || input.rfind("go ", 0) == 0;
    if (!searches) {
        EXPECT_TRUE(engine_send(&engine, "isready"));
    }
    bool found = false;
    std::vector<std::string> lines =
        engine_read_until(&engine, searches ? "bestmove " : "readyok", 60000, &found);
    EXPECT_TRUE(found) << input;
    EXPECT_TRUE(engine_send(&engine, "quit"));
    EXPECT_EQ(engine_wait(&engine, 60000), 0) << engine_stderr(&engine);
    engine_stop(&engine);
    return lines;
}

bool has_line(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line == text) return true;
    return false;
}

// The score of the last principal-variation line: "cp N" or "mate N".
std::string last_score(const std::vector<std::string>& lines) {
    std::string score;
    for (const std::string& line : lines) {
        size_t at = line.find(" score ");
        if (line.rfind("info multipv", 0) != 0 || at == std::string::npos) continue;
        size_t end = line.find(' ', line.find(' ', at + 7) + 1);
        score = line.substr(at + 7, end - at - 7);
    }
    return score;
}

std::string best_move(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (line.rfind("bestmove ", 0) == 0) return line.substr(9, line.find(' ', 9) - 9);
    return "";
}

bool any_contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// The count of the last line that reports one; -1 without such a line.
long last_tbhits(const std::vector<std::string>& lines) {
    long hits = -1;
    for (const std::string& line : lines) {
        size_t at = line.find(" tbhits ");
        if (at != std::string::npos) hits = std::stol(line.substr(at + 8));
    }
    return hits;
}

class TablebaseProcess : public ::testing::Test {
   protected:
    void SetUp() override {
        if (!tb_available()) GTEST_SKIP() << "built without the tablebase library";
    }
};

// A build without the library says so, once per setting, and searches on.
TEST(TablebaseProcessWithout, PathGetsOneNote) {
    if (tb_available()) GTEST_SKIP() << "built with the tablebase library";
    std::vector<std::string> lines = session("setoption name SyzygyPath value " + DATA +
                                             "\nposition fen 8/8/8/8/8/2k5/8/KBN5 w - - 0 1\ngo depth 3\n");
    int notes = 0;
    for (const std::string& line : lines)
        notes += line == "info string Syzygy: this build has no tablebase support";
    EXPECT_EQ(notes, 1);
    EXPECT_FALSE(any_contains(lines, "tbhits"));
}

TEST_F(TablebaseProcess, LoadingTellsWhatWasFoundAndGoesOnAfterAFault) {
    std::vector<std::string> lines = session("setoption name SyzygyPath value " + DATA +
                                             "\nsetoption name SyzygyPath value /no/such/folder\n"
                                             "setoption name SyzygyPath value " +
                                             DATA + ":/no/such/folder\n");
    EXPECT_TRUE(has_line(lines, "info string Syzygy: 9 tables found (9 with distance-to-zero), up to 4 men"));
    EXPECT_TRUE(has_line(lines, "info string Syzygy: folder /no/such/folder cannot be read, skipped"));
    EXPECT_TRUE(has_line(lines, "info string Syzygy: no tables found in /no/such/folder"));
    EXPECT_TRUE(has_line(lines, "readyok"));
    // Nothing but protocol lines on the output.
    for (const std::string& line : lines)
        EXPECT_TRUE(line.rfind("info string ", 0) == 0 || line == "readyok" || line.rfind("Vorn ", 0) == 0)
            << line;
}

TEST_F(TablebaseProcess, RootScoreAndMoveComeFromTheTables) {
    struct Case {
        const char* fen;
        const char* options;
        std::string score;
        std::vector<std::string> wrong_moves;  // moves that spoil the result
    };
    const Case cases[] = {
        // Bishop and knight win; Bc2 and Nb3 only draw.
        {"8/8/8/8/8/2k5/8/KBN5 w - - 0 1", "", "cp 29000", {"b1c2", "c1b3"}},
        // Sixty half-moves on: a draw by the 50-move rule, a win without it.
        {"8/8/8/8/8/2k5/8/KBN5 w - - 60 1", "", "cp 1", {"b1c2", "c1b3"}},
        {"8/8/8/8/8/2k5/8/KBN5 w - - 60 1",
         "setoption name Syzygy50MoveRule value false\n",
         "cp 29000",
         {"b1c2", "c1b3"}},
        // A rook up on the board and a draw in the tables; eight rook moves
        // lose (the pawn queens or the rook goes).
        {"8/8/8/8/8/5k2/4p3/K6R w - - 0 1",
         "",
         "cp 0",
         {"h1d1", "h1f1", "h1h2", "h1h4", "h1h5", "h1h6", "h1h7", "h1h8"}},
        // Mate in one is still printed as a mate.
        {"7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", "", "mate 1", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = session("setoption name SyzygyPath value " + DATA + "\n" +
                                                 c.options + "position fen " + c.fen + "\ngo depth 6\n");
        EXPECT_EQ(last_score(lines), c.score) << c.fen;
        std::string move = best_move(lines);
        EXPECT_FALSE(move.empty()) << c.fen;
        for (const std::string& wrong : c.wrong_moves) EXPECT_NE(move, wrong) << c.fen;
        EXPECT_TRUE(any_contains(lines, " tbhits ")) << c.fen;
    }
}

// Five men at the root, beyond the tables: the king takes the pawn about to
// queen, into a won queen-against-rook ending that only the probe after the
// capture can tell (a win one ply from the root); without tables the same
// search scores it by its evaluation.
TEST_F(TablebaseProcess, SearchProbesAfterACapture) {
    const std::string position = "position fen 8/8/8/8/4k3/6r1/1p6/K2Q4 w - - 0 1\ngo depth 5\n";
    std::vector<std::string> with_tables =
        session("setoption name SyzygyPath value " + DATA + "\n" + position);
    EXPECT_EQ(last_score(with_tables), "cp 28999");
    EXPECT_EQ(best_move(with_tables), "a1b2");
    EXPECT_GT(last_tbhits(with_tables), 0);

    std::vector<std::string> none = session(position);
    EXPECT_LT(std::stoi(last_score(none).substr(3)), SCORE_TB_WIN_BOUND);
    EXPECT_FALSE(any_contains(none, "tbhits"));

    // "SyzygyProbeLimit" 3 keeps the search from the 4-man table.
    std::vector<std::string> limited = session("setoption name SyzygyPath value " + DATA +
                                               "\nsetoption name SyzygyProbeLimit value 3\n" + position);
    EXPECT_LT(std::stoi(last_score(limited).substr(3)), SCORE_TB_WIN_BOUND);
}

// Several threads probing the tables from the first node on: endings where
// nearly every node is right after a capture or pawn move, each searched by a
// fresh engine (the tables are first read in its search), at 2, 4 and 8
// threads. Each search must end with a move and the engine must quit cleanly.
TEST_F(TablebaseProcess, EveryThreadCountProbesSafely) {
    const char* fens[] = {
        "8/p6K/P7/7k/8/8/8/8 w - - 0 1",       // blocked pawns: kings race to take them
        "8/8/8/8/8/5k2/4p3/K6R w - - 0 1",     // rook against a pawn about to queen
        "8/8/8/8/4k3/6r1/1p6/K2Q4 w - - 0 1",  // five men, captures into the tables
    };
    for (int threads : {2, 4, 8}) {
        for (int run = 0; run < 3; run++) {
            for (const char* fen : fens) {
                std::vector<std::string> lines =
                    session("setoption name Threads value " + std::to_string(threads) +
                            "\nsetoption name SyzygyPath value " + DATA + "\nisready\nposition fen " + fen +
                            "\ngo nodes 20000\n");
                EXPECT_FALSE(best_move(lines).empty()) << fen << " threads " << threads;
                EXPECT_GT(last_tbhits(lines), 0) << fen << " threads " << threads;
            }
        }
    }
}

// New tables right after each best move, while the helpers of that search
// may still be probing the old ones.
TEST_F(TablebaseProcess, NewTablesRightAfterASearchWithThreads) {
    EngineProcess engine;
    ASSERT_TRUE(engine_start(&engine));
    ASSERT_TRUE(engine_send(&engine, "setoption name Threads value 4"));
    for (int round = 0; round < 20; round++) {
        ASSERT_TRUE(engine_send(&engine, "setoption name SyzygyPath value " + DATA));
        ASSERT_TRUE(engine_send(&engine, "position fen 8/8/8/8/8/5k2/4p3/K6R w - - 0 1"));
        ASSERT_TRUE(engine_send(&engine, "go nodes 3000"));
        bool found = false;
        engine_read_until(&engine, "bestmove ", 60000, &found);
        ASSERT_TRUE(found) << "round " << round << ": " << engine_stderr(&engine);
    }
    ASSERT_TRUE(engine_send(&engine, "isready"));
    bool ready = false;
    engine_read_until(&engine, "readyok", 60000, &ready);
    EXPECT_TRUE(ready);
    EXPECT_TRUE(engine_send(&engine, "quit"));
    EXPECT_EQ(engine_wait(&engine, 60000), 0) << engine_stderr(&engine);
    engine_stop(&engine);
}

// One damaged file among intact ones, named as the only one skipped, with a
// private folder of links and without one (TMPDIR names no folder); either
// way the rest loads and a search with four threads probes them.
TEST_F(TablebaseProcess, DamagedFileIsTheOnlyOneSkipped) {
    char folder[] = "/tmp/vorn-tb-process-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::vector<std::string> names;
    if (DIR* dir = opendir(DATA.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    for (const std::string& name : names) {
        std::ifstream in(DATA + "/" + name, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (name == "KRvKP.rtbw") bytes.resize(64 * 31 + 16);  // a size a table may have
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << bytes;
    }
    const std::string damaged = std::string(folder) + "/KRvKP.rtbw";
    const char* old_tmpdir = std::getenv("TMPDIR");
    const std::string saved = old_tmpdir != nullptr ? old_tmpdir : "";
    for (const char* tmpdir : {"/tmp", "/no/such/folder"}) {
        setenv("TMPDIR", tmpdir, 1);
        std::vector<std::string> lines =
            session("setoption name Threads value 4\nsetoption name SyzygyPath value " + std::string(folder) +
                    "\nposition fen 8/p6K/P7/7k/8/8/8/8 w - - 0 1\ngo nodes 20000\n");
        std::vector<std::string> notes;
        for (const std::string& line : lines)
            if (line.rfind("info string Syzygy: ", 0) == 0) notes.push_back(line.substr(20));
        const std::vector<std::string> expected = {
            damaged + " is cut short or damaged, skipped",
            std::string(folder) + "/KRvKP.rtbz is not used without its win/draw/loss table",
            "8 tables found (8 with distance-to-zero), up to 4 men"};
        EXPECT_EQ(notes, expected) << tmpdir;
        EXPECT_FALSE(best_move(lines).empty()) << tmpdir;
    }
    if (old_tmpdir != nullptr)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    for (const std::string& name : names) std::remove((std::string(folder) + "/" + name).c_str());
    rmdir(folder);
}

// Setting the option back to empty leaves the engine as it was without it.
TEST_F(TablebaseProcess, EmptyPathGivesTheSameSearch) {
    const std::string position = "position fen 8/8/8/8/8/2k5/8/KBN5 w - - 0 1\ngo depth 6\n";
    std::vector<std::string> plain = session(position);
    std::vector<std::string> emptied = session("setoption name SyzygyPath value " + DATA +
                                               "\nsetoption name SyzygyPath value <empty>\n" + position);
    ASSERT_FALSE(emptied.empty());
    emptied.erase(emptied.begin() + 1);  // the loading message
    // Times and speeds differ from run to run; every other word must match.
    auto strip_times = [](std::vector<std::string> lines) {
        for (std::string& line : lines) {
            for (const char* word : {" time ", " nps ", " cpuload "}) {
                size_t at = line.find(word);
                if (at == std::string::npos) continue;
                size_t start = at + std::string(word).size();
                size_t end = line.find(' ', start);
                line.replace(start, (end == std::string::npos ? line.size() : end) - start, "T");
            }
        }
        return lines;
    };
    EXPECT_EQ(strip_times(emptied), strip_times(plain));
}

}  // namespace
