// Square-difference tables, row-set tables, the king approach table and the
// attack queries.

#include "board/attack.h"

#include <gtest/gtest.h>

#include <string>

#include "board/tables.h"
#include "common/fixtures.h"
#include "support/board_text.h"

namespace {

class AttackTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { test_engine_init(); }
};

TEST_F(AttackTest, DeltaTables) {
    struct Case {
        int d;
        int mask;
        int step;
        int line_step;
    };
    const Case cases[] = {
        {33, FLAG_KNIGHT, 33, 0},
        {-14, FLAG_KNIGHT, -14, 0},
        {17, FLAG_WHITE_PAWN | FLAG_DIAGONAL | FLAG_KING, 17, 17},
        {15, FLAG_WHITE_PAWN | FLAG_DIAGONAL | FLAG_KING, 15, 15},
        {-17, FLAG_BLACK_PAWN | FLAG_DIAGONAL | FLAG_KING, -17, -17},
        {-16, FLAG_STRAIGHT | FLAG_KING, -16, -16},
        {1, FLAG_STRAIGHT | FLAG_KING, 1, 1},
        {32, FLAG_STRAIGHT, 16, 16},
        {34, FLAG_DIAGONAL, 17, 17},
        {35, 0, 0, 0},
        {48, FLAG_STRAIGHT, 16, 16},
        {-45, FLAG_DIAGONAL, -15, -15},
        {7, FLAG_STRAIGHT, 1, 1},
        {8, 0, 0, 0},
        {119, FLAG_DIAGONAL, 17, 17},
        {-112, FLAG_STRAIGHT, -16, -16},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(delta_mask(c.d), c.mask);
        EXPECT_EQ(delta_step(c.d), c.step);
        EXPECT_EQ(delta_line_step(c.d), c.line_step);
    }
}

TEST_F(AttackTest, StepMaskAndApproachKind) {
    for (int s = -17; s <= 17; s++) {
        int expected = 0;
        if (s == 15 || s == -15 || s == 17 || s == -17) expected = FLAG_DIAGONAL;
        if (s == 1 || s == -1 || s == 16 || s == -16) expected = FLAG_STRAIGHT;
        EXPECT_EQ(step_mask(s), expected) << s;
    }
    struct Case {
        int code;
        int kind;
    };
    const Case cases[] = {
        {WHITE_KNIGHT, 0}, {BLACK_KNIGHT, 0}, {WHITE_BISHOP, 1}, {BLACK_BISHOP, 1},
        {WHITE_ROOK, 2},   {BLACK_ROOK, 2},   {WHITE_QUEEN, 3},  {BLACK_QUEEN, 3},
        {WHITE_KING, -1},  {WHITE_PAWN, -1},  {EMPTY, -1},       {BORDER, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(approach_kind[c.code], c.kind) << c.code;
}

TEST_F(AttackTest, KingApproachListsFollowPairAndStepOrder) {
    // d = king square - piece square; the first pairs in ascending king and
    // piece order fill each list, at most two displacements.
    struct Case {
        int kind;
        int d;
        int first;
        int second;
    };
    const Case cases[] = {
        {2, -32, -16, 0},    // rook two ranks above the king: only the square in front of the king
        {3, -32, -16, -15},  // queen: king a1 comes first, so its a2 and b2 fill the list
        {1, -32, -15, -17},  // bishop: a1/a3 gives b2, then b1/b3 adds a2
        {0, -2, 14, -18},    // knight two files right of the king: above it, then below
        {0, -64, 0, 0},      // a knight four ranks away can reach nothing next to the king
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " d " << c.d);
        const int* list = king_approach(c.kind, c.d);
        EXPECT_EQ(list[0], c.first);
        EXPECT_EQ(list[1], c.second);
        if (c.second != 0) {
            EXPECT_EQ(list[2], 0);
        }
    }
    for (int kind = 0; kind < 4; kind++) {
        for (int d = -119; d <= 119; d++) EXPECT_EQ(king_approach(kind, d)[2], 0) << kind << " " << d;
    }
}

TEST_F(AttackTest, RowTables) {
    struct Case {
        int r;
        int bit, below, up_to, above, from, next, next_two, next_three;
    };
    const Case cases[] = {
        {4, 0x01, 0x00, 0x01, 0xFE, 0xFF, 0x02, 0x06, 0x0E},
        {5, 0x02, 0x01, 0x03, 0xFC, 0xFE, 0x04, 0x0C, 0x1C},
        {9, 0x20, 0x1F, 0x3F, 0xC0, 0xE0, 0x40, 0xC0, 0xC0},
        {10, 0x40, 0x3F, 0x7F, 0x80, 0xC0, 0x80, 0x80, 0x80},
        {11, 0x80, 0x7F, 0xFF, 0x00, 0x80, 0x00, 0x00, 0x00},
        {3, 0, 0, 0, 0, 0, 0, 0, 0},
        {12, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        EXPECT_EQ(row_bit[c.r], c.bit);
        EXPECT_EQ(rows_below[c.r], c.below);
        EXPECT_EQ(rows_up_to[c.r], c.up_to);
        EXPECT_EQ(rows_above[c.r], c.above);
        EXPECT_EQ(rows_from[c.r], c.from);
        EXPECT_EQ(row_next[c.r], c.next);
        EXPECT_EQ(rows_next_two[c.r], c.next_two);
        EXPECT_EQ(rows_next_three[c.r], c.next_three);
    }
}

TEST_F(AttackTest, RowSetTables) {
    struct Case {
        int j;
        int lowest, highest, count, mirror;
    };
    const Case cases[] = {
        {0x00, 11, 4, 0, 0x00}, {0x02, 5, 5, 1, 0x40},  {0x81, 4, 11, 2, 0x81},
        {0x0C, 6, 7, 2, 0x30},  {0xFF, 4, 11, 8, 0xFF}, {0x40, 10, 10, 1, 0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.j);
        EXPECT_EQ(rowset_lowest[c.j], c.lowest);
        EXPECT_EQ(rowset_highest[c.j], c.highest);
        EXPECT_EQ(rowset_count[c.j], c.count);
        EXPECT_EQ(rowset_mirror[c.j], c.mirror);
    }
    for (int j = 0; j < 256; j++) EXPECT_EQ(rowset_mirror[rowset_mirror[j]], j);
}

TEST_F(AttackTest, SquareIsAttacked) {
    struct Case {
        const char* fen;
        int colour;
        const char* square;
        bool attacked;
    };
    const Case cases[] = {
        // Kings attack their neighbours.
        {"8/8/8/8/8/8/8/K6k w - - 0 1", WHITE, "b2", true},
        {"8/8/8/8/8/8/8/K6k w - - 0 1", WHITE, "c2", false},
        {"8/8/8/8/8/8/8/K6k w - - 0 1", BLACK, "g1", true},
        // Pawns attack diagonally forward, by colour.
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", WHITE, "d5", true},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", WHITE, "e5", false},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", BLACK, "e4", true},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", BLACK, "c4", true},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", BLACK, "d4", false},
        // Knights jump over men.
        {"4k3/8/1ppp4/1pNp4/1ppp4/8/8/6K1 w - - 0 1", WHITE, "a6", true},
        {"4k3/8/1ppp4/1pNp4/1ppp4/8/8/6K1 w - - 0 1", WHITE, "b3", true},
        {"4k3/8/1ppp4/1pNp4/1ppp4/8/8/6K1 w - - 0 1", WHITE, "c7", false},
        // A slider's ray stops at the first man of either colour.
        {"4k3/8/8/8/R2p3r/8/8/4K3 w - - 0 1", WHITE, "c4", true},
        {"4k3/8/8/8/R2p3r/8/8/4K3 w - - 0 1", WHITE, "d4", true},
        {"4k3/8/8/8/R2p3r/8/8/4K3 w - - 0 1", WHITE, "e4", false},
        {"4k3/8/8/8/R2P3r/8/8/4K3 w - - 0 1", BLACK, "e4", true},
        {"4k3/8/8/8/R2P3r/8/8/4K3 w - - 0 1", BLACK, "c4", false},
        // The king itself shields the squares behind it from a slider.
        {"4r1k1/8/8/8/8/8/8/4K3 w - - 0 1", BLACK, "e2", true},
        {"4r1k1/8/8/8/8/8/8/4K3 w - - 0 1", BLACK, "e1", true},
        {"4r1k1/8/8/8/8/8/8/3K4 w - - 0 1", BLACK, "e1", true},
        {"6k1/8/8/8/8/8/4K3/4r3 w - - 0 1", BLACK, "e3", false},
        // Queens on both kinds of line.
        {"6k1/8/8/8/8/8/8/Q3K3 w - - 0 1", WHITE, "h8", true},
        {"6k1/8/8/8/8/8/8/Q3K3 w - - 0 1", WHITE, "a8", true},
        {"6k1/8/8/8/8/8/8/Q3K3 w - - 0 1", WHITE, "b3", false},
        // An en-passant capture is no attack on the pawn's square.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", WHITE, "d5", false},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", WHITE, "d6", true},
    };
    for (const Case& c : cases) {
        Board board = board_of(c.fen);
        EXPECT_EQ(square_is_attacked(&board, c.colour, square_of(c.square)), c.attacked)
            << c.fen << " colour " << c.colour << " square " << c.square;
    }
}

TEST_F(AttackTest, SquareIsPinned) {
    struct Case {
        const char* fen;
        const char* square;
        int colour;
        bool pinned;
    };
    const Case cases[] = {
        {"4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2", WHITE, true},
        {"4r1k1/8/8/8/4P3/8/4N3/4K3 w - - 0 1", "e2", WHITE, false},  // another man before the rook
        {"4r1k1/8/8/8/8/4N3/4P3/4K3 w - - 0 1", "e3", WHITE, false},  // line to its king blocked
        {"4R3/7k/8/8/8/8/4N3/4K3 w - - 0 1", "e2", WHITE, false},     // own rook behind
        {"6k1/8/8/b7/8/8/3N4/4K3 w - - 0 1", "d2", WHITE, true},
        {"6k1/8/8/r7/8/8/3N4/4K3 w - - 0 1", "d2", WHITE, false},  // rook on a diagonal
        {"6k1/8/8/q7/8/8/3N4/4K3 w - - 0 1", "d2", WHITE, true},
        {"6k1/8/8/8/8/8/2N5/4K3 w - - 0 1", "c2", WHITE, false},  // a knight step from the king
        {"4k3/4q3/8/8/8/8/8/4R1K1 b - - 0 1", "e7", BLACK, true},
        {"4k3/8/8/8/8/8/8/3NK3 w - - 0 1", "d1", WHITE, false},  // nothing behind it
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1", WHITE, false},   // the king itself
    };
    for (const Case& c : cases) {
        Board board = board_of(c.fen);
        EXPECT_EQ(square_is_pinned(&board, square_of(c.square), c.colour), c.pinned)
            << c.fen << " " << c.square;
    }
}

TEST_F(AttackTest, LineIsClear) {
    Board board = board_of("4k3/8/8/8/R2p3r/8/8/4K3 w - - 0 1");
    struct Case {
        const char* from;
        const char* to;
        bool clear;
    };
    const Case cases[] =
        {
            {"a4", "d4", true},  {"a4", "e4", false}, {"d4", "h4", true},
            {"h4", "a4", false}, {"a4", "b6", true},  {"e1", "e8", true},
            {"a4", "e8", true},  {"a4", "b7", false},  // on no common line: no walk leads there
            {"d4", "d4", true},                        // a square and itself
        };
    for (const Case& c : cases) {
        EXPECT_EQ(line_is_clear(&board, square_of(c.from), square_of(c.to)), c.clear) << c.from << c.to;
    }
}

// The between sets and the first man along a ray come from tables and bit
// scans; walks over the mailbox must find the same on every pair of squares
// and every ray of every square, with men next to the edges and corners.
TEST_F(AttackTest, BetweenSetsAndFirstMenAgreeWithWalks) {
    Board board = board_of("r3k2r/1p4p1/8/3Pp3/8/8/1P4P1/R3K2R w KQkq - 0 1");
    uint64_t occupied = board.occupied[WHITE] | board.occupied[BLACK];
    for (int a = 0; a < 64; a++) {
        Square from = square_from_index[a];
        for (int b = 0; b < 64; b++) {
            Square to = square_from_index[b];
            int step = delta_line_step(to - from);
            uint64_t expected = 0;
            if (step != 0) {
                for (Square sq = from + step; sq != to; sq += step) expected |= square_bit(sq);
            } else if (from != to && delta_step(to - from) == 0) {
                expected = ~uint64_t(0);  // on no common line: every square
            }
            EXPECT_EQ(squares_between(from, to), expected) << "indices " << a << " " << b;
        }
        for (int ray = 0; ray < 8; ray++) {
            int step = king_steps[ray];
            Square sq = from + step;
            while (board.squares[sq] == EMPTY) sq += step;
            Square expected = board.squares[sq] == BORDER ? NO_SQUARE : sq;
            EXPECT_EQ(ray_first_man(from, step, occupied), expected) << "index " << a << " step " << step;
        }
    }
}

std::string checkers_text(const AttackSet& attacks) {
    std::string text;
    for (int i = 0; attacks.checker_square[i] != NO_SQUARE; i++) {
        Square sq = attacks.checker_square[i];
        text += static_cast<char>(square_file(sq) + 93);
        text += static_cast<char>(square_row(sq) + 45);
        text += ":" + std::to_string(attacks.checker_step[i]) + " ";
    }
    return text;
}

TEST_F(AttackTest, FindCheckers) {
    struct Case {
        const char* fen;
        int count;
        const char* checkers;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, ""},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", 1, "a1:-1 "},
        {"4k3/8/8/8/8/8/8/rN2K3 w - - 0 1", 0, ""},  // blocked slider
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", 1, "d2:0 "},
        {"4k3/8/8/8/8/8/5p2/4K3 w - - 0 1", 1, "f2:0 "},
        {"4K3/8/8/4k3/3P4/8/8/8 b - - 0 1", 1, "d4:0 "},
        // Enemy pieces in list order: the rook comes before the knight.
        {"4r1k1/8/8/8/8/3n4/8/4K3 w - - 0 1", 2, "e8:16 d3:0 "},
        {"4k3/8/8/8/1b6/8/5p2/4K3 w - - 0 1", 2, "f2:0 b4:15 "},
        {"4k3/8/8/8/8/8/8/4K2q w - - 0 1", 1, "h1:1 "},
        {"4k3/8/8/8/8/5n2/8/4K3 w - - 0 1", 1, "f3:0 "},
        // A position typed in by hand can have more checkers than play allows.
        {"4r1k1/8/8/8/1b6/3n4/5p2/4K2q w - - 0 1", 5, "f2:0 h1:1 e8:16 b4:15 d3:0 "},
    };
    for (const Case& c : cases) {
        Board board = board_of(c.fen);
        AttackSet attacks;
        board_find_checkers(&board, &attacks);
        EXPECT_EQ(attacks.count, c.count) << c.fen;
        EXPECT_EQ(checkers_text(attacks), c.checkers) << c.fen;
        EXPECT_EQ(attacks.checker_square[attacks.count], NO_SQUARE);
        EXPECT_EQ(attacks.checker_step[attacks.count], 0);
        EXPECT_EQ(board_in_check(&board), c.count > 0) << c.fen;
    }
}

}  // namespace
