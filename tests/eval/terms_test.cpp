// Piece activity, king safety and passed pawns, each term on its own.

#include <gtest/gtest.h>

#include "board/tables.h"
#include "common/fixtures.h"
#include "eval/eval.h"
#include "eval/king.h"
#include "eval/material.h"
#include "eval/passer.h"
#include "eval/pawn.h"
#include "eval/pieces.h"
#include "eval_helpers.h"

namespace {

struct Halves {
    int opening, endgame;
};

Halves pieces_of(const char* fen) {
    Board board = board_of(fen);
    MaterialEntry material;
    PawnEntry pawns;
    material_compute(&board, &material);
    pawn_compute(&board, &pawns);
    Halves h = {0, 0};
    eval_pieces(&board, &material, &pawns, h.opening, h.endgame);
    return h;
}

Halves passers_of(const char* fen) {
    Board board = board_of(fen);
    PawnEntry pawns;
    pawn_compute(&board, &pawns);
    Halves h = {0, 0};
    eval_passers(&board, &pawns, h.opening, h.endgame);
    return h;
}

struct TermCase {
    const char* fen;
    int opening, endgame;
};

}  // namespace

TEST(Pieces, Terms) {
    reset_eval_options();
    const TermCase cases[] = {
        // Both sides equal.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0},
        // Knight e5 with 8 free targets (+16) and two defending pawns (outpost 10 twice).
        {"4k3/8/8/4N3/3P1P2/8/8/4K3 w - - 0 1", 36, 16},
        // Rook d1 on an open file beside the king file of a king in danger;
        // queen a1 at distance 11 from e8.
        {"4k3/8/8/8/8/8/8/Q2RK3 w - - 0 1", 23, 17},
        // Rook e1 on the king's own file: 20 for the king file.
        {"4k3/8/8/8/8/8/8/Q3R1K1 b - - 0 1", 37, 25},
        // Rook a7: the king on its second rank and no pawn there: no seventh-rank bonus.
        {"8/R3k3/8/8/8/8/8/4K3 b - - 0 1", 18, 26},
        // ... the king on its last rank: +20 / +40.
        {"4k3/R7/8/8/8/8/8/4K3 w - - 0 1", 44, 78},
        // Queen diagonally next to the king: 10 - 2.
        {"8/8/8/3k4/4Q3/8/8/4K3 b - - 0 1", 8, 8},
    };
    for (const TermCase& c : cases) {
        SCOPED_TRACE(c.fen);
        Halves h = pieces_of(c.fen);
        EXPECT_EQ(h.opening, c.opening);
        EXPECT_EQ(h.endgame, c.endgame);
    }
}

TEST(Pieces, WeightTruncatesTheDifference) {
    reset_eval_options();
    set_eval_option("Piece Activity", "0");
    Halves none = pieces_of("4k3/8/8/4N3/3P1P2/8/8/4K3 w - - 0 1");
    EXPECT_EQ(none.opening, 0);
    EXPECT_EQ(none.endgame, 0);
    set_eval_option("Piece Activity", "50");
    Halves half = pieces_of("4k3/R7/8/8/8/8/8/4K3 w - - 0 1");  // 44 / 78 at full weight
    EXPECT_EQ(half.opening, 22);
    EXPECT_EQ(half.endgame, 39);
    Halves negative = pieces_of("8/8/8/3k4/4q3/8/8/4K3 w - - 0 1");  // -(10 - 3) = -7 -> -3.5
    EXPECT_EQ(negative.opening, -3);
    reset_eval_options();
}

TEST(King, Terms) {
    reset_eval_options();
    const TermCase cases[] = {
        // White has no enemy queen: only black's king is examined (its
        // intact shelter costs 11, white's pieces do not reach it).
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 11, 0},
        // Intact shelter: 0 becomes 11.
        {"nq2k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", -11, 0},
        // No own pawn on the king's three files: 36 x 4, on the edge 36 x 3.
        {"nq2k3/8/8/8/8/8/P7/3K4 w - - 0 1", -144, 0},
        {"nq2k3/8/8/8/8/8/P7/7K w - - 0 1", -108, 0},
        // An enemy pawn on our third rank in front of the king: storm 60.
        {"nq2k3/8/8/8/8/6p1/5PPP/6K1 w - - 0 1", -71, 0},
        // The king may still castle short: (108 + 11) / 2.
        {"nq2k3/8/8/8/8/8/5PPP/4K2R w K - 0 1", -59, 0},
        // Queen and knight in range: 128 x 5 x 20 / 256 = 50 on top of the shelter.
        {"4k3/8/8/8/3q1n2/8/5PPP/6K1 w - - 0 1", -61, 0},
    };
    // g3 instead of g2: 2 x 11.
    for (const TermCase& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(king_of(c.fen), c.opening);
    }
    EXPECT_EQ(king_of("nq2k3/8/8/8/8/6P1/5P1P/6K1 w - - 0 1"), -22);
}

TEST(King, VariantAndWeights) {
    reset_eval_options();
    set_eval_option("Vorn King Safety", "true");
    // The castled pattern f2, g3, h2 skips the shelter part.
    EXPECT_EQ(king_of("nq2k3/8/8/8/8/6P1/5P1P/6K1 w - - 0 1"), 0);
    EXPECT_EQ(king_of("nq2k3/8/8/8/8/8/5PPP/6K1 w - - 0 1"), 0);
    // Below the margin (black pieces 1300 < 1700) the variant changes nothing else.
    EXPECT_EQ(king_of("nq2k3/8/8/8/8/8/P7/3K4 w - - 0 1"), -144);
    // Above it the bad shelter is magnified: 144 x (2300 / 17) / 100.
    EXPECT_EQ(king_of("nq2k1rr/8/8/8/8/8/P7/3K4 w - - 0 1"), -(144 * 135 / 100));
    // A margin below 100 must not divide by zero.
    set_eval_option("Vorn King Safety Margin", "50");
    EXPECT_EQ(king_of("nq2k1rr/8/8/8/8/8/P7/3K4 w - - 0 1"), -(144 * 2300 / 100));
    reset_eval_options();

    set_eval_option("King Safety", "0");
    EXPECT_EQ(king_of("nq2k3/8/8/8/8/8/P7/3K4 w - - 0 1"), 0);
    set_eval_option("King Safety", "50");
    EXPECT_EQ(king_of("nq2k3/8/8/8/8/8/5PPP/6K1 w - - 0 1"), -5);  // -11 * 128 / 256 = -5.5
    reset_eval_options();
}

TEST(King, StormAndShelterHelpers) {
    reset_eval_options();
    Board board = board_of("4k3/8/8/6p1/7p/5p2/8/6K1 w - - 0 1");
    EXPECT_EQ(king_storm_value(&board, square_file(square_of("f1")), WHITE), 60);
    EXPECT_EQ(king_storm_value(&board, square_file(square_of("h1")), WHITE), 30);
    EXPECT_EQ(king_storm_value(&board, square_file(square_of("g1")), WHITE), 10);
    EXPECT_EQ(king_storm_value(&board, square_file(square_of("a1")), WHITE), 0);
    MaterialEntry material;
    material_compute(&board, &material);
    EXPECT_EQ(king_shelter_value(&board, &material, WHITE, 0, square_file(square_of("g1"))),
              11 + 60 + 10 + 30);
}

TEST(Passers, Terms) {
    reset_eval_options();
    const TermCase cases[] = {
        // e7 with a free, safe step; black has a piece; kings at 6 and 3 from e8.
        {"8/4P3/8/4K3/8/8/k7/7n w - - 0 1", 70, 305},
        // Pawn ending, a5 against a king on h8 with white to move: unstoppable.
        {"7k/8/8/P7/8/8/8/K7 w - - 0 1", 28, 20 + (77 * 1035 + 128) / 256},
        // Black to move, king d7: inside the square, no escort: free path only.
        {"8/3k4/8/P7/8/8/8/K7 b - - 0 1", 28, 20 + (77 * 215 + 128) / 256},
        // The king in front of its rook pawn is no escort: ordinary base,
        // blocked front square.
        {"7K/7P/8/8/8/8/8/k7 w - - 0 1", 70, 20 + 120 + 5 * 28},
        // On the g-file the same king escorts the pawn.
        {"6K1/6P1/8/8/8/8/8/k7 w - - 0 1", 70, 20 + 920 + 5 * 28},
        // Two passers on one file: only the front one is scored.
        {"4k3/8/4P3/4P3/8/8/8/4K3 w - - 0 1", 10 + (60 * 154 + 128) / 256,
         20 + (154 * (120 + 5 * (4 * 1 - 6)) + 128) / 256},
        // A black passer counts against white: outside the square of the
        // white king, unstoppable.
        {"4k3/8/8/8/8/8/4p3/7K b - - 0 1", -70, -(20 + 920 + 5 * (4 * 3 - 7))},
        // d5 with d6 unattacked: an enemy rook behind it on the file makes the
        // step lose the pawn (ordinary base); its own rook behind, or a man
        // between the pawn and the enemy rook, leaves the step free.
        {"4k3/8/8/3P4/8/8/8/3rK3 w - - 0 1", 28, 20 + (77 * (120 + 5 * (4 * 2 - 5)) + 128) / 256},
        {"4k3/8/8/3P4/8/8/8/3RK3 w - - 0 1", 28, 20 + (77 * (180 + 5 * (4 * 2 - 5)) + 128) / 256},
        {"4k3/8/8/3P4/8/3N4/8/3rK3 w - - 0 1", 28, 20 + (77 * (180 + 5 * (4 * 2 - 5)) + 128) / 256},
    };
    for (const TermCase& c : cases) {
        SCOPED_TRACE(c.fen);
        Halves h = passers_of(c.fen);
        EXPECT_EQ(h.opening, c.opening);
        EXPECT_EQ(h.endgame, c.endgame);
    }
    set_eval_option("Passed Pawns", "50");
    Halves half = passers_of("8/4P3/8/4K3/8/8/k7/7n w - - 0 1");
    EXPECT_EQ(half.opening, 35);
    EXPECT_EQ(half.endgame, 152);
    reset_eval_options();
}

TEST(Passers, PawnMoveMakesPasser) {
    test_engine_init();
    Board blocked = board_of("4k3/3p1p2/8/8/4P3/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(pawn_move_makes_passer(&blocked, move_make(square_of("e4"), square_of("e5"))));
    Board free_path = board_of("4k3/p6p/8/8/4P3/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(pawn_move_makes_passer(&free_path, move_make(square_of("e4"), square_of("e5"))));
    // For black the walk goes down the board.
    Board black = board_of("4k3/8/4p3/8/8/8/3P4/4K3 b - - 0 1");
    EXPECT_FALSE(pawn_move_makes_passer(&black, move_make(square_of("e6"), square_of("e5"))));
    Board black_free = board_of("4k3/8/4p3/8/8/8/P7/4K3 b - - 0 1");
    EXPECT_TRUE(pawn_move_makes_passer(&black_free, move_make(square_of("e6"), square_of("e5"))));
}
