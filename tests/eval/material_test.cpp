// The material table: ending codes, draw and side flags, scale factors, phase,
// balance, the weight, and the cache.

#include "eval/material.h"

#include <gtest/gtest.h>

#include <string>

#include "common/fixtures.h"
#include "eval_helpers.h"

namespace {

struct MaterialCase {
    const char* fen;
    int ending;
    int draw_flags;
    int scale_white, scale_black;
    int side_white, side_black;
    int phase;
    int opening, endgame;
};

const MaterialCase MATERIAL_CASES[] = {
    // Start position: only the king-danger flags.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 16, 16, SIDE_KING_DANGER,
     SIDE_KING_DANGER, 0, 0, 0},
    // Kings alone.
    {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", ENDING_KK, DRAW_RECOGNISABLE, 2, 2, 0, 0, 256, 0, 0},
    // King and knight against king: white cannot win.
    {"8/8/8/4k3/8/8/8/3NK3 w - - 0 1", ENDING_KNK, DRAW_RECOGNISABLE, 0, 2, 0, 0, 245, 325, 325},
    // Two knights against a bare king: no code, no winning chances.
    {"8/8/8/4k3/8/8/8/2N1KN2 w - - 0 1", 0, 0, 0, 2, 0, 0, 235, 650, 650},
    // Two knights against king and pawn: a little; the pawn side with one bishop flag pair.
    {"8/8/8/4k3/8/8/p7/2N1KN2 w - - 0 1", 0, 0, 1, 8, 0, SIDE_PAWNS_BISHOPS | SIDE_PAWNS_ONE_BISHOP, 235, 580,
     560},
    // Two bishops against a knight: half, and the pair bonus.
    {"8/8/8/4k3/8/8/8/2B1KB1n w - - 0 1", 0, 0, 8, 0, 0, 0, 224, 375, 375},
    // Queen against queen: both factors 0.
    {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", ENDING_KQKQ, 0, 0, 0, 0, 0, 171, 0, 0},
    // Rook against rook: both factors 0.
    {"3rk3/8/8/8/8/8/8/3RK3 w - - 0 1", ENDING_KRKR, 0, 0, 0, 0, 0, 213, 0, 0},
    // Three queens and every piece against no queen: units below 0 count as 0.
    {"rnb1kbnr/pppppppp/8/8/8/8/QQPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 16, 16, 0, SIDE_KING_DANGER, 0, 2785,
     2745},
    // Rook and pawn against bishop: the pawn can be given for the bishop, still 16.
    {"8/8/8/4k3/8/8/4P3/R3K2b w - - 0 1", 0, 0, 16, 0, 0, 0, 224, 245, 265},
    // Bishops with pawns within two of each other.
    {"4k3/7p/4b3/8/8/2B5/PPP5/4K3 w - - 0 1", 0, DRAW_OPPOSITE_BISHOPS, 16, 4,
     SIDE_PAWNS_BISHOPS | SIDE_PAWNS_ONE_BISHOP, SIDE_PAWNS_BISHOPS | SIDE_PAWNS_ONE_BISHOP, 235, 140, 180},
    // King, bishop and pawn against king: recognisable whatever else.
    {"4k3/8/8/8/8/8/P7/2B1K3 w - - 0 1", ENDING_KBPK, DRAW_RECOGNISABLE, 16, 2, SIDE_PAWNS_BISHOPS, 0, 245,
     395, 415},
    // Knight and pawn against king; knight-pawn flag needs an enemy piece.
    {"4k3/8/8/8/8/8/P7/2N1K3 w - - 0 1", ENDING_KNPK, 0, 16, 2, 0, 0, 245, 395, 415},
    {"4k1b1/8/8/8/8/8/P7/2N1K3 w - - 0 1", 0, 0, 4, 0, SIDE_KNIGHT_PAWN, 0, 235, 70, 90},
    // Ending codes with black's men first.
    {"4k3/8/8/8/8/8/p7/4K3 w - - 0 1", ENDING_KKP, DRAW_RECOGNISABLE, 2, 16, 0, SIDE_PAWNS_BISHOPS, 256, -70,
     -90},
    {"4k3/8/8/8/8/8/p7/3QK3 w - - 0 1", ENDING_KQKP, 0, 16, 16, 0, SIDE_PAWNS_BISHOPS | SIDE_PAWNS_ONE_BISHOP,
     213, 905, 885},
    {"3rk3/p7/8/8/8/8/8/3RK3 w - - 0 1", ENDING_KRKRP, 0, 2, 16, 0, 0, 213, -70, -90},
    {"2b1k3/p7/8/8/8/8/8/2B1K3 w - - 0 1", ENDING_KBKBP, DRAW_OPPOSITE_BISHOPS, 0, 4, 0,
     SIDE_PAWNS_BISHOPS | SIDE_PAWNS_ONE_BISHOP, 235, -70, -90},
    {"4k3/8/8/8/8/8/P7/1n2K3 w - - 0 1", ENDING_KPKN, 0, 8, 0, SIDE_PAWNS_BISHOPS | SIDE_PAWNS_ONE_BISHOP, 0,
     245, -255, -235},
};

}  // namespace

TEST(Material, ComputesEveryField) {
    clear_eval_tables();
    for (const MaterialCase& c : MATERIAL_CASES) {
        SCOPED_TRACE(c.fen);
        Board board = board_of(c.fen);
        MaterialEntry entry;
        material_probe(&board, &entry);
        EXPECT_EQ(entry.ending, c.ending);
        EXPECT_EQ(entry.draw_flags, c.draw_flags);
        EXPECT_EQ(entry.scale[WHITE], c.scale_white);
        EXPECT_EQ(entry.scale[BLACK], c.scale_black);
        EXPECT_EQ(entry.side_flags[WHITE], c.side_white);
        EXPECT_EQ(entry.side_flags[BLACK], c.side_black);
        EXPECT_EQ(entry.phase, c.phase);
        EXPECT_EQ(entry.opening, c.opening);
        EXPECT_EQ(entry.endgame, c.endgame);
    }
}

TEST(Material, PieceMaterialIsUnweighted) {
    Board board = board_of("rnb1kbnr/pppppppp/8/8/8/8/QQPPPPPP/RNBQKBNR w KQkq - 0 1");
    MaterialEntry entry;
    material_compute(&board, &entry);
    EXPECT_EQ(entry.piece_material[WHITE], 4 * 325 + 2 * 500 + 3 * 975);
    EXPECT_EQ(entry.piece_material[BLACK], 4 * 325 + 2 * 500);
}

TEST(Material, EveryEndingCodeIsRecognised) {
    // One position per code, in code order; white's men are named first.
    const char* const fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1",
        "2b1k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1",
        "1n2k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/P7/4K3 w - - 0 1",
        "4k3/p7/8/8/8/8/8/4K3 w - - 0 1",
        "3qk3/8/8/8/8/8/8/3QK3 w - - 0 1",
        "4k3/p7/8/8/8/8/8/3QK3 w - - 0 1",
        "3qk3/8/8/8/8/8/P7/4K3 w - - 0 1",
        "3rk3/8/8/8/8/8/8/3RK3 w - - 0 1",
        "4k3/p7/8/8/8/8/8/3RK3 w - - 0 1",
        "3rk3/8/8/8/8/8/P7/4K3 w - - 0 1",
        "2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1",
        "4k3/p7/8/8/8/8/8/2B1K3 w - - 0 1",
        "2b1k3/8/8/8/8/8/P7/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/P7/2B1K3 w - - 0 1",
        "2b1k3/p7/8/8/8/8/8/4K3 w - - 0 1",
        "1n2k3/8/8/8/8/8/8/1N2K3 w - - 0 1",
        "4k3/p7/8/8/8/8/8/1N2K3 w - - 0 1",
        "1n2k3/8/8/8/8/8/P7/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/P7/1N2K3 w - - 0 1",
        "1n2k3/p7/8/8/8/8/8/4K3 w - - 0 1",
        "3rk3/8/8/8/8/8/P7/3RK3 w - - 0 1",
        "3rk3/p7/8/8/8/8/8/3RK3 w - - 0 1",
        "2b1k3/8/8/8/8/8/P7/2B1K3 w - - 0 1",
        "2b1k3/p7/8/8/8/8/8/2B1K3 w - - 0 1",
    };
    for (int code = 0; code <= ENDING_KBKBP; code++) {
        SCOPED_TRACE(fens[code]);
        Board board = board_of(fens[code]);
        MaterialEntry entry;
        material_compute(&board, &entry);
        EXPECT_EQ(entry.ending, code);
    }
    // Configurations near the listed ones keep code 0.
    for (const char* fen : {"4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", "4k3/p7/8/8/8/8/P7/4K3 w - - 0 1",
                            "3qk3/8/8/8/8/8/8/3RK3 w - - 0 1", "3rk3/p7/8/8/8/8/P7/3RK3 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        Board board = board_of(fen);
        MaterialEntry entry;
        material_compute(&board, &entry);
        EXPECT_EQ(entry.ending, 0);
    }
}

TEST(Material, ProbeHitsWithoutRecomputing) {
    clear_eval_tables();
    Board board = board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    MaterialEntry first;
    material_probe(&board, &first);
    MaterialEntry* slot = &material_table[static_cast<uint32_t>(board.material_key) & material_table_mask];
    EXPECT_EQ(slot->key_check, static_cast<uint32_t>(board.material_key >> 32));
    // A marked slot comes back as it is: the probe did not compute again.
    slot->opening = 1234;
    MaterialEntry second;
    material_probe(&board, &second);
    EXPECT_EQ(second.opening, 1234);
    // The evaluation reads the same slot.
    EXPECT_EQ(eval_of(board), 20 + 1234);
    clear_eval_tables();
}

TEST(Material, CachedEntriesKeepTheirWeight) {
    clear_eval_tables();
    Board cached = board_of("4k3/8/8/8/8/8/PP6/1N2K3 w - - 0 1");
    MaterialEntry entry;
    material_probe(&cached, &entry);
    EXPECT_EQ(entry.opening, 465);

    set_eval_option("Material", "0");
    material_probe(&cached, &entry);
    EXPECT_EQ(entry.opening, 465);  // computed under the old weight
    Board fresh = board_of("4k3/8/8/8/8/8/PPP5/1N2K3 w - - 0 1");
    material_probe(&fresh, &entry);
    EXPECT_EQ(entry.opening, 0);
    EXPECT_EQ(entry.endgame, 0);

    // 50 gives 128/256: each half is halved with truncation toward zero.
    set_eval_option("Material", "50");
    Board odd = board_of("4k3/p7/8/8/8/8/8/4K3 w - - 0 1");  // -70 / -90
    material_compute(&odd, &entry);
    EXPECT_EQ(entry.opening, -35);
    EXPECT_EQ(entry.endgame, -45);
    set_eval_option("Material", "1");  // weight 3: -70 * 3 / 256 = -0.8 -> 0
    material_compute(&odd, &entry);
    EXPECT_EQ(entry.opening, 0);
    reset_eval_options();
    clear_eval_tables();
}
