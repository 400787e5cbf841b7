// Fixed start-up tables: square and piece maps, move encoding, piece values,
// distances and castling masks.

#include "board/tables.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"
#include "board/tables.h"
#include "common/fixtures.h"
#include "support/board_text.h"

namespace {

// Checks the fixed lookup tables of the 16 by 16 board against values written out by hand and
// against each other. A square code holds its row in the high four bits and its file in the low
// four; the playing squares have rows and files 4 to 11, and the rest is border. The tables need
// only one engine initialisation for the whole suite, while the castling masks are read from a
// board that a FEN has filled first.
class TablesTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { test_engine_init(); }
};

TEST_F(TablesTest, SquareIndexMapsPlayingSquaresAndRejectsBorder) {
    struct Case {
        Square sq;
        int index;
    };
    // 0x54 is row 5, file 4, so its index is (5 - 4) * 8 + 4 - 4 = 8. 0x43 and 0x4C lie one file
    // outside the board on either side.
    const Case cases[] = {
        {0, -1},    {0x43, -1}, {0x44, 0},  {0x4B, 7},  {0x4C, -1}, {0x54, 8},
        {0xB4, 56}, {0xBB, 63}, {0xBC, -1}, {0xC4, -1}, {0x34, -1}, {255, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(square_index[c.sq], c.index) << "square " << c.sq;

    int playing = 0;
    for (int sq = 0; sq < 256; sq++) {
        if (square_index[sq] < 0) continue;
        playing++;
        // Both maps must be inverse to each other on the playing squares, or a square would change
        // on its way through a move code.
        EXPECT_EQ(square_from_index[square_index[sq]], sq);
        EXPECT_EQ(square_index[sq], (square_row(sq) - 4) * 8 + square_file(sq) - 4);
    }
    EXPECT_EQ(playing, 64);
}

TEST_F(TablesTest, EndRowsAreRanksOneAndEight) {
    int marked = 0;
    for (int sq = 0; sq < 256; sq++) {
        if (!square_on_end_row[sq]) continue;
        marked++;
        EXPECT_GE(square_index[sq], 0) << sq;
        EXPECT_TRUE(square_row(sq) == 4 || square_row(sq) == 11) << sq;
    }
    EXPECT_EQ(marked, 16);
    EXPECT_EQ(square_on_end_row[square_of("a1")], 1);
    EXPECT_EQ(square_on_end_row[square_of("h8")], 1);
    EXPECT_EQ(square_on_end_row[square_of("a2")], 0);
    EXPECT_EQ(square_on_end_row[0x34], 0);  // border below a1
}

TEST_F(TablesTest, ColourTables) {
    // Rows as seen from each side, and the promotion square of each file.
    EXPECT_EQ(square_row(square_of("e2")) ^ row_flip[WHITE], 5);
    // e7 is on row 10, and 10 ^ 15 = 5, the row White sees for e2. The flip thus exchanges rows 4
    // and 11.
    EXPECT_EQ(square_row(square_of("e7")) ^ row_flip[BLACK], 5);
    // The OR builds a whole square because row and file occupy separate bits: the c file is 6, and
    // c8 is 0xB6.
    EXPECT_EQ(promotion_row[WHITE] | square_file(square_of("c7")), square_of("c8"));
    EXPECT_EQ(promotion_row[BLACK] | square_file(square_of("c2")), square_of("c1"));
    EXPECT_EQ(pawn_of_colour[WHITE], WHITE_PAWN);
    EXPECT_EQ(pawn_of_colour[BLACK], BLACK_PAWN);
    EXPECT_EQ(pawn_step[WHITE], 16);
    EXPECT_EQ(pawn_step[BLACK], -16);
}

TEST_F(TablesTest, PieceMapsAndValues) {
    struct Case {
        int code;
        int index;
        int kind;
        int value;
        bool steps;
    };
    // A piece's index is twice its kind plus one for Black: the black rook has kind 3 and index 7.
    // Codes that are neither a piece, EMPTY nor BORDER have the value -1, not 0.
    const Case cases[] = {
        {EMPTY, -1, -1, 0, false},        {BORDER, -1, -1, 0, false},      {3, -1, -1, -1, false},
        {FLAG_KING, -1, -1, -1, false},   {WHITE_PAWN, 0, 0, 100, false},  {BLACK_PAWN, 1, 0, 100, false},
        {WHITE_KNIGHT, 2, 1, 325, true},  {BLACK_KNIGHT, 3, 1, 325, true}, {WHITE_BISHOP, 4, 2, 325, true},
        {BLACK_BISHOP, 5, 2, 325, true},  {WHITE_ROOK, 6, 3, 500, true},   {BLACK_ROOK, 7, 3, 500, true},
        {WHITE_QUEEN, 8, 4, 1000, true},  {BLACK_QUEEN, 9, 4, 1000, true}, {WHITE_KING, 10, 5, 10000, true},
        {BLACK_KING, 11, 5, 10000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(piece_index[c.code], c.index);
        EXPECT_EQ(piece_kind[c.code], c.kind);
        EXPECT_EQ(piece_value[c.code], c.value);
        // Pawns are pieces without a step list, so a valid piece code alone does not promise a
        // pointer that can be followed.
        EXPECT_EQ(piece_steps[c.code] != nullptr, c.steps);
        if (c.index >= 0) {
            EXPECT_EQ(piece_from_index[c.index], c.code);
            EXPECT_EQ(piece_letters[c.index], "PpNnBbRrQqKk"[c.index]);
        }
    }
    int pieces = 0;
    // Runs over all codes, since the cases above would not notice a stray code mapped to a piece.
    for (int code = 0; code < 256; code++) pieces += piece_index[code] >= 0;
    EXPECT_EQ(pieces, 12);
    EXPECT_EQ(piece_steps[WHITE_KNIGHT], knight_steps);
    EXPECT_EQ(piece_steps[BLACK_QUEEN], queen_steps);
    EXPECT_EQ(piece_steps[WHITE_KING], king_steps);
    // A zero step ends each list, after eight steps for the knight and four for the bishop.
    EXPECT_EQ(knight_steps[8], 0);
    EXPECT_EQ(bishop_steps[4], 0);
    EXPECT_EQ(rook_steps[0], -16);
}

TEST_F(TablesTest, MoveEncoding) {
    EXPECT_EQ(move_make(square_of("e1"), square_of("g1")) | MOVE_CASTLE, 0x4106);
    // From index 0 to index 11 gives 0 * 64 + 11. No piece can go from a1 to d2, so this code
    // never collides with a real move.
    EXPECT_EQ(move_make(square_of("a1"), square_of("d2")), NULL_MOVE);

    struct Case {
        const char* from;
        const char* to;
    };
    const Case cases[] = {{"a1", "h8"}, {"h8", "a1"}, {"e2", "e4"}, {"b7", "b8"}, {"h1", "a8"}};
    for (const Case& c : cases) {
        Move m = move_make(square_of(c.from), square_of(c.to));
        EXPECT_EQ(move_from(m), square_of(c.from)) << c.from << c.to;
        EXPECT_EQ(move_to(m), square_of(c.to)) << c.from << c.to;
        EXPECT_FALSE(move_is_special(m));
    }
}

TEST_F(TablesTest, PromotionPieceFollowsKindBitsAndDestinationRank) {
    struct Case {
        const char* from;
        const char* to;
        int bits;
        Piece piece;
    };
    const Case cases[] = {
        {"a7", "a8", MOVE_PROMOTE_QUEEN, WHITE_QUEEN},   {"a2", "a1", MOVE_PROMOTE_QUEEN, BLACK_QUEEN},
        {"g7", "h8", MOVE_PROMOTE_KNIGHT, WHITE_KNIGHT}, {"g2", "h1", MOVE_PROMOTE_KNIGHT, BLACK_KNIGHT},
        {"c7", "c8", MOVE_PROMOTE_BISHOP, WHITE_BISHOP}, {"c2", "c1", MOVE_PROMOTE_ROOK, BLACK_ROOK},
    };
    for (const Case& c : cases) {
        // The bits name only the kind of piece. The colour follows from the destination, rank 8
        // for White and rank 1 for Black.
        Move m = static_cast<Move>(move_make(square_of(c.from), square_of(c.to)) | c.bits);
        EXPECT_TRUE(move_is_promotion(m));
        EXPECT_EQ(move_promote(m), c.piece) << c.from << c.to;
    }
}

TEST_F(TablesTest, SquareDistance) {
    struct Case {
        const char* a;
        const char* b;
        int distance;
    };
    // The distance is the larger of the file and rank differences: e4 to f6 differs by 1 and 2,
    // which gives 2.
    const Case cases[] = {
        {"a1", "h8", 7}, {"h8", "a1", 7}, {"e4", "f6", 2}, {"e4", "e4", 0},
        {"a1", "h1", 7}, {"a8", "h1", 7}, {"d4", "e5", 1}, {"b2", "b7", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(square_distance(square_of(c.a), square_of(c.b)), c.distance) << c.a << c.b;
    // Column differences of +8 never occur between playing squares.
    for (int r = 0; r < 14; r++) EXPECT_EQ(square_distance_table[r * 16 + 15], -1) << r;
}

TEST_F(TablesTest, CastleMaskDropsTheFlagsOfMovedKingsAndRooks) {
    struct Case {
        const char* from;
        const char* to;
        int flags;
    };
    const Case cases[] = {
        {"h1", "h5", 15 & ~CASTLE_WHITE_SHORT},
        {"a1", "a5", 15 & ~CASTLE_WHITE_LONG},
        {"e1", "f1", 15 & ~(CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG)},
        {"e8", "e7", 15 & ~(CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG)},
        {"b7", "a8", 15 & ~CASTLE_BLACK_LONG},
        {"g7", "h8", 15 & ~CASTLE_BLACK_SHORT},
        {"h1", "h8", 15 & ~(CASTLE_WHITE_SHORT | CASTLE_BLACK_SHORT)},
        {"d4", "d5", 15},
    };
    // The masks belong to the position that granted the rights.
    Board board;
    board_from_fen(&board, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const int* mask = board.castle_mask;
    for (const Case& c : cases) {
        // Both ends of the move are masked, so a rook captured at home loses its right as well: h1
        // to h8 clears the short castling of both sides.
        EXPECT_EQ(15 & mask[square_index[square_of(c.from)]] & mask[square_index[square_of(c.to)]], c.flags)
            << c.from << c.to;
    }
    int special = 0;
    for (int index = 0; index < 64; index++) special += mask[index] != 15;
    // Two king squares and four rook squares; every other square must leave all four rights alone.
    EXPECT_EQ(special, 6);
}

}  // namespace
