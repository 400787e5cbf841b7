// Slider rays where they end: mobility in corners, on the edges and on men
// that stand on the last square of a ray; the squares a slider must find empty
// to reach the surroundings of a king on the edge.

#include <gtest/gtest.h>

#include "common/fixtures.h"
#include "eval/king.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/pieces.h"
#include "eval_helpers.h"

namespace {

struct MobilityCase {
    const char* fen;
    int opening, endgame;  // white minus black
};

}  // namespace

// A single slider on the board (kings and pawns carry no activity term), so
// that the score is 5 (m - 6) for a bishop and 2 (m - 7) / 4 (m - 7) plus the
// file bonus for a rook, m counting the empty squares and enemy men it reaches.
TEST(SliderRays, MobilityAtTheEdges) {
    reset_eval_options();
    const MobilityCase cases[] = {
        // Bishop a1: b2..g7 and the enemy king on h8, m = 7.
        {"7k/8/8/8/8/8/8/B3K3 b - - 0 1", 5, 5},
        // ... its own king on h8, m = 6.
        {"7K/8/8/8/8/8/8/B6k w - - 0 1", 0, 0},
        // Bishop h8 over an empty long diagonal down to a1, m = 7.
        {"7B/8/8/8/8/8/k7/4K3 w - - 0 1", 5, 5},
        // Bishop d1: c2, b3 and the enemy pawn on the a-file edge; e2 its own pawn: m = 3.
        {"4k3/8/8/8/p7/8/4P3/3BK3 w - - 0 1", -15, -15},
        // Bishop d4: e5 and the enemy f6, c5 b6 a7, e3 f2 g1, c3 its own: m = 8.
        {"4k3/8/5p2/8/3B4/2P5/8/4K3 w - - 0 1", 10, 10},
        // Bishop e4 on an empty board: d5..a8, f5..h7, d3..b1, f3..h1, m = 13.
        {"4k3/8/8/8/4B3/8/8/4K3 w - - 0 1", 35, 35},
        // Black bishop a8: b7..g2 and the enemy king on h1, m = 7.
        {"b3k3/8/8/8/8/8/8/7K w - - 0 1", -5, -5},
        // ... its own pawn on b7 closes its only ray, m = 0.
        {"b3k3/1p6/8/8/8/8/8/7K w - - 0 1", 30, 30},
        // Rook a1: b1..d1 up to its own king, a2..a8: m = 10; open file +10.
        {"7k/8/8/8/8/8/8/R3K3 w - - 0 1", 16, 22},
        // Rook h8: g8..b8 and the enemy king on a8, h7..h1: m = 14.
        {"k6R/8/8/8/8/8/8/4K3 b - - 0 1", 24, 38},
        // Rook a1: b1..g1 before its own king on h1, a2..a6 and the enemy
        // pawn on a7: m = 12; an enemy pawn on the file: no file bonus.
        {"4k3/p7/8/8/8/8/8/R6K w - - 0 1", 10, 20},
        // Rook a4 between its own pawns: b4..h4, m = 7; own pawn on the file -10.
        {"4k3/8/8/P7/R7/P7/8/4K3 w - - 0 1", -10, -10},
        // Rook h4: g4..b4 and the enemy pawn on a4, h5..h8, h3..h1: m = 14.
        {"4k3/8/8/8/p6R/8/8/4K3 w - - 0 1", 24, 38},
        // Black rook a1: b1..d1 and the enemy king on e1, a2..a8: m = 11.
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", -18, -26},
    };
    for (const MobilityCase& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board = board_of(c.fen);
        MaterialEntry material;
        PawnEntry pawns;
        material_compute(&board, &material);
        pawn_compute(&board, &pawns);
        int opening = 0, endgame = 0;
        eval_pieces(&board, &material, &pawns, opening, endgame);
        EXPECT_EQ(opening, c.opening);
        EXPECT_EQ(endgame, c.endgame);
    }
}

// A black queen on e5 reaches the white king on e1; a second piece that
// reaches it too costs 128 x (4 + w) x 20 / 256. Only the squares before the
// ray comes within distance 2 of the king must be empty: a white knight there
// blocks it, one further along does not.
TEST(SliderRays, KingReachedAlongTheEdge) {
    reset_eval_options();
    struct ReachCase {
        const char* open;
        const char* blocked;
        int penalty;
    };
    const ReachCase cases[] = {
        // Bishop a3: b2 must be empty; c1 on the edge is next to the goal
        // already, and the square beyond it is off the board.
        {"4k3/8/8/4q3/8/b7/8/2N1K3 w - - 0 1", "4k3/8/8/4q3/8/b7/1N6/4K3 w - - 0 1", 50},
        // Rook a2 on the edge file: b2 must be empty, c2 need not.
        {"4k3/8/8/4q3/8/8/r1N5/4K3 w - - 0 1", "4k3/8/8/4q3/8/8/rN6/4K3 w - - 0 1", 60},
        // Rook a1 on the king's rank: b1 must be empty.
        {"4k3/8/8/4q3/8/8/8/r1N1K3 w - - 0 1", "4k3/8/8/4q3/8/8/8/rN2K3 w - - 0 1", 60},
    };
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.open);
        EXPECT_EQ(king_of(c.open) - king_of(c.blocked), -c.penalty);
    }
}
