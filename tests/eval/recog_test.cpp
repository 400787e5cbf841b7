// Draw recognisers, endgame scaling rules and patterns.

#include "eval/recog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/movegen.h"
#include "common/fixtures.h"
#include "eval/eval.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval_helpers.h"

namespace {

// The scale factors after the endgame rules.
void rules_of(const char* fen, int scale[2]) {
    Board board = board_of(fen);
    MaterialEntry material;
    PawnEntry pawns;
    material_compute(&board, &material);
    pawn_compute(&board, &pawns);
    scale[WHITE] = material.scale[WHITE];
    scale[BLACK] = material.scale[BLACK];
    eval_endgame_rules(&board, &material, &pawns, scale);
}

struct DrawCase {
    const char* fen;
    bool draw;
};

}  // namespace

TEST(Recog, RecogDraw) {
    const DrawCase cases[] = {
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", true},
        {"2b1k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        // Five men: never, whatever they are.
        {"4k3/8/8/8/8/8/8/NNNNK3 w - - 0 1", false},
        // Bishops on c1 and f8, both dark: drawn; on c1 and e8: not.
        {"5b2/8/8/4k3/8/8/8/2B1K3 w - - 0 1", true},
        {"4b3/8/8/4k3/8/8/8/2B1K3 w - - 0 1", false},
        // Defender in front of a pawn on rank 6.
        {"8/3k4/3P4/4K3/8/8/8/8 w - - 0 1", true},
        // Rook pawn, king boxed on the a-file.
        {"8/2k5/K7/P7/8/8/8/8 w - - 0 1", true},
        // A won king and pawn ending.
        {"8/8/8/8/8/2k5/4PK2/8 w - - 0 1", false},
        // Black pawn side, normalised: the defender in front on rank 6 (black's 3).
        {"8/8/8/8/4k3/3p4/3K4/8 b - - 0 1", true},
        // The wrong bishop: h5 with a light bishop (h8 is dark), king g8.
        {"6k1/8/8/7P/8/8/4B3/4K3 w - - 0 1", true},
        {"6k1/8/8/7P/8/8/8/2B1K3 w - - 0 1", false},
        // Rooks or queens are never recognised.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board = board_of(c.fen);
        EXPECT_EQ(recog_draw(&board), c.draw);
    }
}

TEST(Recog, KpkSteps) {
    test_engine_init();
    auto kpk = [](const char* w, const char* p, const char* b, bool pawn_to_move) {
        int list[4] = {square_of(w), square_of(p), square_of(b), NO_SQUARE};
        return draw_kpk(list, pawn_to_move);
    };
    // Pawn on rank 7, defender in front: the pawn side to move with its king
    // diagonally behind stalemates (true); with the defender to move it must leave.
    EXPECT_TRUE(kpk("c6", "d7", "d8", true));
    EXPECT_FALSE(kpk("c6", "d7", "d8", false));
    EXPECT_TRUE(kpk("e5", "d7", "d8", false));
    // Defender two squares in front.
    EXPECT_TRUE(kpk("a1", "d5", "d7", true));
    EXPECT_TRUE(kpk("d5", "d6", "d8", false));
    EXPECT_FALSE(kpk("e6", "d6", "d8", true));
    // King beside the pawn, defender two in front of the king, pawn side to move.
    EXPECT_TRUE(kpk("e4", "d4", "e6", true));
    EXPECT_FALSE(kpk("e4", "d4", "e6", false));
    // King in front: only up to rank 4.
    EXPECT_TRUE(kpk("d5", "d4", "d7", true));
    EXPECT_FALSE(kpk("d6", "d5", "d8", true));
    // Rook pawn: the corner, or the boxed king (a pawn on rank 2 counts as 3).
    EXPECT_TRUE(kpk("h1", "a4", "b7", true));
    EXPECT_TRUE(kpk("a3", "a2", "c4", true));
    EXPECT_FALSE(kpk("a3", "a2", "c3", true));
}

TEST(Recog, NormalisedTests) {
    test_engine_init();
    auto list_of = [](std::initializer_list<const char*> names, int* list) {
        int n = 0;
        for (const char* name : names) list[n++] = square_of(name);
        list[n] = NO_SQUARE;
    };
    int l[8];
    // Queen against pawn: b-, d-, e- and g-file pawns on the seventh never draw.
    for (const char* p : {"b7", "d7", "e7", "g7"}) {
        list_of({"a8", p, "h1", "h2"}, l);
        EXPECT_FALSE(draw_kqkp(l, true)) << p;
        EXPECT_FALSE(draw_kqkp(l, false)) << p;
    }
    list_of({"b7", "a7", "h1", "h2"}, l);  // distance 7 from a8 > 4
    EXPECT_TRUE(draw_kqkp(l, true));
    list_of({"b7", "a7", "e4", "h2"}, l);  // distance 4: not more than 4
    EXPECT_FALSE(draw_kqkp(l, true));
    EXPECT_TRUE(draw_kqkp(l, false));  // d = 3 with the pawn side to move
    list_of({"c8", "c7", "h1", "h2"}, l);
    EXPECT_TRUE(draw_kqkp(l, true));
    list_of({"a8", "c7", "h1", "c8"}, l);  // queen on c8 with PK on a8: lost
    EXPECT_FALSE(draw_kqkp(l, false));

    // Rook against pawn: king next to its pawn, far defender.
    list_of({"b6", "c6", "h2", "h1"}, l);  // x = 2 + 2 - 1 = 3 < 6
    EXPECT_TRUE(draw_krkp(l, true));
    list_of({"c3", "c4", "h8", "h1"}, l);  // x = 4 + 5 - 1 = 8: the king is too far
    EXPECT_FALSE(draw_krkp(l, true));
    list_of({"c3", "c4", "c6", "h1"}, l);
    EXPECT_FALSE(draw_krkp(l, true));
    list_of({"c1", "c4", "h8", "h1"}, l);  // king three away
    EXPECT_FALSE(draw_krkp(l, false));

    // Bishop against pawn: on the path, or reaching it unless its king is between.
    list_of({"h1", "b4", "h8", "d6"}, l);
    EXPECT_TRUE(draw_kbkp(l));
    list_of({"h1", "b4", "c7", "d8"}, l);  // d8-b6 diagonal passes c7: blocked
    EXPECT_FALSE(draw_kbkp(l));
    list_of({"h1", "b4", "h8", "h6"}, l);  // h6 reaches b6? no: h6-c1 and h6-f8 only
    EXPECT_FALSE(draw_kbkp(l));

    // Knight against pawn; with a rook pawn the corner does not count.
    list_of({"h1", "b4", "h8", "a6"}, l);  // attacks b8
    EXPECT_TRUE(draw_knkp(l));
    list_of({"h1", "a4", "h8", "b6"}, l);  // attacks a8 only (and c8, d7, d5, c4, a4)
    EXPECT_FALSE(draw_knkp(l));

    // Knight and pawn against king.
    list_of({"h1", "h2", "a7", "b8"}, l);
    EXPECT_TRUE(draw_knpk(l));
    list_of({"h1", "h2", "a6", "b8"}, l);
    EXPECT_FALSE(draw_knpk(l));

    // Rook and pawn against rook: PK, R, P, OK, OR.
    list_of({"b5", "a1", "b6", "b8", "f8"}, l);
    EXPECT_TRUE(draw_krpkr(l));
    list_of({"c5", "h1", "c6", "c8", "a8"}, l);
    EXPECT_FALSE(draw_krpkr(l));
    list_of({"c5", "h1", "c4", "c7", "a1"}, l);
    EXPECT_TRUE(draw_krpkr(l));
    list_of({"a5", "a8", "a7", "g7", "a2"}, l);  // far king, rook low
    EXPECT_TRUE(draw_krpkr(l));
    list_of({"b6", "a8", "a7", "g7", "a2"}, l);
    EXPECT_FALSE(draw_krpkr(l));

    // Bishop and pawn against bishop: same colours never; opposite ones on the path.
    list_of({"h1", "c1", "b4", "h8", "e3"}, l);  // both dark
    EXPECT_FALSE(draw_kbpkb(l));
    list_of({"h1", "d1", "b4", "h8", "c5"}, l);  // c5 guards b6
    EXPECT_TRUE(draw_kbpkb(l));
    list_of({"h1", "d1", "b4", "c7", "d8"}, l);  // d8-b6 blocked by its own king
    EXPECT_FALSE(draw_kbpkb(l));
    list_of({"h1", "d1", "b4", "h8", "d8"}, l);
    EXPECT_TRUE(draw_kbpkb(l));
}

TEST(Recog, EndgameRules) {
    reset_eval_options();
    int scale[2];
    // Pawns on the a-file with the wrong bishop and the king in the corner.
    rules_of("1k6/8/8/P7/P7/8/8/2B1K3 w - - 0 1", scale);
    EXPECT_EQ(scale[WHITE], 0);
    // The right bishop keeps its chances.
    rules_of("1k6/8/8/P7/P7/8/8/3BK3 w - - 0 1", scale);
    EXPECT_EQ(scale[WHITE], 16);
    // A black pawn on the b-file ahead of the rearmost pawn clears the front.
    rules_of("1k6/8/1p6/P7/P7/8/8/2B1K3 w - - 0 1", scale);
    EXPECT_EQ(scale[WHITE], 16);
    // Pawns and one bishop, the enemy king in front on the pawn's file on the
    // other colour than the bishop: 1.
    rules_of("3k4/8/8/3P4/8/8/8/3BKn2 w - - 0 1", scale);
    EXPECT_EQ(scale[WHITE], 1);
    // ... a bishop of the king's square colour keeps the material factor.
    rules_of("3k4/8/8/3P4/8/8/8/2B1Kn2 w - - 0 1", scale);
    EXPECT_EQ(scale[WHITE], 4);
    // Knight and pawn, the enemy king in front, the pawn on rank 6 or lower.
    rules_of("3k4/8/3P4/8/8/8/8/2N1Kb2 w - - 0 1", scale);
    EXPECT_EQ(scale[WHITE], 1);
    rules_of("8/3P3k/8/8/8/8/8/2N1Kb2 w - - 0 1", scale);
    EXPECT_EQ(scale[WHITE], 4);

    // Rook and pawn against rook, defender on the promotion square, its rook
    // to the right: both factors 1.
    rules_of("1k3r2/8/1P6/1K6/8/8/8/R7 w - - 0 1", scale);
    EXPECT_EQ(scale[WHITE], 1);
    EXPECT_EQ(scale[BLACK], 1);
    // Normalised from black with a pawn on the g-file: the same rule.
    rules_of("r7/8/8/6k1/6p1/8/2R5/6K1 b - - 0 1", scale);
    EXPECT_EQ(scale[WHITE], 1);
    EXPECT_EQ(scale[BLACK], 1);
    rules_of("5r2/8/1P6/1K6/8/8/3k4/R7 w - - 0 1", scale);
    EXPECT_EQ(scale[WHITE], 16);
    // Queen against a pawn on a7 with the king beside it and the queen side far.
    rules_of("8/PK6/8/8/8/8/8/6qk b - - 0 1", scale);
    EXPECT_EQ(scale[WHITE], 1);
    EXPECT_EQ(scale[BLACK], 1);
}

TEST(Recog, Patterns) {
    test_engine_init();
    const struct {
        const char* fen;
        int opening, endgame;
    } cases[] = {
        {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", -100, -100},
        {"1B2k3/2p5/8/8/8/8/8/4K3 w - - 0 1", -100, -100},
        {"4k3/8/8/8/8/1P6/b7/4K3 w - - 0 1", 100, 100},
        {"4k3/8/B7/1p6/8/8/8/4K3 w - - 0 1", -50, -50},
        {"4k3/8/8/8/6P1/7b/8/4K3 w - - 0 1", 50, 50},
        // Start position: nothing.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0},
        // The c1 bishop behind d2 with d3 taken, and the king shutting in the h1 rook.
        {"4k3/8/8/8/8/3N4/3P4/2B2K1R w - - 0 1", -100, 0},
        // Black's mirror images.
        {"2b2k1r/3p4/3n4/8/8/8/8/4K3 w - - 0 1", 100, 0},
        // The king shutting in a rook on either wing, by every king square and rook square.
        {"4k3/8/8/8/8/8/R7/1K6 w - - 0 1", -50, 0},
        {"4k3/8/8/8/8/8/8/R1K5 w - - 0 1", -50, 0},
        {"4k1r1/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0},
        {"5kr1/8/8/8/8/8/8/4K3 w - - 0 1", 50, 0},
        {"1r4k1/7r/8/8/8/8/8/4K3 w - - 0 1", 50, 0},
        {"1k6/r7/8/8/8/8/8/4K3 w - - 0 1", 50, 0},
        // A king in the other side's corner shuts nothing in.
        {"4K3/8/8/8/8/8/8/rk6 w - - 0 1", 0, 0},
        {"R2K3k/8/8/8/8/8/8/8 w - - 0 1", 0, 0},
        // Each line once: both alternatives present still count 100.
        {"1B2k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", -100, -100},
        // The king's wing, and every edge square of black's bishops.
        {"4k3/7B/6p1/8/8/8/8/4K3 w - - 0 1", -100, -100},
        {"4k1B1/5p2/8/8/8/8/8/4K3 w - - 0 1", -100, -100},
        {"4k3/8/7B/6p1/8/8/8/4K3 w - - 0 1", -50, -50},
        {"4k3/8/8/8/8/8/2P5/1b2K3 w - - 0 1", 100, 100},
        {"4k3/8/8/8/8/6P1/7b/4K3 w - - 0 1", 100, 100},
        {"4k3/8/8/8/8/8/5P2/4K1b1 w - - 0 1", 100, 100},
        {"4k3/8/8/8/1P6/b7/8/4K3 w - - 0 1", 50, 50},
        // The f1 and f8 bishops blocked, the square ahead taken by either side.
        {"4k3/8/8/8/8/4p3/4P3/4KB2 w - - 0 1", -50, 0},
        {"4kb2/4p3/4P3/8/8/8/8/4K3 w - - 0 1", 50, 0},
        // Other men on those squares, or a bishop without the pawn, count nothing.
        {"4k3/R7/1p6/8/8/8/8/4K3 w - - 0 1", 0, 0},
        {"4k3/8/8/8/8/3N4/3P4/2Q1K3 w - - 0 1", 0, 0},
        {"4k3/8/8/8/8/8/3P4/2B1K3 w - - 0 1", 0, 0},
        {"4k3/8/8/8/8/3N4/8/2B1K3 w - - 0 1", 0, 0},
        {"4k3/7B/8/6p1/8/8/8/4K3 w - - 0 1", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board = board_of(c.fen);
        int opening = 0, endgame = 0;
        eval_patterns(&board, opening, endgame);
        EXPECT_EQ(opening, c.opening);
        EXPECT_EQ(endgame, c.endgame);
    }
}

namespace {

// The lone-king rule's score (white's point of view), or nothing when it
// does not apply.
bool lone_king_of(const std::string& fen, int* score) {
    Board board = board_of(fen);
    MaterialEntry material;
    material_compute(&board, &material);
    return eval_lone_king(&board, &material, score);
}

int lone_king_score(const std::string& fen) {
    int score = 0x7fffffff;
    EXPECT_TRUE(lone_king_of(fen, &score)) << fen;
    return score;
}

}  // namespace

// The rule applies to a bare king against pieces that force mate, pawns or
// not, and to nothing else.
TEST(Recog, LoneKingRuleAppliesToMatingMaterialOnly) {
    test_engine_init();
    struct Case {
        const char* fen;
        bool applies;
    };
    const Case cases[] = {
        {"8/8/8/4k3/8/8/8/3QK3 w - - 0 1", true},
        {"8/8/8/4k3/8/8/8/R3K3 b - - 0 1", true},
        {"8/8/8/4k3/8/8/8/1BN1K3 w - - 0 1", true},
        {"8/8/8/4k3/8/8/8/2BBK3 w - - 0 1", true},  // c1 dark, d1 light
        {"8/8/8/4k3/8/8/P7/R3K3 w - - 0 1", true},
        {"3rk3/8/8/8/8/8/8/4K3 w - - 0 1", true},  // black the stronger side
        // Bishops of one colour, knights, a lone minor: no forced mate.
        {"8/8/8/4k3/8/B7/8/2B1K3 w - - 0 1", false},
        {"8/8/8/4k3/8/8/8/1NN1K3 w - - 0 1", false},
        {"8/8/8/4k3/8/8/8/2B1K3 w - - 0 1", false},
        {"8/8/8/4k3/8/8/P7/4K3 w - - 0 1", false},
        // The other king is not bare: a pawn or a piece beside it.
        {"8/8/8/4k3/7p/8/8/3QK3 w - - 0 1", false},
        {"8/8/8/4k3/7n/8/8/3QK3 w - - 0 1", false},
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", false},
    };
    for (const Case& c : cases) {
        int score = 0;
        EXPECT_EQ(lone_king_of(c.fen, &score), c.applies) << c.fen;
    }
}

// A position and its colour-flipped mirror get opposite scores, whoever moves.
TEST(Recog, LoneKingRuleIsSymmetricByColour) {
    test_engine_init();
    const char* fens[] = {
        "8/8/8/4k3/8/8/8/3QK3 w - - 0 1",   "8/1k6/8/8/8/8/8/R3K3 b - - 0 1",
        "8/8/8/8/2k5/8/8/KBN5 w - - 0 1",   "7k/8/8/8/8/8/8/KBN5 b - - 0 1",
        "k7/8/1K6/8/8/8/8/2BB4 w - - 0 1",  "8/8/8/3k4/8/8/PP6/R3K3 w - - 0 1",
        "6k1/8/5K2/8/8/8/8/5B1N b - - 0 1",
    };
    for (const char* fen : fens) {
        std::string mirrored = mirror_fen(fen);
        EXPECT_EQ(lone_king_score(mirrored), -lone_king_score(fen)) << fen << " / " << mirrored;
    }
}

namespace {

// A FEN with these men ("Kh5", "kd8", ...) on an empty board, side to move 'w' or 'b'.
std::string fen_of_men(const std::vector<std::string>& men, char side) {
    char grid[8][8];
    memset(grid, 0, sizeof grid);
    for (const std::string& man : men) grid[man[2] - '1'][man[1] - 'a'] = man[0];
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            if (grid[rank][file] == 0) {
                empty++;
                continue;
            }
            if (empty > 0) fen += std::to_string(empty);
            empty = 0;
            fen += grid[rank][file];
        }
        if (empty > 0) fen += std::to_string(empty);
        if (rank > 0) fen += '/';
    }
    return fen + " " + side + " - - 0 1";
}

// The same with White to move.
std::string fen_with(std::initializer_list<const char*> men) {
    return fen_of_men(std::vector<std::string>(men.begin(), men.end()), 'w');
}

}  // namespace

// With a bishop and a knight the lone king is worst off in a corner of the
// bishop's colour: walking the edge from the other corner towards it, its
// score for White rises at every step, and for the other bishop it falls.
TEST(Recog, LoneKingRuleDrivesToTheBishopsCorner) {
    test_engine_init();
    // White: king h5, knight h6, a dark bishop on g3 (its corners a1 and h8)
    // or a light one on h3 (a8 and h1).
    auto score = [](const char* bishop, const char* lone) {
        std::string lone_man = std::string("k") + lone;
        return lone_king_score(fen_with({"Kh5", "Nh6", bishop, lone_man.c_str()}));
    };
    const char* edge[] = {"a8", "a7", "a6", "a5", "a4", "a3", "a2", "a1"};
    for (int i = 0; i + 1 < 8; i++) {
        SCOPED_TRACE(edge[i + 1]);
        EXPECT_GT(score("Bg3", edge[i + 1]), score("Bg3", edge[i]));
        EXPECT_LT(score("Bh3", edge[i + 1]), score("Bh3", edge[i]));
    }
    // The right corner is worse for the lone king than the centre or the
    // other corners.
    EXPECT_GT(score("Bg3", "a1"), score("Bg3", "d4"));
    EXPECT_GT(score("Bh3", "a8"), score("Bh3", "e5"));
    EXPECT_GT(score("Bg3", "a1"), score("Bg3", "h1"));
    EXPECT_GT(score("Bh3", "h1"), score("Bh3", "h8"));
}

// With a bishop and a knight, on the same square the lone king is worse off
// with fewer squares to step to and with the knight nearer.
TEST(Recog, LoneKingRuleCountsTheSquaresTakenAndTheKnight) {
    test_engine_init();
    struct Case {
        const char* better;  // for White
        const char* worse;
    };
    const Case cases[] = {
        // The knight on c3 takes a2 and b1 and stands next to the lone king.
        {"8/8/8/8/8/2N5/8/k1K2B2 w - - 0 1", "8/8/7N/8/8/8/8/k1K2B2 w - - 0 1"},
        // The bishop on d4 takes a7; from h2 its diagonal ends at the king.
        {"k7/2K5/8/8/3B4/8/8/4N3 w - - 0 1", "k7/2K5/8/8/8/8/7B/4N3 w - - 0 1"},
    };
    for (const Case& c : cases) {
        EXPECT_GT(lone_king_score(c.better), lone_king_score(c.worse)) << c.better << " / " << c.worse;
        EXPECT_LT(lone_king_score(mirror_fen(c.better)), lone_king_score(mirror_fen(c.worse))) << c.better;
    }
}

// Without a bishop and a knight any corner will do: the edge counts, the
// corner most, and so does the kings' distance; a stalemate of the lone king
// to move is a draw, with the same men and the stronger side to move it is not.
TEST(Recog, LoneKingRuleDrivesToTheEdgeAndScoresStalemate) {
    test_engine_init();
    for (const char* pieces : {"Qc2", "Rc2", "Bc2"}) {
        SCOPED_TRACE(pieces);
        const char* second = pieces[0] == 'B' ? "Bd2" : "Pa2";  // c2 light, d2 dark
        auto score = [&](const char* king, const char* lone) {
            return lone_king_score(fen_with({king, pieces, second, lone}));
        };
        EXPECT_GT(score("Kf3", "ke8"), score("Kf3", "ke5"));
        EXPECT_GT(score("Kf3", "kh8"), score("Kf3", "kh5"));
        EXPECT_GT(score("Kf3", "kh8"), score("Kb3", "kh8"));
    }
    const char* stalemate = "k7/2Q5/1K6/8/8/8/8/8 b - - 0 1";
    EXPECT_EQ(lone_king_score(stalemate), 0);
    EXPECT_GT(lone_king_score("k7/2Q5/1K6/8/8/8/8/8 w - - 0 1"), SCORE_KNOWN_WIN);
    // In check the lone king is not stalemated, even without a move.
    EXPECT_GT(lone_king_score("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1"), SCORE_KNOWN_WIN);
    EXPECT_EQ(lone_king_score(mirror_fen(stalemate)), 0);
    EXPECT_LT(lone_king_score(mirror_fen("k7/2Q5/1K6/8/8/8/8/8 w - - 0 1")), -SCORE_KNOWN_WIN);
}

// The evaluation takes the rule's score, side to move's point of view, and
// with the classic settings it evaluates as it always did.
TEST(Recog, LoneKingRuleIsOffWithTheClassicSettings) {
    const char* fen = "8/8/8/8/2k5/8/8/KBN5 b - - 0 1";
    for (const char* classic : {"false", "true"}) {
        SCOPED_TRACE(classic);
        set_eval_option("Classic Search", classic);
        clear_eval_tables();
        Board board = board_of(fen);
        EvalTrace trace;
        int score = eval_trace(&board, -SCORE_MATE, SCORE_MATE, &trace);
        if (classic[0] == 'f') {
            EXPECT_EQ(trace.exit, EVAL_EXIT_LONE_KING);
            EXPECT_EQ(score, -lone_king_score(fen));
            EXPECT_EQ(eval_of(fen), score);
        } else {
            EXPECT_EQ(trace.exit, EVAL_EXIT_FULL);
            EXPECT_LT(score, 0);
            EXPECT_GT(score, -SCORE_KNOWN_WIN / 2);
        }
    }
    set_eval_option("Classic Search", "false");
}

// The stalemate of the lone king is read from the squares the stronger side
// attacks: for every square of the lone king (Black to move) beside a few
// cornering set-ups, the score is 0 exactly when the king is not in check
// and has no legal move, a defended man next to it and a ray through it
// included.
TEST(Recog, LoneKingStalemateAgreesWithTheLegalMoves) {
    test_engine_init();
    const std::vector<std::vector<std::string>> setups = {
        {"Kc3", "Qb3"},        {"Kc6", "Rb7"},        {"Kb6", "Bc6", "Nc7"},
        {"Kf2", "Bg3", "Nh2"}, {"Kc2", "Bc1", "Bb1"}, {"Kb3", "Qa2"},  // a queen next to the corner, defended
        {"Kd5", "Ra1", "Pb6"},  // a rook's ray along the edge, a pawn's cover
    };
    int stalemates = 0;
    for (const auto& setup : setups) {
        for (char file = 'a'; file <= 'h'; file++) {
            for (char rank = '1'; rank <= '8'; rank++) {
                std::vector<std::string> men = setup;
                bool taken = false;
                for (const std::string& man : setup) taken = taken || (man[1] == file && man[2] == rank);
                // Kings side by side: no position (the set-up's king comes first).
                if (taken || (std::abs(setup[0][1] - file) <= 1 && std::abs(setup[0][2] - rank) <= 1))
                    continue;
                men.push_back(std::string("k") + file + rank);
                std::string fen = fen_of_men(men, 'b');
                Board board = board_of(fen);
                MoveList moves;
                movegen_legal(&board, &moves);
                bool stalemated = moves.size == 0 && !board_in_check(&board);
                stalemates += stalemated;
                EXPECT_EQ(lone_king_score(fen) == 0, stalemated) << fen;
            }
        }
    }
    EXPECT_GT(stalemates, 0) << "the set-ups hold stalemates";
}
