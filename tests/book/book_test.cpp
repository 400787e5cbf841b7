// The opening book read from files written by the test helper: lookup, the
// weighted draw, both castling and promotion encodings, damaged files and the
// OwnBook / BookFile options.

#include "book/book.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "board/board.h"
#include "board/movegen.h"
#include "book_writer.h"
#include "common/fixtures.h"
#include "shell/option.h"

namespace {

// Writes small book files, opens them through the BookFile option and checks which engine move a
// probe of a position gives. A record is found by the position's key, chosen by weight among the
// records of that key, and turned into a move only if it matches a legal one; in all other cases
// the answer is NO_MOVE. The open book and the options are shared by the whole process, so a test
// has to write the file, set the option and call book_open() in that order, and the fixture
// restores the state afterwards.
const char* const AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
const char* const AFTER_E4_E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
const char* const AFTER_D4 = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1";
const char* const CASTLE_ALL_WHITE = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* const CASTLE_ALL_BLACK = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
const char* const PROMOTE_WHITE = "1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1";

class BookTest : public ::testing::Test {
   protected:
    void SetUp() override {
        test_engine_init();
        dir_ = book_temp_dir();
        path_ = dir_ + "/book.bin";
    }

    // The book is closed before its file is removed, and both options go back to the values that
    // other tests in this process expect.
    void TearDown() override {
        book_close();
        option_set("OwnBook", "true");
        option_set("BookFile", "performance.bin");
        book_remove_dir(dir_);
    }

    // The name goes through the option because book_open() takes no argument. Tests that need a
    // missing or odd file call this directly and skip the writing step.
    void open_file(const std::string& path) {
        option_set("BookFile", path.c_str());
        book_open();
    }

    void open_book(const std::vector<BookRecord>& records) {
        book_write(path_, records);
        open_file(path_);
    }

    // Sets up a new board for each probe, so no probe depends on an earlier one.
    static Move probe(const std::string& fen) {
        Board board = board_of(fen);
        return book_move(&board);
    }

    // Compares whole move codes, so a move with the right squares but a wrong promotion or
    // castling flag does not count as legal.
    static bool is_legal(const std::string& fen, Move move) {
        Board board = board_of(fen);
        MoveList list;
        movegen_legal(&board, &list);
        for (int i = 0; i < list.size; i++)
            if (list.move[i] == move) return true;
        return false;
    }

    std::string dir_;
    std::string path_;
};

TEST_F(BookTest, RecordWithStandardKeyBytesIsFound) {
    // The start position's key and e2e4 (12 * 64 + 28) written byte by byte,
    // as any tool of this format writes them.
    const unsigned char record[16] = {0x46, 0x3B, 0x96, 0x18, 0x16, 0x91, 0xFC, 0x9C,
                                      0x03, 0x1C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    FILE* file = fopen(path_.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fwrite(record, 1, sizeof record, file), sizeof record);
    // Closing flushes the bytes to the file, which must happen before the book is opened and its
    // size taken. The record is written without book_record(), so that the reader is checked
    // independently of the helper.
    fclose(file);
    open_file(path_);
    EXPECT_EQ(probe(START_FEN), engine_move("e2e4"));
}

TEST_F(BookTest, FindsEachKeyAmongManyRecords) {
    std::vector<BookRecord> records = {
        book_record(START_FEN, "e2e4", 1),
        book_record(AFTER_E4, "e7e5", 1),
        book_record(AFTER_E4_E5, "g1f3", 1),
        book_record(AFTER_D4, "g8f6", 1),
    };
    // Filler keys on both sides of the real ones, so that the search has to
    // narrow down over many records.
    std::mt19937_64 random(20240611);
    // The fixed seed gives the same keys on every run. The fillers carry the move e2e4 (796 = 12 *
    // 64 + 28), so landing on one by mistake cannot produce the right reply for the other three
    // positions.
    for (int i = 0; i < 3000; i++) records.push_back(BookRecord{random(), 796, 1});
    open_book(records);
    ASSERT_EQ(book_record_count(), 3004);

    const struct {
        const char* fen;
        const char* move;
    } cases[] = {{START_FEN, "e2e4"}, {AFTER_E4, "e7e5"}, {AFTER_E4_E5, "g1f3"}, {AFTER_D4, "g8f6"}};
    for (const auto& c : cases) {
        Board board = board_of(c.fen);
        int index = book_find(board.position_key);
        // A key that is not in the book gives the record count, not -1, so the index must be
        // compared with the count before it is used.
        ASSERT_LT(index, book_record_count()) << c.fen;
        BookEntry entry;
        read_entry(&entry, index);
        EXPECT_EQ(entry.key, board.position_key) << c.fen;
        EXPECT_EQ(book_move(&board), engine_move(c.move)) << c.fen;
    }

    const char* absent = "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1";
    EXPECT_EQ(book_find(board_of(absent).position_key), book_record_count());
    EXPECT_EQ(probe(absent), NO_MOVE);
    // The smallest and the largest possible key drive the search to either end of the file, where
    // it must stop without reading outside the records.
    EXPECT_EQ(book_find(0), book_record_count());
    EXPECT_EQ(book_find(~0ULL), book_record_count());
}

TEST_F(BookTest, FindReturnsTheFirstRecordOfAKey) {
    open_book({book_record(AFTER_E4, "e7e5", 1), book_record(START_FEN, "e2e4", 1),
               book_record(START_FEN, "d2d4", 1), book_record(START_FEN, "c2c4", 1),
               book_record(AFTER_D4, "d7d5", 1)});
    uint64_t key = board_of(START_FEN).position_key;
    int index = book_find(key);
    ASSERT_LT(index, book_record_count());
    BookEntry entry;
    // The test does not fix on which side of the start key the other two keys sort, so the record
    // found may be the very first and have none before it.
    if (index > 0) {
        read_entry(&entry, index - 1);
        EXPECT_NE(entry.key, key);
    }
    read_entry(&entry, index);
    EXPECT_EQ(entry.key, key);
    EXPECT_EQ(entry.move, engine_move("e2e4"));  // file order is kept within a key
    EXPECT_EQ(entry.weight, 1);
}

TEST_F(BookTest, DrawFollowsTheWeights) {
    open_book({book_record(START_FEN, "e2e4", 1), book_record(START_FEN, "g1f3", 0),
               book_record(START_FEN, "d2d4", 3)});
    // Seeds the C generator, so that the counts below are the same on every run with the same
    // library.
    srand(12345);
    const int draws = 4000;
    int e4 = 0, d4 = 0, other = 0;
    for (int i = 0; i < draws; i++) {
        Move move = probe(START_FEN);
        if (move == engine_move("e2e4")) {
            e4++;
        } else if (move == engine_move("d2d4")) {
            d4++;
        } else {
            other++;
        }
    }
    // Expected 1000 and 3000 with a standard deviation near 27.
    EXPECT_EQ(other, 0);
    // The weights add up to 4, so e2e4 is due one draw in four. The margin of 200 is more than
    // seven standard deviations, and g1f3 with weight 0 would show up in "other".
    EXPECT_NEAR(e4, draws / 4, 200);
    EXPECT_NEAR(d4, draws * 3 / 4, 200);
}

TEST_F(BookTest, AllWeightsZeroGiveNoMove) {
    open_book({book_record(START_FEN, "e2e4", 0), book_record(START_FEN, "d2d4", 0)});
    // With a total weight of 0 there is nothing to draw from, and the first record must not be
    // taken as a fallback. The repetition covers the random part of the choice.
    for (int i = 0; i < 50; i++) EXPECT_EQ(probe(START_FEN), NO_MOVE);
}

TEST_F(BookTest, RecordCountComesFromTheFileSize) {
    const struct {
        int records;
        const char* trailing;
    } cases[] = {{0, ""}, {1, ""}, {1, "abcd"}, {3, "fifteen bytes.."}};
    // The count is the file size divided by 16, rounded down: 3 records and 15 bytes are 63 bytes,
    // which gives 3.
    for (const auto& c : cases) {
        std::vector<BookRecord> records;
        const char* fens[] = {START_FEN, AFTER_E4, AFTER_D4};
        const char* moves[] = {"e2e4", "e7e5", "d7d5"};
        for (int i = 0; i < c.records; i++) records.push_back(book_record(fens[i], moves[i], 1));
        book_write(path_, records, true, c.trailing);
        open_file(path_);
        SCOPED_TRACE(testing::Message() << c.records << " records + " << strlen(c.trailing) << " bytes");
        // An empty file is still an open book, unlike a missing one; it merely has no records to
        // find.
        ASSERT_TRUE(book_is_open());
        EXPECT_EQ(book_record_count(), c.records);
        EXPECT_EQ(probe(START_FEN), c.records >= 1 ? engine_move("e2e4") : NO_MOVE);
        EXPECT_EQ(probe(AFTER_E4_E5), NO_MOVE);
        if (c.records >= 3) {
            EXPECT_EQ(probe(AFTER_D4), engine_move("d7d5"));
        }
    }
}

TEST_F(BookTest, UnsortedOrGarbageFileOnlyLosesMoves) {
    const char* fens[] = {START_FEN, AFTER_E4, AFTER_E4_E5, AFTER_D4, CASTLE_ALL_WHITE, PROMOTE_WHITE};
    const char* moves[] = {"e2e4", "e7e5", "g1f3", "d7d5", "e1g1", "a7a8q"};
    std::vector<BookRecord> records;
    for (int i = 0; i < 6; i++) records.push_back(book_record(fens[i], moves[i], 1));
    // Descending keys are the reverse of what the search relies on, so it may miss records that
    // are present.
    std::sort(records.begin(), records.end(),
              [](const BookRecord& a, const BookRecord& b) { return a.key > b.key; });
    book_write(path_, records, false);
    open_file(path_);
    for (const char* fen : fens) {
        Move move = probe(fen);
        // Which moves get lost is left open. The rule is only that whatever comes back can be
        // played in the position.
        EXPECT_TRUE(move == NO_MOVE || is_legal(fen, move)) << fen;
    }

    // Random bytes: keys, moves and weights are all nonsense.
    std::mt19937_64 random(7);
    std::string garbage;
    // 65536 + 7 bytes make 4096 whole records and a rest of 7 bytes that must be ignored.
    for (int i = 0; i < 65536 + 7; i++) garbage.push_back(static_cast<char>(random()));
    book_write(path_, {}, false, garbage);
    open_file(path_);
    EXPECT_EQ(book_record_count(), 4096);
    for (const char* fen : fens) {
        Move move = probe(fen);
        EXPECT_TRUE(move == NO_MOVE || is_legal(fen, move)) << fen;
    }
}

TEST_F(BookTest, CastlingInBothEncodings) {
    // A record may write castling as the king moving onto its own rook (e1h1) or to its final
    // square (e1g1). Both must end in the same engine move, including the MOVE_CASTLE flag, since
    // the expected value is compared as a whole.
    const struct {
        const char* fen;
        const char* record;
        Move expected;
    } cases[] = {
        {CASTLE_ALL_WHITE, "e1h1", engine_move("e1g1", MOVE_CASTLE)},
        {CASTLE_ALL_WHITE, "e1a1", engine_move("e1c1", MOVE_CASTLE)},
        {CASTLE_ALL_WHITE, "e1g1", engine_move("e1g1", MOVE_CASTLE)},
        {CASTLE_ALL_WHITE, "e1c1", engine_move("e1c1", MOVE_CASTLE)},
        {CASTLE_ALL_BLACK, "e8h8", engine_move("e8g8", MOVE_CASTLE)},
        {CASTLE_ALL_BLACK, "e8a8", engine_move("e8c8", MOVE_CASTLE)},
        {CASTLE_ALL_BLACK, "e8g8", engine_move("e8g8", MOVE_CASTLE)},
        // The other side's castling is not a move of the side to move.
        {CASTLE_ALL_WHITE, "e8h8", NO_MOVE},
        // Without the right, neither form is a legal move.
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "e1h1", NO_MOVE},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "e1g1", NO_MOVE},
        // f1 attacked: only the long castling remains.
        {"r3k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", "e1h1", NO_MOVE},
        {"r3k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", "e1a1", engine_move("e1c1", MOVE_CASTLE)},
        // A rook on e1 going to h1 is an ordinary rook move.
        {"k7/8/8/8/8/8/8/K3R3 w - - 0 1", "e1h1", engine_move("e1h1")},
        {"k7/8/8/8/8/8/8/K3R3 w - - 0 1", "e1a1", NO_MOVE},
    };
    for (const auto& c : cases) {
        // Each case replaces the whole book with its one record, so the result cannot come from an
        // earlier case with the same position.
        open_book({book_record(c.fen, c.record, 1)});
        EXPECT_EQ(probe(c.fen), c.expected) << c.fen << " " << c.record;
    }
}

TEST_F(BookTest, PromotionsInBothEncodings) {
    // Plain from and to squares without flags. The expected moves add the engine's promotion bits,
    // whereas the raw records below add other bits to the same base.
    const Move a8 = engine_move("a7a8");
    const Move b8 = engine_move("a7b8");
    const struct {
        const char* fen;
        BookRecord record;
        Move expected;
    } cases[] = {
        {PROMOTE_WHITE, book_record(PROMOTE_WHITE, "a7a8q", 1), static_cast<Move>(a8 | MOVE_PROMOTE_QUEEN)},
        {PROMOTE_WHITE, book_record(PROMOTE_WHITE, "a7a8n", 1), static_cast<Move>(a8 | MOVE_PROMOTE_KNIGHT)},
        {PROMOTE_WHITE, book_record(PROMOTE_WHITE, "a7a8b", 1), static_cast<Move>(a8 | MOVE_PROMOTE_BISHOP)},
        {PROMOTE_WHITE, book_record(PROMOTE_WHITE, "a7a8r", 1), static_cast<Move>(a8 | MOVE_PROMOTE_ROOK)},
        {PROMOTE_WHITE, book_record(PROMOTE_WHITE, "a7b8n", 1), static_cast<Move>(b8 | MOVE_PROMOTE_KNIGHT)},
        // Without piece bits: the first promotion generated, the queen.
        {PROMOTE_WHITE, book_record(PROMOTE_WHITE, "a7a8", 1), static_cast<Move>(a8 | MOVE_PROMOTE_QUEEN)},
        {PROMOTE_WHITE, book_record(PROMOTE_WHITE, "a7b8", 1), static_cast<Move>(b8 | MOVE_PROMOTE_QUEEN)},
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", book_record("4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1r", 1),
         static_cast<Move>(engine_move("a2a1") | MOVE_PROMOTE_ROOK)},
        // Piece values 5 to 7, bit 15 (the engine's own encoding) and a piece
        // on a move that does not promote never match.
        {PROMOTE_WHITE, book_record_code(PROMOTE_WHITE, a8 | 0x5000, 1), NO_MOVE},
        {PROMOTE_WHITE, book_record_code(PROMOTE_WHITE, a8 | 0x7000, 1), NO_MOVE},
        {PROMOTE_WHITE, book_record_code(PROMOTE_WHITE, a8 | MOVE_PROMOTE_KNIGHT, 1), NO_MOVE},
        {PROMOTE_WHITE, book_record_code(PROMOTE_WHITE, a8 | MOVE_PROMOTE_QUEEN, 1), NO_MOVE},
        {PROMOTE_WHITE, book_record_code(PROMOTE_WHITE, engine_move("e1e2") | 0x4000, 1), NO_MOVE},
        {PROMOTE_WHITE, book_record_code(PROMOTE_WHITE, engine_move("e1e2") | 0x1000, 1), NO_MOVE},
        {CASTLE_ALL_WHITE, book_record_code(CASTLE_ALL_WHITE, engine_move("e1g1", MOVE_CASTLE), 1), NO_MOVE},
    };
    // A record's piece sits in bits 12 to 14, so the value 5 is 5 << 12 = 0x5000. A raw code whose
    // extra bits fit no generated move must be refused, not cut down to its squares: the king move
    // e1e2 is legal, but not with a piece attached.
    for (const auto& c : cases) {
        open_book({c.record});
        EXPECT_EQ(probe(c.fen), c.expected) << c.fen << " record " << std::hex << c.record.move;
    }
}

TEST_F(BookTest, IllegalRecordGivesNoMove) {
    const struct {
        const char* fen;
        const char* record;
    } cases[] = {
        {START_FEN, "e2e5"},                            // no such move
        {START_FEN, "e1e2"},                            // blocked
        {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "e1d2"},    // into check
        {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "e2d3"},  // pinned bishop
        {START_FEN, "a1a1"},                            // move 0: no choice
    };
    for (const auto& c : cases) {
        // The record has weight 1 and the key of the position probed, so it is found and drawn.
        // Only the comparison with the legal moves can turn it down.
        open_book({book_record(c.fen, c.record, 1)});
        EXPECT_EQ(probe(c.fen), NO_MOVE) << c.fen << " " << c.record;
    }
}

TEST_F(BookTest, OptionsCloseAndReopenTheBook) {
    open_book({book_record(START_FEN, "e2e4", 1)});
    ASSERT_TRUE(book_is_open());
    EXPECT_EQ(probe(START_FEN), engine_move("e2e4"));

    option_set("OwnBook", "false");
    // Switching the option off takes effect through book_open(), which then closes the open book
    // instead of opening one; the count drops to 0 with it.
    book_open();
    EXPECT_FALSE(book_is_open());
    EXPECT_EQ(book_record_count(), 0);
    EXPECT_EQ(probe(START_FEN), NO_MOVE);
    book_open();  // another setoption while off
    EXPECT_FALSE(book_is_open());

    option_set("OwnBook", "true");
    // BookFile was not touched in the meantime, so the same file is opened again.
    book_open();
    ASSERT_TRUE(book_is_open());
    EXPECT_EQ(probe(START_FEN), engine_move("e2e4"));

    // A new BookFile takes effect at the next open.
    std::string other = dir_ + "/other.bin";
    book_write(other, {book_record(START_FEN, "d2d4", 1)});
    open_file(other);
    EXPECT_EQ(probe(START_FEN), engine_move("d2d4"));
}

// A missing name is no book without a word (the default book is often
// absent); a name that is no regular file is no book with one "info string",
// however often the option is set to it.
TEST_F(BookTest, MissingOrNonRegularFileIsNoBook) {
    const std::string fifo = dir_ + "/fifo.bin";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string name;
        bool reported;
    } cases[] = {
        {dir_ + "/no-such-book.bin", false},
        {"", false},
        {dir_, true},
        {fifo, true},
        {"/dev/null", true},
        {"/dev/stdin", true},
    };
    for (const auto& c : cases) {
        // A good book is opened first in each round, so the failed open must also drop the
        // previous book. If it stayed open, the probe below would still give e2e4.
        open_book({book_record(START_FEN, "e2e4", 1)});
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        open_file(c.name);
        // The second open of the same name must add no output: the expected text holds a single
        // line for both calls.
        open_file(c.name);
        // Both captures end before the first check, so that the messages of a failing EXPECT are
        // not swallowed by them.
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(book_is_open()) << "'" << c.name << "'";
        EXPECT_EQ(probe(START_FEN), NO_MOVE) << "'" << c.name << "'";
        EXPECT_EQ(out, c.reported ? "info string book_open(): " + c.name + ": not a regular file\n" : "")
            << "'" << c.name << "'";
        EXPECT_EQ(err, "");
    }
}

TEST(BookRandom, StaysInRange) {
    srand(99);
    // A range of 0 is allowed and gives 0, so a caller with a total weight of 0 needs no special
    // case before the draw.
    EXPECT_EQ(my_random(0), 0);
    int seen[7] = {};
    for (int i = 0; i < 2000; i++) {
        EXPECT_EQ(my_random(1), 0);
        int r = my_random(7);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 7);
        seen[r]++;
    }
    // 2000 draws over 7 values are about 286 each, so a value that never appears points to a wrong
    // range and not to bad luck.
    for (int count : seen) EXPECT_GT(count, 0);
}

// A file cut short after it was opened loses its moves; the engine goes on.
TEST_F(BookTest, FileShrinkingAfterOpeningOnlyLosesMoves) {
    const struct {
        int size;
        const char* name;
    } cases[] = {{0, "emptied"}, {10, "record cut short"}, {40, "two and a half records left"}};
    for (const auto& c : cases) {
        open_book({book_record(START_FEN, "e2e4", 1), book_record(AFTER_E4, "e7e5", 1),
                   book_record(AFTER_D4, "d7d5", 1), book_record(AFTER_E4_E5, "g1f3", 1)});
        // The file had 4 * 16 = 64 bytes when it was opened. At 40 bytes two records are whole and
        // the third ends after 8 bytes, so the search can run into reads that come back short or
        // empty.
        std::filesystem::resize_file(path_, c.size);
        for (const char* fen : {START_FEN, AFTER_E4, AFTER_D4, AFTER_E4_E5}) {
            Move move = probe(fen);
            // A lost move is accepted, but bytes of a half-read record must not come out as a move
            // that the position does not allow.
            EXPECT_TRUE(move == NO_MOVE || is_legal(fen, move)) << c.name << " " << fen;
        }
    }
}

// The records of one key are read in blocks and at most a few thousand of
// them are looked at, so that no book makes a probe slow.
TEST_F(BookTest, RecordsOfOneKeyAreReadInBlocksUpToALimit) {
    const struct {
        const char* name;
        int zero_before;  // records of weight 0 before the one with weight
        bool found;
    } cases[] = {
        {"last of a full block", 63, true}, {"first of the second block", 64, true},
        {"deep in the key", 4000, true},    {"last one looked at", 4095, true},
        {"past the limit", 4096, false},
    };
    for (const auto& c : cases) {
        std::vector<BookRecord> records;
        // Records of weight 0 are never drawn, so the outcome depends only on whether the reader
        // gets as far as e2e4, not on chance.
        for (int i = 0; i < c.zero_before; i++) records.push_back(book_record(START_FEN, "g1f3", 0));
        records.push_back(book_record(START_FEN, "e2e4", 1));
        // The next key follows at once: its records are not the start's.
        records.push_back(book_record(AFTER_E4, "e7e5", 5));
        open_book(records);
        // Blocks hold 64 records: with 63 before it, e2e4 is the last of the first block, and with
        // 64 the first of the next. The limit is 4096 records, so 4095 before it still finds the
        // move and 4096 does not.
        EXPECT_EQ(probe(START_FEN), c.found ? engine_move("e2e4") : NO_MOVE) << c.name;
        // The limit counts from the first record of the key probed, so a long run of another key
        // in front does not hide this one.
        EXPECT_EQ(probe(AFTER_E4), engine_move("e7e5")) << c.name;
    }
}

TEST_F(BookTest, FileGrowingAfterOpeningKeepsItsCount) {
    open_book({book_record(START_FEN, "e2e4", 1)});
    // Rewrites the file with a second record while the book stays open. The start position's key
    // sorts first, so its record keeps index 0.
    book_write(path_, {book_record(START_FEN, "e2e4", 1), book_record(AFTER_E4, "e7e5", 1)});
    EXPECT_EQ(book_record_count(), 1);
    EXPECT_EQ(probe(START_FEN), engine_move("e2e4"));
    // The count of 1 taken at opening bounds the search, so the added record stays out of reach
    // until the book is opened again.
    EXPECT_EQ(probe(AFTER_E4), NO_MOVE);
}

}  // namespace
