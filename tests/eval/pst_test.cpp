// Piece-square tables: the check values, the three weights, the black mirror
// and the board's sums.

#include "eval/pst.h"

#include <gtest/gtest.h>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "common/fixtures.h"
#include "eval_helpers.h"

namespace {

// Checks the piece-square values through a table that the evaluation options rewrite in place.
// Option changes feed `pst_table`, which `white_value` reads at the even index `2 * kind`, the odd
// one holding black, with half 0 for the opening and 1 for the endgame. Later tests compare the
// sums a board carries with the table or with a board set up afresh. Options and `position_board`
// outlive a test, so those that change them restore them at the end.
int white_value(int kind, const char* square, int half) {
    return pst_table[2 * kind][square_index[square_of(square)]][half];
}

struct PstCase {
    int kind;
    const char* square;
    int opening, endgame;
};

const PstCase PST_CASES[] = {
    {KIND_PAWN, "e4", 25, 0},     {KIND_PAWN, "a2", -15, 0},      {KIND_PAWN, "d3", 15, 0},
    {KIND_KNIGHT, "e5", 20, 10},  {KIND_KNIGHT, "a8", -135, -40}, {KIND_KNIGHT, "g1", -40, -30},
    {KIND_BISHOP, "c1", -16, -9}, {KIND_BISHOP, "d4", 8, 6},      {KIND_BISHOP, "a1", -18, -18},
    {KIND_ROOK, "d1", 3, 0},      {KIND_ROOK, "a5", -6, 0},       {KIND_QUEEN, "d1", -5, -8},
    {KIND_QUEEN, "d4", 0, 8},     {KIND_KING, "g1", 50, -48},     {KIND_KING, "e1", 10, -24},
    {KIND_KING, "e4", -30, 24},
};

}  // namespace

TEST(Pst, CheckValuesAtDefaultWeights) {
    reset_eval_options();
    for (const PstCase& c : PST_CASES) {
        SCOPED_TRACE(c.square);
        EXPECT_EQ(white_value(c.kind, c.square, 0), c.opening);
        EXPECT_EQ(white_value(c.kind, c.square, 1), c.endgame);
    }
}

TEST(Pst, BlackValuesMirrorWhite) {
    reset_eval_options();
    // Black's entry is the negated white one on the rank-flipped square: `s ^ 56` keeps the file,
    // so index 12 pairs with 52.
    for (int kind = 0; kind < 6; kind++)
        for (int s = 0; s < 64; s++)
            for (int half = 0; half < 2; half++)
                ASSERT_EQ(pst_table[2 * kind + 1][s][half], -pst_table[2 * kind][s ^ 56][half]);
}

TEST(Pst, WeightsScaleTheirTables) {
    set_eval_option("Piece Activity", "0");
    for (int kind = KIND_KNIGHT; kind <= KIND_QUEEN; kind++)
        for (int s = 0; s < 64; s++)
            ASSERT_TRUE(pst_table[2 * kind][s][0] == 0 && pst_table[2 * kind][s][1] == 0);
    // The king is split between two weights: its opening half ignores Piece Activity, while its
    // endgame half drops from -48 to 0.
    EXPECT_EQ(white_value(KIND_KING, "g1", 0), 50);
    EXPECT_EQ(white_value(KIND_KING, "g1", 1), 0);
    EXPECT_EQ(white_value(KIND_PAWN, "e4", 0), 25);
    reset_eval_options();

    set_eval_option("Pawn Structure", "200");
    EXPECT_EQ(white_value(KIND_PAWN, "e4", 0), 50);
    EXPECT_EQ(white_value(KIND_KNIGHT, "e5", 0), 20);
    reset_eval_options();

    set_eval_option("King Safety", "0");
    EXPECT_EQ(white_value(KIND_KING, "g1", 0), 0);
    EXPECT_EQ(white_value(KIND_KING, "g1", 1), -48);
    reset_eval_options();

    // Weight 253: every value truncates toward zero on its own.
    set_eval_option("Pawn Structure", "99");
    // -15 * 253 / 256 is -14.8 and 25 * 253 / 256 is 24.7; flooring would give -15 here, and
    // rounding to nearest would give 25 below.
    EXPECT_EQ(white_value(KIND_PAWN, "a2", 0), -14);
    EXPECT_EQ(white_value(KIND_PAWN, "e4", 0), 24);
    reset_eval_options();
}

TEST(Pst, BoardSums) {
    reset_eval_options();
    Board start = board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(start.pst_opening, 0);
    EXPECT_EQ(start.pst_endgame, 0);
    Board kings = board_of("6k1/8/8/8/8/8/8/6K1 w - - 0 1");
    EXPECT_EQ(kings.pst_opening, 0);
    EXPECT_EQ(kings.pst_endgame, 0);
    Board one = board_of("6k1/8/8/8/4N3/8/8/6K1 w - - 0 1");
    // The kings on g1 and g8 cancel out, so the knight alone makes up the sum.
    EXPECT_EQ(one.pst_opening, white_value(KIND_KNIGHT, "e4", 0));
    EXPECT_EQ(one.pst_endgame, white_value(KIND_KNIGHT, "e4", 1));
}

// A board set up before the tables change, then played on: its sums must
// match a board set up afresh after the change.
TEST(Pst, RebuildRefreshesTheGameBoardSums) {
    reset_eval_options();
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    // Must come before the option change: only sums stored under the old weights can show that the
    // change refreshes them.
    board_from_fen(&position_board, fen);
    set_eval_option("Piece Activity", "37");
    Board fresh = board_of(fen);
    EXPECT_EQ(position_board.pst_opening, fresh.pst_opening);
    EXPECT_EQ(position_board.pst_endgame, fresh.pst_endgame);

    // Moves made on the game board keep the sums consistent with a fresh set-up.
    MoveList list;
    movegen_legal(&position_board, &list);
    for (int i = 0; i < list.size; i++) {
        // Each move starts from its own copy, so `position_board` stays unchanged and no undo is
        // needed.
        Board copy = position_board;
        UndoRecord undo;
        board_make_move(&copy, &undo, list.move[i]);
        // Going through a FEN drops the sums carried by the move and builds them anew from the
        // placement.
        Board again = board_of(fen_of(copy));
        ASSERT_EQ(copy.pst_opening, again.pst_opening);
        ASSERT_EQ(copy.pst_endgame, again.pst_endgame);
    }
    reset_eval_options();
    board_from_fen(&position_board, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}
