// The board record built by the FEN reader, the position keys, and the key
// history kept for the repetition test.

#include "board/board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/keys.h"
#include "board/makemove.h"
#include "board_helpers.h"
#include "common/fixtures.h"

namespace {

using namespace board_test;

// Builds boards from FEN text and compares their fields with literal values, then in many cases
// lets board_fault recompute the record from the squares alone, where an empty text means
// agreement. The history tests play moves before trimming, and the key tests rebuild the expected
// keys by XOR from table entries. The suite setup runs the engine initialisation once, before the
// first test reads a board or a table.
class BoardTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { test_engine_init(); }
};

// Copies exactly size entries and does not look for the terminator, so a caller that cares about
// the closing NO_SQUARE has to check it separately.
std::vector<std::string> list_texts(const int* list, int size) {
    std::vector<std::string> texts;
    for (int i = 0; i < size; i++) texts.push_back(square_text(list[i]));
    return texts;
}

// Besides the contents, the list order is fixed here: the king in slot 0, then descending kind,
// and within a kind from the a-file to the h-file, as in a1, h1 before c1, f1.
TEST_F(BoardTest, StartPositionRecord) {
    Board board = board_of(START_FEN);
    EXPECT_EQ(list_texts(board.piece_list[WHITE], board.piece_list_size[WHITE]),
              (std::vector<std::string>{"e1", "d1", "a1", "h1", "c1", "f1", "b1", "g1"}));
    EXPECT_EQ(list_texts(board.piece_list[BLACK], board.piece_list_size[BLACK]),
              (std::vector<std::string>{"e8", "d8", "a8", "h8", "c8", "f8", "b8", "g8"}));
    EXPECT_EQ(list_texts(board.pawn_list[WHITE], board.pawn_list_size[WHITE]),
              (std::vector<std::string>{"a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2"}));
    EXPECT_EQ(board.piece_list[WHITE][8], NO_SQUARE);
    EXPECT_EQ(board.pawn_list[BLACK][8], NO_SQUARE);
    EXPECT_EQ(board.total_count, 32);
    EXPECT_EQ(board.side_to_move, WHITE);
    EXPECT_EQ(board.castling, 15);
    EXPECT_EQ(board.en_passant, NO_SQUARE);
    EXPECT_EQ(board.halfmove_clock, 0);
    EXPECT_EQ(board.key_history_size, 0);
    EXPECT_EQ(board.recapture_square, NO_SQUARE);
    // Pawns on their starting rank are bit 1 for both colours.
    for (int column = 4; column <= 11; column++) {
        EXPECT_EQ(board.pawn_rows[WHITE][column], 2);
        // Rank 7 is row 10 of the mailbox, but rows count from each side's own end, so it acts as
        // row 5 and 1 << (5 - 4) gives 2, as for White.
        EXPECT_EQ(board.pawn_rows[BLACK][column], 2);
    }
    EXPECT_EQ(board.list_slot[sq("e1")], 0);
    EXPECT_EQ(board.list_slot[sq("g1")], 7);
    EXPECT_EQ(board.list_slot[sq("e4")], -1);
    // Cell 0 lies in the border, since a1 is row 4, column 4; border cells hold -1 just like empty
    // squares.
    EXPECT_EQ(board.list_slot[0], -1);
    // Symmetric position: the piece-square sums cancel out.
    EXPECT_EQ(board.pst_opening, 0);
    EXPECT_EQ(board.pst_endgame, 0);
    EXPECT_EQ(board_fault(board), "");
}

TEST_F(BoardTest, FenFieldsAreRead) {
    struct Case {
        const char* fen;
        int side;
        int castling;
        const char* en_passant;
        int clock;
    };
    // The castling bits are 1 for K, 2 for Q, 4 for k and 8 for q. A right survives only while its
    // king and rook stand at home, so KQkq without the h1 rook leaves 2 | 4 | 8. An en-passant
    // square survives only when the side to move has a pawn beside the one that advanced.
    const Case cases[] = {
        {"8/8/8/8/8/8/8/K6k w - - 0 1", WHITE, 0, nullptr, 0},
        {"8/8/8/8/8/8/8/K6k b - -", BLACK, 0, nullptr, 0},  // clock and move number missing
        {"8/8/8/8/8/8/8/K6k w - - 37 80", WHITE, 0, nullptr, 37},
        {"8/8/8/8/8/8/8/K6k w - - x 80", WHITE, 0, nullptr, 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", WHITE, 0, "d6", 0},
        {"4k3/8/8/3p4/P7/8/8/4K3 w - d6 0 1", WHITE, 0, nullptr, 0},  // no pawn beside d5
        {"4k3/8/8/P2p4/8/8/8/4K3 w - d6 0 1", WHITE, 0, nullptr, 0},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", BLACK, 0, "d3", 0},
        {"4k3/8/8/8/3P4/8/8/4K3 b - d3 0 1", BLACK, 0, nullptr, 0},
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", WHITE, 2 | 4 | 8, nullptr, 0},  // h1 rook missing
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", WHITE, 4 | 8, nullptr, 0},     // king off e1
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", WHITE, 1 | 8, nullptr, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w  - 0 1", WHITE, 0, nullptr, 0},  // empty castling field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board = board_of(c.fen);
        EXPECT_EQ(board.side_to_move, c.side);
        EXPECT_EQ(board.castling, c.castling);
        EXPECT_EQ(board.en_passant, c.en_passant ? sq(c.en_passant) : NO_SQUARE);
        EXPECT_EQ(board.halfmove_clock, c.clock);
        // A FEN names no earlier positions, yet the history gets one entry for each halfmove on
        // the clock: a clock of 37 gives 37 entries.
        EXPECT_EQ(board.key_history_size, c.clock);
        EXPECT_EQ(board_fault(board), "");
    }
}

TEST_F(BoardTest, LongHalfmoveClockSaturatesAndHistoryIsBounded) {
    struct Case {
        const char* clock;
        int expected_clock;
        int history;
    };
    // The two limits are separate: the clock stops at 1000000, while the history stops at 100
    // entries, so 5000 keeps its clock but gets only 100 keys. The last number is too large for a
    // 64-bit integer, which is why the clocks are given as text.
    const Case cases[] = {
        {"99", 99, 99},
        {"100", 100, 100},
        {"5000", 5000, 100},
        {"99999999999999999999999999", 1000000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        Board board = board_of(std::string("8/8/8/8/8/8/8/K6k w - - ") + c.clock + " 1");
        EXPECT_EQ(board.halfmove_clock, c.expected_clock);
        EXPECT_EQ(board.key_history_size, c.history);
        // The filler entries must be zero, as the keys of the positions before the FEN are
        // unknown.
        for (int i = 0; i < board.key_history_size; i++) ASSERT_EQ(board.key_history[i], 0u);
    }
}

TEST_F(BoardTest, TrimHistoryKeepsTheKeysARepetitionCanReach) {
    // Knights shuffle back and forth: no capture or pawn move, so the clock grows.
    Board board = board_of("n3k3/8/8/8/8/8/8/N3K3 w - - 0 1");
    const char* cycle[] = {"a1b3", "a8b6", "b3a1", "b6a8"};
    // Four moves bring both knights home, so the cycle can repeat with every move legal; 300 moves
    // are 75 full rounds.
    for (int i = 0; i < 300; i++) ASSERT_TRUE(play(&board, cycle[i % 4]));
    ASSERT_EQ(board.key_history_size, 300);
    ASSERT_EQ(board.halfmove_clock, 300);
    // The newest 100 keys are copied out first because trimming moves them to the front of the
    // same array.
    std::vector<uint64_t> tail(board.key_history + 200, board.key_history + 300);
    board_trim_history(&board);
    EXPECT_EQ(board.key_history_size, 100);
    EXPECT_EQ(std::vector<uint64_t>(board.key_history, board.key_history + 100), tail);

    // With a short clock only the keys since the last irreversible move stay.
    Board clock_case = board_of("n3k3/8/8/8/8/8/P7/N3K3 w - - 0 1");
    // Eight moves are two full rounds, so the knights are home again and the later knight moves
    // are legal. With the pawn move and two more knight moves the history has 8 + 1 + 2 = 11 keys,
    // but the pawn move reset the clock, which ends at 2.
    for (int i = 0; i < 8; i++) ASSERT_TRUE(play(&clock_case, cycle[i % 4]));
    ASSERT_TRUE(play(&clock_case, "a2a3"));
    ASSERT_TRUE(play(&clock_case, "a8b6"));
    ASSERT_TRUE(play(&clock_case, "a1b3"));
    ASSERT_EQ(clock_case.key_history_size, 11);
    ASSERT_EQ(clock_case.halfmove_clock, 2);
    uint64_t last_two[2] = {clock_case.key_history[9], clock_case.key_history[10]};
    board_trim_history(&clock_case);
    EXPECT_EQ(clock_case.key_history_size, 2);
    EXPECT_EQ(clock_case.key_history[0], last_two[0]);
    EXPECT_EQ(clock_case.key_history[1], last_two[1]);

    // Fewer keys than the clock: all of them stay.
    Board fresh = board_of("n3k3/8/8/8/8/8/8/N3K3 w - - 30 1");
    ASSERT_EQ(fresh.key_history_size, 30);
    ASSERT_TRUE(play(&fresh, "a1b3"));
    board_trim_history(&fresh);
    // The 30 filler entries and the one added by the move make 31, below the limit of 100, so
    // nothing is dropped.
    EXPECT_EQ(fresh.key_history_size, 31);
}

TEST_F(BoardTest, RandomKeysAndStartKey) {
    struct Entry {
        int index;
        uint64_t value;
    };
    // The table holds 12 * 64 = 768 piece entries, then four castling flags from 768, eight
    // en-passant files from 772 and the turn at 780.
    const Entry entries[] = {
        {0, 0x9D39247E33776D41ULL},   {1, 0x2AF7398005AAA5C7ULL},   {64, 0x5355F900C2A82DC7ULL},
        {767, 0xD20D8C88C8FFE65FULL}, {768, 0x31D71DCE64B2C310ULL}, {769, 0xF165B587DF898190ULL},
        {770, 0xA57E6339DD2CF3A0ULL}, {771, 0x1EF6E6DBB1961EC9ULL}, {772, 0x70CC73D90BC26E24ULL},
        {779, 0x67A34DAC4356550BULL}, {780, 0xF8D626AAAF278509ULL},
    };
    for (const Entry& e : entries) EXPECT_EQ(RandomKeys[e.index], e.value) << e.index;

    Board board = board_of(START_FEN);
    // A literal is needed here because board_fault derives its key from the same table, so a wrong
    // table entry would change both sides alike.
    EXPECT_EQ(board.position_key, 0x463B96181691FC9CULL);
    EXPECT_EQ(key_of_castling(15), RandomKeys[768] ^ RandomKeys[769] ^ RandomKeys[770] ^ RandomKeys[771]);
    EXPECT_EQ(key_of_turn(WHITE), RandomKeys[780]);
    EXPECT_EQ(key_of_turn(BLACK), 0u);
    for (int flags = 0; flags < 16; flags++) EXPECT_EQ(castling_key_table[flags], key_of_castling(flags));
    EXPECT_EQ(key_of_en_passant(sq("a3")), RandomKeys[772]);
    // Only the file counts, not the rank: column 11 of the h-file gives 772 + 11 - 4 = 779.
    EXPECT_EQ(key_of_en_passant(sq("h6")), RandomKeys[779]);
    // The black pawn is entry 0 of a1: pieces are keyed by index ^ 1.
    EXPECT_EQ(key_of_piece(INDEX_BLACK_PAWN, sq("a1")), RandomKeys[0]);
    // The white pawn has index 0, so its entry for a1 is 64 * (0 ^ 1) + 0 = 64.
    EXPECT_EQ(key_of_piece(INDEX_WHITE_PAWN, sq("a1")), RandomKeys[64]);
}

TEST_F(BoardTest, KeysOfSmallPositions) {
    Board kings = board_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(kings.pawn_key, 0u);
    EXPECT_EQ(kings.position_key, key_of_piece(INDEX_WHITE_KING, sq("e1")) ^
                                      key_of_piece(INDEX_BLACK_KING, sq("e8")) ^ RandomKeys[780]);
    EXPECT_EQ(kings.material_key, key_of_count(INDEX_WHITE_KING, 0) ^ key_of_count(INDEX_BLACK_KING, 0));

    // Knights on other squares: same material, different position.
    Board a = board_of("4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1");
    Board b = board_of("4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1");
    EXPECT_EQ(a.material_key, b.material_key);
    EXPECT_NE(a.position_key, b.position_key);
    // Each man of a kind adds the entry for its running number. If both knights used the same
    // entry, the XOR would cancel them and two knights would look like none.
    EXPECT_EQ(a.material_key,
              kings.material_key ^ key_of_count(INDEX_WHITE_KNIGHT, 0) ^ key_of_count(INDEX_WHITE_KNIGHT, 1));

    // The side to move changes only the turn entry.
    Board black = board_of("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    // The king entries cancel in the XOR, leaving the turn entry, which is present only with White
    // to move.
    EXPECT_EQ(black.position_key ^ kings.position_key, RandomKeys[780]);

    // Pawn keys see the pawns only.
    Board pawns = board_of("4k3/4p3/8/8/8/8/4P3/R3K3 w Q - 0 1");
    // The rook and the Q right are there to show that neither reaches the pawn key.
    EXPECT_EQ(pawns.pawn_key,
              key_of_piece(INDEX_WHITE_PAWN, sq("e2")) ^ key_of_piece(INDEX_BLACK_PAWN, sq("e7")));
}

TEST_F(BoardTest, TenWhiteBishopsAreOnlyReported) {
    // An impossible but playable position: the engine warns once, in the
    // protocol's words, and goes on.
    testing::internal::CaptureStdout();
    Board board = board_of("4k3/8/8/8/8/8/BBBBB3/BBBBBK2 w - - 0 1");
    // Ends the capture before the checks, so that their failure messages reach the real output.
    // Comparing the whole text also proves that the warning was printed just once.
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(board.count_by_index[INDEX_WHITE_BISHOP], 10);
    EXPECT_EQ(out, "info string illegal position!\n");
    EXPECT_EQ(board_fault(board), "");
}

}  // namespace
