// The engine driven through pipes with a book file in its working directory.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "board/board.h"
#include "book_writer.h"
#include "support/engine_process.h"

namespace {

// Runs the real engine as a child process and judges it by the lines it prints. Each test writes
// its book into a fresh directory before the engine starts there, sends commands, and collects the
// answer up to "bestmove". The node count tells the two sources of a move apart: 0 means that the
// book answered, more than 0 that a search ran.
class BookProcessTest : public ::testing::Test {
   protected:
    void SetUp() override { dir_ = book_temp_dir(); }

    void TearDown() override {
        // The engine is stopped before its working directory is removed. This also happens after a
        // failed ASSERT, so no child process is left running.
        engine_stop(&engine_);
        book_remove_dir(dir_);
    }

    void start() { ASSERT_TRUE(engine_start(&engine_, {}, dir_)); }

    void send(const std::string& line) { ASSERT_TRUE(engine_send(&engine_, line)); }

    // The "info" and "bestmove" lines up to and including "bestmove".
    std::vector<std::string> read_answer(int timeout_ms) {
        bool found = false;
        std::vector<std::string> lines = engine_read_until(&engine_, "bestmove", timeout_ms, &found);
        // ASSERT_TRUE would not compile here, as it needs a function returning void. After a
        // timeout the lines read so far are still returned.
        EXPECT_TRUE(found) << "no bestmove";
        std::vector<std::string> answer;
        for (const std::string& line : lines)
            if (line.rfind("info", 0) == 0 || line.rfind("bestmove", 0) == 0) answer.push_back(line);
        return answer;
    }

    // The node count of the final "info time" line before "bestmove".
    static long long final_nodes(const std::vector<std::string>& answer) {
        std::smatch match;
        // Searches from the end, because a search may print several such lines and the last one
        // has the total. Without any the result is -1, which fails both the "equals 0" and the
        // "greater than 0" checks.
        for (auto line = answer.rbegin(); line != answer.rend(); ++line) {
            if (std::regex_search(*line, match, std::regex("^info time \\d+ nodes (\\d+) "))) {
                return std::stoll(match[1]);
            }
        }
        return -1;
    }

    EngineProcess engine_;
    std::string dir_;
};

TEST_F(BookProcessTest, TimedSearchAnswersWithTheBookMove) {
    book_write(dir_ + "/performance.bin",
               {book_record(START_FEN, "e2e4", 1),
                book_record("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "c7c5", 1)});
    start();
    send("position startpos");
    send("go wtime 60000 btime 60000");
    std::vector<std::string> answer = read_answer(10000);
    ASSERT_EQ(answer.size(), 4u) << testing::PrintToString(answer);
    EXPECT_TRUE(std::regex_match(
        answer[0], std::regex("info multipv 1 depth 1 seldepth 0 score cp 1 time \\d+ nodes 0 pv e2e4")))
        << answer[0];
    EXPECT_TRUE(std::regex_match(answer[1], std::regex("info time \\d+ nodes 0 nps \\d+ cpuload \\d+")))
        << answer[1];
    EXPECT_TRUE(std::regex_match(answer[2], std::regex("info hashfull \\d+"))) << answer[2];
    EXPECT_EQ(answer[3], "bestmove e2e4");

    // The reply is looked up by the position reached after the moves, so the second record is the
    // one that answers.
    send("position startpos moves e2e4");
    send("go movetime 10000");
    answer = read_answer(10000);
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer.back(), "bestmove c7c5");
    EXPECT_EQ(final_nodes(answer), 0);

    send("quit");
    EXPECT_EQ(engine_wait(&engine_, 5000), 0);
    EXPECT_EQ(engine_stderr(&engine_), "");
}

TEST_F(BookProcessTest, InfiniteAndPonderSearchesDoNotUseTheBook) {
    book_write(dir_ + "/performance.bin", {book_record(START_FEN, "e2e4", 1)});
    start();
    send("position startpos");
    for (const char* go : {"go infinite", "go ponder wtime 60000 btime 60000"}) {
        send(go);
        // The move is held back while the search runs.
        for (const std::string& line : engine_read_for(&engine_, 300))
            EXPECT_NE(line.rfind("bestmove", 0), 0u) << go << ": " << line;
        send("stop");
        std::vector<std::string> answer = read_answer(10000);
        // The book does hold a move for this position, so a positive count shows that it was
        // passed over.
        EXPECT_GT(final_nodes(answer), 0) << go;
    }
    send("quit");
    EXPECT_EQ(engine_wait(&engine_, 5000), 0);
}

TEST_F(BookProcessTest, OwnBookOffOrMissingBookFileSearchesSilently) {
    book_write(dir_ + "/performance.bin", {book_record(START_FEN, "e2e4", 1)});
    start();
    const char* setups[] = {"setoption name OwnBook value false",
                            "setoption name BookFile value no-such-book.bin"};
    for (const char* setup : setups) {
        // Both options are put back to a working book first, so that each setup is tested alone
        // and not on top of the previous one.
        send("setoption name OwnBook value true");
        send("setoption name BookFile value performance.bin");
        send(setup);
        send("position startpos");
        send("go depth 2");
        std::vector<std::string> answer = read_answer(10000);
        EXPECT_GT(final_nodes(answer), 0) << setup;
    }
    // Back on: the book answers again.
    send("setoption name BookFile value performance.bin");
    // The last setup left OwnBook on and the start position set, so restoring the file name is
    // enough. A fixed-depth search asks the book too.
    send("go depth 2");
    std::vector<std::string> answer = read_answer(10000);
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer.back(), "bestmove e2e4");
    EXPECT_EQ(final_nodes(answer), 0);

    send("quit");
    EXPECT_EQ(engine_wait(&engine_, 5000), 0);
    EXPECT_EQ(engine_stderr(&engine_), "");
}

// Names that are no regular file: a FIFO without a writer, the engine's own
// input and output. Each is no book with one "info string"; the engine keeps
// reading its commands and searches.
TEST_F(BookProcessTest, BookFileThatIsNoRegularFileIsNoBook) {
    const std::string fifo = dir_ + "/fifo.bin";
    // Opening a FIFO for reading normally blocks until a writer appears, and here none ever does.
    // An engine that simply opened it would never reach "readyok".
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    start();
    std::string banner;
    // Takes the start-up line out of the pipe; otherwise it would be the front line in the first
    // round below.
    ASSERT_TRUE(engine_read_line(&engine_, &banner, 20000));
    for (const std::string& name : {fifo, std::string("/dev/stdin"), std::string("/proc/self/fd/1")}) {
        send("setoption name BookFile value " + name);
        send("position startpos");
        send("go depth 1");
        send("isready");
        bool found = false;
        std::vector<std::string> lines = engine_read_until(&engine_, "readyok", 20000, &found);
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(lines.front(), "info string book_open(): " + name + ": not a regular file") << name;
        // With a single line, size() - 2 would wrap round to a huge index, so the test must stop
        // here. The last line is "readyok" and the one before it the move.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2].rfind("bestmove ", 0), 0u) << name;
    }
    send("quit");
    EXPECT_EQ(engine_wait(&engine_, 20000), 0);
    EXPECT_EQ(engine_stderr(&engine_), "");
}

}  // namespace
