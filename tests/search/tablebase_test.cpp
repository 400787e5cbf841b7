// Syzygy tablebases: loading folders (good, missing, damaged files), the
// win/draw/loss probe against results checked with the fathom prober, the
// root ranking with and without the 50-move rule, and the node probe's
// scores. The tables are the few kept in tests/data/syzygy.

#include "search/tablebase.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "common/fixtures.h"

namespace {

const std::string DATA = VORN_TEST_SYZYGY_DIR;

class TablebaseTest : public ::testing::Test {
   protected:
    void SetUp() override {
        if (!tb_available()) GTEST_SKIP() << "built without the tablebase library";
        test_engine_init();
        tb_set_path(DATA.c_str());
        ASSERT_EQ(tb_largest(), 4);
    }
    void TearDown() override { tb_set_path(""); }
};

std::vector<std::string> move_texts(const Board& board, const MoveList& list) {
    std::vector<std::string> texts;
    const char* names[] = {"a1a2", "b1a2", "b1c2", "b1d3", "b1e4", "b1f5",
                           "b1g6", "b1h7", "c1a2", "c1e2", "c1b3", "c1d3"};
    for (int i = 0; i < list.size; i++) {
        std::string text = "?";
        for (const char* name : names)
            if (legal_move(board, name) == list.move[i]) text = name;
        texts.push_back(text);
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST_F(TablebaseTest, ProbeResultsAgreeWithTheFathomProber) {
    struct Case {
        const char* fen;
        int wdl;  // 0 loss .. 4 win, for the side to move
    };
    const Case cases[] = {
        {"8/8/8/8/8/2k5/8/KBN5 w - - 0 1", 4},    // bishop and knight win
        {"8/8/8/8/8/2k5/8/KBN5 b - - 0 1", 0},    // the same, the loser to move
        {"8/8/8/8/4k3/8/1r6/K2Q4 w - - 0 1", 4},  // queen against rook
        {"8/8/8/8/4k3/8/1r6/K2Q4 b - - 0 1", 0},  // Black to move cannot save it
        {"K7/8/8/8/8/8/8/kq6 w - - 0 1", 0},      // Black's queen, White to move
        {"8/8/8/8/8/5k2/4p3/K6R w - - 0 1", 2},   // rook against an advanced pawn
        {"8/8/3k4/8/8/8/4P3/4K3 w - - 0 1", 2},   // king in front of the pawn
        {"8/8/8/8/8/8/6k1/4K2R w - - 0 1", 4},    // rook and king
        {"8/8/8/8/8/2k5/8/KBN5 w - - 60 1", 4},   // the clock is no part of this probe
    };
    for (const Case& c : cases) {
        Board board = board_of(c.fen);
        EXPECT_EQ(tb_probe_wdl_result(&board), c.wdl) << c.fen;
    }
    // Five men, or castling rights: the tables cannot say.
    Board five = board_of("8/8/8/8/4k3/8/1r5p/K2Q4 w - - 0 1");
    EXPECT_EQ(tb_probe_wdl_result(&five), -1);
    Board castle = board_of("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    EXPECT_EQ(tb_probe_wdl_result(&castle), -1);
}

// From this position ten moves win and two (Bc2, Nb3) only draw. Sixty
// half-moves into the count no win is left within the 50-move rule: the
// moves nearest to the next capture or mate (Bf5, Nd3, Ne2 at 57 plies)
// are kept, and the result is a draw by the rule or a win without it.
TEST_F(TablebaseTest, RootKeepsOnlyTheMovesOfTheBestResult) {
    struct Case {
        const char* fen;
        bool rule50;
        std::vector<std::string> kept;
        int reported;
    };
    const std::vector<std::string> winning = {"a1a2", "b1a2", "b1d3", "b1e4", "b1f5",
                                              "b1g6", "b1h7", "c1a2", "c1d3", "c1e2"};
    const std::vector<std::string> nearest = {"b1f5", "c1d3", "c1e2"};
    const Case cases[] = {
        {"8/8/8/8/8/2k5/8/KBN5 w - - 0 1", true, winning, SCORE_TB_WIN},
        {"8/8/8/8/8/2k5/8/KBN5 w - - 60 1", true, nearest, 1},
        {"8/8/8/8/8/2k5/8/KBN5 w - - 60 1", false, nearest, SCORE_TB_WIN},
    };
    for (const Case& c : cases) {
        Board board = board_of(c.fen);
        MoveList list;
        movegen_legal(&board, &list);
        tb_search_start(&board, &list, 1, c.rule50, 7);
        EXPECT_EQ(move_texts(board, list), c.kept) << c.fen << " rule50 " << c.rule50;
        // The search's score is replaced by the tables' result, a mate is not.
        EXPECT_EQ(tb_root_report_value(&board, 350), c.reported) << c.fen;
        EXPECT_EQ(tb_root_report_value(&board, SCORE_MATE - 7), SCORE_MATE - 7);
        // Another position keeps its own score.
        Board other = board_of("8/8/8/8/4k3/8/1r6/K2Q4 w - - 0 1");
        EXPECT_EQ(tb_root_report_value(&other, 350), 350);
    }
}

TEST_F(TablebaseTest, RootOutsideTheTablesIsLeftAlone) {
    const char* fens[] = {
        "8/8/8/8/4k3/8/1r5p/K2Q4 w - - 0 1",  // five men
        "4k3/8/8/8/8/8/8/4K2R w K - 0 1",     // castling rights
    };
    for (const char* fen : fens) {
        Board board = board_of(fen);
        MoveList list;
        movegen_legal(&board, &list);
        const int size = list.size;
        tb_search_start(&board, &list, 1, true, 7);
        EXPECT_EQ(list.size, size) << fen;
        EXPECT_EQ(tb_root_report_value(&board, 123), 123) << fen;
    }
}

TEST_F(TablebaseTest, NodeProbeScoresByHeightAndRule) {
    struct Case {
        const char* fen;
        bool rule50;
        int height;
        int score, bound;
    };
    // A cursed win needs its clock; the probe itself runs at clock 0 and a
    // 3-man rook win is never cursed, so the 50-move option shows on wins
    // and losses only through the bound kinds here.
    const Case cases[] = {
        {"8/8/8/8/8/2k5/8/KBN5 w - - 0 1", true, 5, SCORE_TB_WIN - 5, 2},
        {"8/8/8/8/8/2k5/8/KBN5 b - - 0 1", true, 8, -(SCORE_TB_WIN - 8), 1},
        {"8/8/8/8/8/5k2/4p3/K6R w - - 0 1", true, 3, 0, 3},
        {"8/8/8/8/8/8/6k1/4K2R w - - 0 1", false, 200, SCORE_TB_WIN - 200, 2},
    };
    for (const Case& c : cases) {
        Board board = board_of(c.fen);
        MoveList list;
        movegen_legal(&board, &list);
        tb_search_start(&board, &list, 1, c.rule50, 7);
        int score = 0, bound = 0;
        ASSERT_TRUE(tb_probe_node(&board, c.height, &score, &bound)) << c.fen;
        EXPECT_EQ(score, c.score) << c.fen;
        EXPECT_EQ(bound, c.bound) << c.fen;
        EXPECT_GT(score > 0 ? score : -score, score != 0 ? SCORE_TB_WIN_BOUND : -1);
    }
    Board five = board_of("8/8/8/8/4k3/8/1r5p/K2Q4 w - - 0 1");
    int score, bound;
    EXPECT_FALSE(tb_probe_node(&five, 1, &score, &bound));
}

TEST_F(TablebaseTest, ProbeLimitAndDepthBecomeTheNodeTest) {
    Board board = board_of("8/8/8/8/8/2k5/8/KBN5 w - - 0 1");
    MoveList list;
    movegen_legal(&board, &list);
    tb_search_start(&board, &list, 5, true, 3);
    EXPECT_EQ(tb_cardinality, 3);
    EXPECT_EQ(tb_probe_depth, 5);
    tb_search_start(&board, &list, 1, true, 7);
    EXPECT_EQ(tb_cardinality, 4);  // no more than the tables cover
    tb_set_path("");
    EXPECT_EQ(tb_cardinality, 0);
    EXPECT_EQ(tb_largest(), 0);
    EXPECT_STREQ(tb_hits_text(), "");
}

// A folder of damaged files next to good ones: the damaged ones are left out
// and the good ones still load. The library itself reads a cut table outside
// the file, so this also shows that no probe of a loaded table can crash.
TEST_F(TablebaseTest, DamagedFilesAreSkippedAndTheRestLoads) {
    char folder[] = "/tmp/vorn-tb-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    auto copy = [&](const std::string& name, long keep, const std::string& as) {
        std::ifstream in(DATA + "/" + name, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (keep >= 0) bytes.resize(static_cast<size_t>(keep));
        std::ofstream out(std::string(folder) + "/" + as, std::ios::binary);
        out << bytes;
    };
    copy("KRvK.rtbw", -1, "KRvK.rtbw");
    copy("KRvK.rtbz", -1, "KRvK.rtbz");
    copy("KQvK.rtbw", -1, "KQvK.rtbw");
    copy("KBvK.rtbw", -1, "KBvK.rtbw");  // the bishop or knight taken
    copy("KNvK.rtbw", -1, "KNvK.rtbw");
    copy("KQvKR.rtbw", 64 * 31 + 16, "KQvKR.rtbw");  // cut, with the size of a whole table
    copy("KBNvK.rtbz", 1000, "KBNvK.rtbz");          // cut to an odd size
    copy("KBNvK.rtbw", -1, "KBNvK.rtbw");
    {
        std::ofstream text(std::string(folder) + "/KRvKP.rtbw");
        text << "not a table\n";
    }

    tb_set_path((std::string(folder) + ":/no/such/folder").c_str());
    EXPECT_EQ(tb_table_count(), 5);  // KRvK, KQvK, KBvK, KNvK, KBNvK
    EXPECT_EQ(tb_largest(), 4);
    struct Case {
        const char* fen;
        int wdl;
    };
    const Case cases[] = {
        {"8/8/8/8/8/8/6k1/4K2R w - - 0 1", 4},
        {"8/8/8/8/8/2k5/8/KBN5 w - - 0 1", 4},
        {"8/8/8/8/4k3/8/6r1/K2Q4 w - - 0 1", -1},  // its table was left out
        {"8/8/8/8/8/5k2/4p3/K6R w - - 0 1", -1},   // so was this one
    };
    for (const Case& c : cases) {
        Board board = board_of(c.fen);
        EXPECT_EQ(tb_probe_wdl_result(&board), c.wdl) << c.fen;
    }
    // The root of a table without its distance-to-zero file is ranked by
    // win/draw/loss alone: the two drawing moves still go.
    Board board = board_of("8/8/8/8/8/2k5/8/KBN5 w - - 0 1");
    MoveList list;
    movegen_legal(&board, &list);
    tb_search_start(&board, &list, 1, true, 7);
    EXPECT_EQ(list.size, 10);

    tb_set_path("");
    for (const char* name : {"KRvK.rtbw", "KRvK.rtbz", "KQvK.rtbw", "KBvK.rtbw", "KNvK.rtbw", "KQvKR.rtbw",
                             "KBNvK.rtbz", "KBNvK.rtbw", "KRvKP.rtbw"})
        std::remove((std::string(folder) + "/" + name).c_str());
    rmdir(folder);
}

// A copy of the test tables in a folder of its own, with one file replaced
// by its first bytes; the caller removes it with remove_folder.
std::string copy_tables_cutting(const std::string& cut_name, long keep) {
    char folder[] = "/tmp/vorn-tb-test-XXXXXX";
    if (mkdtemp(folder) == nullptr) return "";
    for (const char* name :
         {"KBNvK.rtbw", "KBNvK.rtbz", "KBvK.rtbw", "KBvK.rtbz", "KNvK.rtbw", "KNvK.rtbz", "KPvK.rtbw",
          "KPvK.rtbz", "KPvKP.rtbw", "KPvKP.rtbz", "KQvK.rtbw", "KQvK.rtbz", "KQvKR.rtbw", "KQvKR.rtbz",
          "KRvK.rtbw", "KRvK.rtbz", "KRvKP.rtbw", "KRvKP.rtbz"}) {
        std::ifstream in(DATA + "/" + name, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (name == cut_name) bytes.resize(static_cast<size_t>(keep));
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out << bytes;
    }
    return folder;
}

void remove_folder(const std::string& folder) {
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') std::remove((folder + "/" + entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(folder.c_str());
}

// The folders of links of this process in the temporary folder.
int own_link_folders(const std::string& tmp) {
    const std::string prefix = "vorn-syzygy-" + std::to_string(getpid()) + "-";
    int count = 0;
    if (DIR* dir = opendir(tmp.c_str())) {
        while (dirent* entry = readdir(dir)) count += std::string(entry->d_name).rfind(prefix, 0) == 0;
        closedir(dir);
    }
    return count;
}

// Sets TMPDIR for the life of the object (nullptr: unset) and puts it back.
class TemporaryFolder {
   public:
    explicit TemporaryFolder(const char* value) {
        const char* old = std::getenv("TMPDIR");
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value != nullptr)
            setenv("TMPDIR", value, 1);
        else
            unsetenv("TMPDIR");
    }
    ~TemporaryFolder() {
        if (had_)
            setenv("TMPDIR", old_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

   private:
    bool had_ = false;
    std::string old_;
};

// KRvKP.rtbw cut to a size a table may have, so that only its probes show
// the fault, among intact tables. Every other table loads and answers; its
// own distance-to-zero file cannot serve without it; KPvKP, which can
// promote into it, keeps its tables. With a private folder of links the
// library never sees the damaged file. Where no folder can be made (TMPDIR
// names none) nothing is written: the probes keep away from the positions
// that could lead into the damaged table, and quiet ones still probe.
TEST_F(TablebaseTest, DamagedTableKeepsItsIntactNeighbours) {
    const char* kpkp_fen = "8/p6K/P7/7k/8/8/8/8 w - - 0 1";  // no capture, no promotion
    Board kpkp = board_of(kpkp_fen);
    const int kpkp_wdl = tb_probe_wdl_result(&kpkp);
    ASSERT_GE(kpkp_wdl, 0);

    const std::string folder = copy_tables_cutting("KRvKP.rtbw", 64 * 31 + 16);
    ASSERT_FALSE(folder.empty());
    struct Mode {
        const char* tmpdir;
        int link_folders;       // made while the tables are loaded
        bool kpkp_root_ranked;  // KPvKP can promote into KRvKP
    };
    const Mode modes[] = {{"/tmp", 1, true}, {"/no/such/folder", 0, false}};
    for (const Mode& mode : modes) {
        TemporaryFolder tmp(mode.tmpdir);
        tb_set_path(folder.c_str());
        EXPECT_EQ(tb_table_count(), 8) << mode.tmpdir;  // all but KRvKP
        EXPECT_EQ(own_link_folders("/tmp"), mode.link_folders) << mode.tmpdir;
        struct Case {
            const char* fen;
            int wdl;
        };
        const Case cases[] = {
            {"8/8/8/8/8/8/6k1/4K2R w - - 0 1", 4},
            {"8/8/8/8/4k3/8/1r6/K2Q4 w - - 0 1", 4},
            {"8/8/8/8/8/2k5/8/KBN5 w - - 0 1", 4},
            {"8/8/8/8/8/5k2/4p3/K6R w - - 0 1", -1},  // the damaged table
            {kpkp_fen, kpkp_wdl},
        };
        for (const Case& c : cases) {
            Board board = board_of(c.fen);
            EXPECT_EQ(tb_probe_wdl_result(&board), c.wdl) << c.fen << " " << mode.tmpdir;
        }
        // A pawn about to promote (into the damaged table too) is left
        // alone in a guarded view; with the folder of links the library
        // never sees the damaged table, whatever it answers.
        Board promoting = board_of("8/P6K/8/7k/8/8/p7/8 w - - 0 1");
        const int promoting_wdl = tb_probe_wdl_result(&promoting);
        if (mode.link_folders == 0) {
            EXPECT_EQ(promoting_wdl, -1);
        }
        int score = 0, bound = 0;
        EXPECT_TRUE(tb_probe_node(&kpkp, 1, &score, &bound)) << mode.tmpdir;
        MoveList list;
        movegen_legal(&kpkp, &list);
        tb_search_start(&kpkp, &list, 1, true, 7);
        EXPECT_EQ(tb_root_report_value(&kpkp, 350) != 350, mode.kpkp_root_ranked) << mode.tmpdir;

        tb_set_path("");
        EXPECT_EQ(own_link_folders("/tmp"), 0) << mode.tmpdir;
    }
    remove_folder(folder);
}

// Folders of links left by engines that died (a crash, a kill) go at the
// next load; those of a running engine, and anything in them that is not a
// link, stay.
TEST_F(TablebaseTest, StaleLinkFoldersOfDeadEnginesGo) {
    char tmp[] = "/tmp/vorn-tb-stale-XXXXXX";
    ASSERT_NE(mkdtemp(tmp), nullptr);
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    const std::string base = std::string(tmp) + "/vorn-syzygy-";
    const std::string gone = base + std::to_string(dead) + "-aaaaaa";
    const std::string live = base + std::to_string(getppid()) + "-bbbbbb";
    const std::string other = base + std::to_string(dead) + "-cccccc";
    for (const std::string& folder : {gone, live, other}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(symlink((DATA + "/KRvK.rtbw").c_str(), (folder + "/KRvK.rtbw").c_str()), 0);
    }
    { std::ofstream(other + "/notes") << "kept\n"; }

    TemporaryFolder scope(tmp);
    tb_set_path(DATA.c_str());
    struct stat info;
    EXPECT_NE(lstat(gone.c_str(), &info), 0);
    EXPECT_EQ(lstat(live.c_str(), &info), 0);
    EXPECT_EQ(lstat((live + "/KRvK.rtbw").c_str(), &info), 0);
    EXPECT_EQ(lstat((other + "/notes").c_str(), &info), 0);

    remove_folder(live);
    remove_folder(other);
    rmdir(tmp);
}

TEST_F(TablebaseTest, EmptyPathUnloads) {
    for (const char* empty : {"", "<empty>"}) {
        tb_set_path(DATA.c_str());
        ASSERT_EQ(tb_largest(), 4);
        tb_set_path(empty);
        EXPECT_EQ(tb_largest(), 0) << '"' << empty << '"';
        EXPECT_EQ(tb_table_count(), 0);
        Board board = board_of("8/8/8/8/8/2k5/8/KBN5 w - - 0 1");
        EXPECT_EQ(tb_probe_wdl_result(&board), -1);
    }
}

}  // namespace
