// Move text in both directions: squares, moves, lines and the null move.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "common/fixtures.h"
#include "shell/position.h"

namespace {

// Checks the conversion of moves to text and back, with squares and whole lines as the smaller and
// larger cases. Writing needs only the move number, but reading also needs position_board, because
// the text does not say whether a move castles or captures en passant. Tests that read moves
// therefore set that global board first, and it keeps the last position afterwards. A text that
// cannot be read gives 0, and a buffer that is too small is left as it was.
void set_position(const char* fen) { position_board = board_of(fen); }

std::string text_of(int move) {
    // Five characters and the terminator are the longest move text, such as "b7b8q". The question
    // marks show up in the comparison if nothing was written.
    char text[6] = "?????";
    EXPECT_TRUE(move_to_string(move, text, sizeof text));
    return text;
}

}  // namespace

TEST(SquareText, ReadsPlayingSquaresAndRejectsEverythingElse) {
    struct Case {
        const char* text;
        Square square;
    };
    // These squares count 16 per rank and 1 per column from a1 = 0x44: e4 is 0x44 + 3 * 16 + 4 =
    // 0x78. Zero lies outside the board and so can stand for a rejected text.
    const Case cases[] = {
        {"a1", 0x44}, {"h1", 0x4B}, {"a8", 0xB4}, {"h8", 0xBB}, {"e4", 0x78}, {"i1", 0}, {"a9", 0},
        {"a0", 0},    {"a", 0},     {"", 0},      {"a1x", 0},   {"A1", 0},    {"1a", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(square_from_string(c.text), c.square) << '"' << c.text << '"';
}

TEST(MoveText, WritesMoves) {
    test_engine_init();
    struct Case {
        int move;
        const char* text;
    };
    // Moves use squares 0 to 63, unlike the board's own numbering: the origin is shifted left by 6
    // and the target is added. For e2e4 that is square 12 (8 * 1 + 4) and square 28 (8 * 3 + 4).
    const Case cases[] = {
        {NULL_MOVE, "null"},
        {NO_MOVE, "a1a1"},
        {(12 << 6) | 28, "e2e4"},
        {MOVE_CASTLE | (4 << 6) | 6, "e1g1"},  // castling needs no mark
        {MOVE_CASTLE | (60 << 6) | 58, "e8c8"},
        {MOVE_EN_PASSANT | (36 << 6) | 43, "e5d6"},  // en passant neither
        {MOVE_PROMOTE_QUEEN | (49 << 6) | 57, "b7b8q"},
        {MOVE_PROMOTE_KNIGHT | (49 << 6) | 57, "b7b8n"},
        {MOVE_PROMOTE_BISHOP | (8 << 6) | 1, "a2b1b"},  // a black promotion is lower case too
        {MOVE_PROMOTE_ROOK | (15 << 6) | 7, "h2h1r"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(c.move), c.text) << "move " << c.move;
}

TEST(MoveText, RefusesABufferBelowSixBytes) {
    test_engine_init();
    // Seven letters and the terminator fill the array, so a write by a refused call would show in
    // the comparison below.
    char text[8] = "untouch";
    EXPECT_FALSE(move_to_string(MOVE_PROMOTE_QUEEN | (49 << 6) | 57, text, 5));
    EXPECT_FALSE(move_to_string(NULL_MOVE, text, 0));
    EXPECT_STREQ(text, "untouch");
    EXPECT_TRUE(move_to_string(MOVE_PROMOTE_QUEEN | (49 << 6) | 57, text, 6));
    EXPECT_STREQ(text, "b7b8q");
}

TEST(MoveText, ReadsMovesAgainstTheGameBoard) {
    test_engine_init();
    struct Case {
        const char* fen;
        const char* text;
        int move;
    };
    const char* castling_fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* promotion_fen = "4k3/P7/8/8/8/8/8/4K3 w - - 0 1";
    const char* en_passant_fen = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
    // The reader adds flags from the board: e1g1 becomes castling because a king moves two columns
    // (4 to 6), while e1f1 moves one. The rows that give a move without flags matter as much,
    // since they catch a flag set too freely.
    const Case cases[] = {
        {START_FEN, "e2e4", (12 << 6) | 28},
        {START_FEN, "g1f3", (6 << 6) | 21},
        {castling_fen, "e1g1", MOVE_CASTLE | (4 << 6) | 6},
        {castling_fen, "e1c1", MOVE_CASTLE | (4 << 6) | 2},
        {castling_fen, "e1f1", (4 << 6) | 5},  // one column: no castling bits
        {castling_fen, "a1c1", (0 << 6) | 2},  // a rook's two-column move is plain
        {promotion_fen, "a7a8q", MOVE_PROMOTE_QUEEN | (48 << 6) | 56},
        {promotion_fen, "a7a8r", MOVE_PROMOTE_ROOK | (48 << 6) | 56},
        {promotion_fen, "a7a8b", MOVE_PROMOTE_BISHOP | (48 << 6) | 56},
        {promotion_fen, "a7a8n", MOVE_PROMOTE_KNIGHT | (48 << 6) | 56},
        {promotion_fen, "a7a8", (48 << 6) | 56},  // no letter, no legality test
        {en_passant_fen, "e5d6", MOVE_EN_PASSANT | (36 << 6) | 43},
        {en_passant_fen, "e1d2", (4 << 6) | 11},
        // Malformed texts.
        {START_FEN, "a7a8Q", 0},
        {START_FEN, "a7a8x", 0},
        {START_FEN, "e2e9", 0},
        {START_FEN, "i2e4", 0},
        {START_FEN, "e2e", 0},
        {START_FEN, "e2", 0},
        {START_FEN, "", 0},
        {START_FEN, "null", 0},
        {START_FEN, "e2e4qq", 0},
    };
    for (const Case& c : cases) {
        // Must come before move_from_string, which looks up the moving piece on this board.
        set_position(c.fen);
        EXPECT_EQ(move_from_string(c.text), c.move) << '"' << c.text << "\" in " << c.fen;
    }
}

TEST(MoveText, RoundTripsEveryLegalMove) {
    test_engine_init();
    const char* fens[] = {
        START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/1P6/8/8/3pP3/8/6p1/R3K2R b KQkq e3 0 1",
    };
    for (const char* fen : fens) {
        set_position(fen);
        MoveList list;
        movegen_legal(&position_board, &list);
        // An empty move list would let the loop below pass without testing a move.
        ASSERT_GT(list.size, 0) << fen;
        for (int i = 0; i < list.size; i++) {
            std::string text = text_of(list.move[i]);
            // Compares the whole number, so castling, en-passant and promotion bits lost in the
            // text must be rebuilt exactly.
            EXPECT_EQ(move_from_string(text.c_str()), list.move[i]) << text << " in " << fen;
        }
    }
}

TEST(LineText, JoinsMovesWithSingleBlanks) {
    test_engine_init();
    char text[LINE_TEXT_SIZE];
    const Move empty[] = {NO_MOVE};
    line_to_string(empty, text, sizeof text);
    EXPECT_STREQ(text, "");

    // NULL_MOVE in the middle is written as "null" and does not end the line; only NO_MOVE does.
    const Move line[] = {(12 << 6) | 28, NULL_MOVE, MOVE_PROMOTE_QUEEN | (49 << 6) | 57, NO_MOVE};
    line_to_string(line, text, sizeof text);
    EXPECT_STREQ(text, "e2e4 null b7b8q");
}

TEST(LineText, StopsBeforeAMoveThatDoesNotFit) {
    test_engine_init();
    // 200 promotions of six characters each with their blank: far more than
    // 512 bytes hold.
    std::vector<Move> line(200, static_cast<Move>(MOVE_PROMOTE_QUEEN | (49 << 6) | 57));
    line.push_back(NO_MOVE);
    // The 16 extra bytes lie behind the size passed to line_to_string and serve as a guard zone.
    char text[LINE_TEXT_SIZE + 16];
    std::fill(text, text + sizeof text, '#');
    line_to_string(line.data(), text, LINE_TEXT_SIZE);
    std::string written = text;
    EXPECT_LT(written.size(), static_cast<size_t>(LINE_TEXT_SIZE));
    // n moves of five letters with blanks between them take 6n - 1 characters, which leaves 5
    // modulo 6. In 512 bytes, 85 moves take 509 characters; an 86th would need 515.
    EXPECT_EQ(written.size() % 6, 5u) << "ends with a whole move";
    EXPECT_EQ(written.substr(written.size() - 5), "b7b8q");
    for (size_t i = LINE_TEXT_SIZE; i < sizeof text; i++) EXPECT_EQ(text[i], '#') << "byte " << i;
}

TEST(MoveValue, IsOkBetweenOneAnd65535ExceptNull) {
    struct Case {
        int move;
        bool ok;
    };
    // 65535 is the largest 16-bit value, so both neighbours of the range, 0 and 65536, are
    // refused. Inside it 11 is the exception, tested with 10 and 12 on either side; read as
    // squares it would be a1d2.
    const Case cases[] = {{0, false}, {1, true},     {10, true},     {11, false},
                          {12, true}, {65535, true}, {65536, false}, {-1, false}};
    for (const Case& c : cases) EXPECT_EQ(move_is_ok(c.move), c.ok) << c.move;
}
