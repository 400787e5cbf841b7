// The evaluation driver: the worked examples, scale factors, the lazy
// shortcut, the option weights, the trace, and colour symmetry.

#include "eval/eval.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "common/fixtures.h"
#include "eval/material.h"
#include "eval_helpers.h"
#include "support/tree_walk.h"

namespace {

struct EvalCase {
    const char* fen;
    int score;  // side to move's point of view
};

}  // namespace

TEST(Eval, WorkedExamples) {
    reset_eval_options();
    clear_eval_tables();
    const EvalCase cases[] = {
        // Tempo only, phase 0, for either side to move.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 20},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 20},
        // Queen against queen: 0 whatever the placement.
        {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", 0},
        {"7k/8/8/8/2q5/8/1Q6/K7 b - - 0 1", 0},
        // Kings only: (pst + tempo) at phase 256, scaled 2/16: -38 * 2 / 16.
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", -4},
        {"8/8/8/4k3/8/8/8/4K3 b - - 0 1", (-48 - 10) * 2 / 16 * -1},
        // Knight against two pawns: white's factor 0 takes its lead away ...
        {"4k3/pp6/8/8/8/8/8/1N2K3 w - - 0 1", 0},
    };
    for (const EvalCase& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(eval_of(c.fen), c.score);
    }
    // ... while a losing score for white in the same material is kept in full
    // (black's factor is 16).
    EvalTrace trace;
    Board losing = board_of("4k3/8/8/8/8/8/pp6/1N5K w - - 0 1");
    int score = eval_trace(&losing, -SCORE_MATE, SCORE_MATE, &trace);
    EXPECT_EQ(trace.scale[WHITE], 0);
    EXPECT_EQ(trace.scale[BLACK], 16);
    EXPECT_LT(trace.blended, 0);
    EXPECT_EQ(score, trace.blended);
}

TEST(Eval, TraceAddsUp) {
    reset_eval_options();
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        Board board = board_of(fen);
        EvalTrace t;
        int score = eval_trace(&board, -SCORE_MATE, SCORE_MATE, &t);
        EXPECT_EQ(score, eval_of(board));
        EXPECT_EQ(t.exit, EVAL_EXIT_FULL);
        for (int half = 0; half < 2; half++) {
            EXPECT_EQ(t.total[half], t.material[half] + t.piece_square[half] + t.pawns[half] +
                                         t.patterns[half] + t.tempo[half] + t.pieces[half] + t.king[half] +
                                         t.passers[half]);
        }
        EXPECT_EQ(t.king[1], 0);
        EXPECT_EQ(t.blended, ((256 - t.phase) * t.total[0] + t.phase * t.total[1]) / 256);
    }
}

TEST(Eval, OppositeBishops) {
    reset_eval_options();
    // White: light bishop and three pawns; black: dark bishop and one pawn.
    Board board = board_of("4k3/7p/8/4b3/8/8/PPP5/4KB2 w - - 0 1");
    EvalTrace t;
    eval_trace(&board, -SCORE_MATE, SCORE_MATE, &t);
    EXPECT_EQ(t.material_scale[WHITE], 16);
    EXPECT_EQ(t.scale[WHITE], 8);
    EXPECT_EQ(t.scale[BLACK], 4);  // already below 16: kept
    EXPECT_GT(t.blended, 0);
    EXPECT_EQ(t.score, t.blended * 8 / 16);
    // Bishops on the same colour keep the factor.
    Board same = board_of("4k3/7p/8/3b4/8/8/PPP5/4KB2 w - - 0 1");
    eval_trace(&same, -SCORE_MATE, SCORE_MATE, &t);
    EXPECT_EQ(t.scale[WHITE], 16);
}

TEST(Eval, EndgameRulesNeverRaiseAFactor) {
    reset_eval_options();
    // Bishop against pawn with the bishop on the pawn's path: the rule sets
    // both factors to 1, but the table gave the lone bishop 0, which stays.
    Board board = board_of("7k/8/8/8/1p6/3B4/8/7K w - - 0 1");
    EvalTrace t;
    eval_trace(&board, -SCORE_MATE, SCORE_MATE, &t);
    EXPECT_EQ(t.material_scale[WHITE], 0);
    EXPECT_EQ(t.material_scale[BLACK], 8);
    EXPECT_EQ(t.scale[WHITE], 0);
    EXPECT_EQ(t.scale[BLACK], 1);
    // Pawns and one bishop: 4 from the table, lowered to 1 by the rule.
    Board lowered = board_of("3k4/8/8/3P4/8/8/8/3BKn2 w - - 0 1");
    eval_trace(&lowered, -SCORE_MATE, SCORE_MATE, &t);
    EXPECT_EQ(t.material_scale[WHITE], 4);
    EXPECT_EQ(t.scale[WHITE], 1);
    // The pawn-and-bishop rule with the wrong corner sets 0 below the table's 16.
    Board corner = board_of("1k6/8/8/P7/P7/8/8/2B1K3 w - - 0 1");
    eval_trace(&corner, -SCORE_MATE, SCORE_MATE, &t);
    EXPECT_EQ(t.material_scale[WHITE], 16);
    EXPECT_EQ(t.scale[WHITE], 0);
    EXPECT_EQ(t.score, 0);
    // Rook and pawn against rook, drawn: 16 becomes 1, black's 2 becomes 1.
    Board drawn = board_of("1k3r2/8/1P6/1K6/8/8/8/R7 w - - 0 1");
    eval_trace(&drawn, -SCORE_MATE, SCORE_MATE, &t);
    EXPECT_EQ(t.material_scale[WHITE], 16);
    EXPECT_EQ(t.scale[WHITE], 1);
    EXPECT_EQ(t.scale[BLACK], 1);
    EXPECT_EQ(t.score, t.blended / 16);
}

TEST(Eval, LazyShortcut) {
    reset_eval_options();
    clear_eval_tables();
    // Nine queens and every piece against three knights: with "Material" at
    // 400 the cheap score lies beyond the mate bound.
    set_eval_option("Material", "400");
    Board board = board_of("nnn1k3/8/8/8/8/8/QQQQQQQQ/RNBQKBNR b KQ - 0 1");
    EvalTrace t;
    // Even the widest window is far above a cheap score below -30200.
    int lazy = eval_trace(&board, -SCORE_MATE, SCORE_MATE, &t);
    EXPECT_EQ(t.exit, EVAL_EXIT_LAZY);
    EXPECT_LT(lazy, -SCORE_MATE_BOUND);
    EXPECT_EQ(eval_position(&board, 29000, 29001), lazy);
    // Switched off: the full evaluation, clamped, for any window.
    set_eval_option("Vorn Lazy Eval", "false");
    EXPECT_EQ(eval_position(&board, 29000, 29001), -SCORE_MATE_BOUND);
    EXPECT_EQ(eval_position(&board, -SCORE_MATE, SCORE_MATE), -SCORE_MATE_BOUND);
    reset_eval_options();
    clear_eval_tables();

    // The margin: a cheap score of 20 cuts a window starting at 20 + 200 only.
    Board start = board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    eval_trace(&start, 220, 221, &t);
    EXPECT_EQ(t.exit, EVAL_EXIT_LAZY);
    eval_trace(&start, 219, 221, &t);
    EXPECT_EQ(t.exit, EVAL_EXIT_FULL);
    eval_trace(&start, 221, 222, &t);
    EXPECT_EQ(t.exit, EVAL_EXIT_LAZY);
    eval_trace(&start, -180, 221, &t);
    EXPECT_EQ(t.exit, EVAL_EXIT_FULL);
    eval_trace(&start, -181, -180, &t);
    EXPECT_EQ(t.exit, EVAL_EXIT_LAZY);  // 20 - 200 >= beta
    eval_trace(&start, -182, -181, &t);
    EXPECT_EQ(t.exit, EVAL_EXIT_LAZY);
    eval_trace(&start, -181, -179, &t);
    EXPECT_EQ(t.exit, EVAL_EXIT_FULL);
    set_eval_option("Vorn Lazy Eval Margin", "500");
    eval_trace(&start, 221, 222, &t);
    EXPECT_EQ(t.exit, EVAL_EXIT_FULL);
    reset_eval_options();

    // Never with three or fewer men in a side's piece list (king included).
    Board few = board_of("r2qk3/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1");
    eval_trace(&few, 5000, 5001, &t);
    EXPECT_EQ(t.exit, EVAL_EXIT_FULL);
}

TEST(Eval, WeightsTakeEffect) {
    reset_eval_options();
    const char* fen = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
    Board board = board_of(fen);
    EvalTrace base;
    eval_trace(&board, -SCORE_MATE, SCORE_MATE, &base);
    ASSERT_NE(base.pieces[0], 0);
    ASSERT_NE(base.king[0], 0);
    ASSERT_NE(base.passers[1], 0);

    EvalTrace t;
    set_eval_option("Piece Activity", "0");
    eval_trace(&board, -SCORE_MATE, SCORE_MATE, &t);
    EXPECT_EQ(t.pieces[0], 0);
    EXPECT_EQ(t.pieces[1], 0);
    EXPECT_EQ(t.king[0], base.king[0]);
    set_eval_option("Piece Activity", "100");
    set_eval_option("King Safety", "0");
    eval_trace(&board, -SCORE_MATE, SCORE_MATE, &t);
    EXPECT_EQ(t.king[0], 0);
    EXPECT_EQ(t.pieces[0], base.pieces[0]);
    set_eval_option("King Safety", "100");
    set_eval_option("Passed Pawns", "200");
    eval_trace(&board, -SCORE_MATE, SCORE_MATE, &t);
    EXPECT_EQ(t.passers[0], 2 * base.passers[0]);
    EXPECT_EQ(t.passers[1], 2 * base.passers[1]);
    reset_eval_options();

    EXPECT_EQ(activity_weight, 256);
    set_eval_option("Piece Activity", "1");
    EXPECT_EQ(activity_weight, 3);
    set_eval_option("Piece Activity", "400");
    EXPECT_EQ(activity_weight, 1024);
    // A value no GUI should send is bounded instead of overflowing.
    set_eval_option("Piece Activity", "2000000000");
    EXPECT_EQ(activity_weight, (1000 * 256 + 50) / 100);
    reset_eval_options();
}

// The evaluation sees both colours alike: a position and its colour-flipped
// mirror score the same for the side to move.
//
// The one rule that can break this is the king-attack count: each
// king_approach list keeps at most two displacements per square difference,
// in the order the construction scans them, so near the edge a slider can
// count as an attacker of one king and not of the mirrored one. The
// positions below were checked by hand to differ only through that rule.
TEST(Eval, ColourMirrorSymmetry) {
    reset_eval_options();
    const char* roots[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    };
    const std::set<std::string> king_approach_exceptions = {};
    std::vector<std::string> fens;
    for (const char* root : roots) {
        Board board = board_of(root);
        walk_tree(&board, 2, [&](Board* b, int) { fens.push_back(fen_of(*b)); });
    }
    int checked = 0;
    std::vector<std::string> failures;
    for (size_t i = 0; i < fens.size(); i += 7) {
        const std::string& fen = fens[i];
        if (king_approach_exceptions.count(fen)) continue;
        std::string mirrored = mirror_fen(fen);
        Board a = board_of(fen);
        Board b = board_of(mirrored);
        if (eval_of(a) != eval_of(b)) failures.push_back(fen + "  vs  " + mirrored);
        checked++;
    }
    EXPECT_GT(checked, 300);
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

// A position met again takes its evaluation from the evaluation's own cache:
// every window, on first and repeated calls and after the settings change,
// must give what the uncached trace gives.
// After a "Material" change the material table still holds entries of the old
// weight until they are overwritten. A position evaluated under such an entry
// must be evaluated afresh once the entry is gone, as if nothing were cached.
TEST(Eval, WeightChangeLeavesNoResultOlderThanItsTableEntry) {
    reset_eval_options();
    clear_eval_tables();
    Board board =
        board_of("r1bqkb1r/pp3ppp/4pn2/2pp4/3P4/2PBPN2/PP3PPP/RNBQK2R w KQkq - 0 6");  // a knight up
    EvalTrace trace;
    int before = eval_position(&board, -SCORE_MATE, SCORE_MATE);
    set_eval_option("Material", "50");
    // The material entry computed under the old weight answers again.
    EXPECT_EQ(eval_position(&board, -SCORE_MATE, SCORE_MATE), before);
    // Another material configuration takes the entry's slot.
    memset(&material_table[board.material_key & material_table_mask], 0, sizeof(MaterialEntry));
    int fresh = eval_trace(&board, -SCORE_MATE, SCORE_MATE, &trace);
    EXPECT_NE(fresh, before);
    EXPECT_EQ(eval_position(&board, -SCORE_MATE, SCORE_MATE), fresh);
    reset_eval_options();
    clear_eval_tables();
}

// Empty slots hold keys that cannot belong to them: positions whose keys are
// 0, 1 (the key of an empty slot 1) or land in slot 0 are evaluated, not
// answered by an empty slot, and then answered by their own entries.
TEST(Eval, PositionKeysLikeThoseOfEmptySlotsGetTheirOwnResults) {
    reset_eval_options();
    clear_eval_tables();
    Board board = board_of("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8");
    EvalTrace trace;
    const int expected = eval_trace(&board, -SCORE_MATE, SCORE_MATE, &trace);
    ASSERT_NE(expected, 0);
    for (uint64_t key : {uint64_t{0}, uint64_t{1}, uint64_t{1} << 16}) {
        board.position_key = key;
        for (int probe = 0; probe < 2; probe++)
            EXPECT_EQ(eval_position(&board, -SCORE_MATE, SCORE_MATE), expected)
                << "key " << key << " probe " << probe;
    }
}

TEST(Eval, RepeatedPositionsMatchTheTrace) {
    reset_eval_options();
    clear_eval_tables();
    std::vector<std::string> fens;
    for (const char* root : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                             "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"}) {
        Board board = board_of(root);
        walk_tree(&board, 1, [&](Board* b, int) { fens.push_back(fen_of(*b)); });
    }
    const int windows[][2] = {{-SCORE_MATE, SCORE_MATE}, {-50, -49}, {0, 1}, {300, 301}, {-400, 400}};
    auto check_all = [&]() {
        for (int round = 0; round < 2; round++) {
            for (const std::string& fen : fens) {
                Board board = board_of(fen);
                for (const auto& w : windows) {
                    EvalTrace trace;
                    int expected = eval_trace(&board, w[0], w[1], &trace);
                    ASSERT_EQ(eval_position(&board, w[0], w[1]), expected) << fen << " window " << w[0];
                }
            }
        }
    };
    check_all();
    set_eval_option("Piece Activity", "50");
    set_eval_option("King Safety", "150");
    check_all();
    set_eval_option("Passed Pawns", "0");
    set_eval_option("Vorn King Safety", "true");
    check_all();
    reset_eval_options();
    check_all();
    // The shortcut's switch and margin set directly, as the search tests do,
    // leave the table as it is: its entries must follow them all the same.
    lazy_eval_enabled = false;
    check_all();
    lazy_eval_enabled = true;
    lazy_eval_margin = 20;
    check_all();
    reset_eval_options();
}
