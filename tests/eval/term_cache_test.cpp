// The shortcuts of the king-safety term: the attack count taken from the
// piece-activity pass, and the shelter values kept by pawn key, king square and
// castling rights, must give what the term computes on its own.

#include <gtest/gtest.h>

#include <vector>

#include "common/fixtures.h"
#include "eval/eval.h"
#include "eval/king.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/pieces.h"
#include "eval_helpers.h"

namespace {

// Both kings in danger, pieces of every kind near them, open and closed lines.
const char* const ATTACK_POSITIONS[] = {
    "r1bq1rk1/ppp2ppp/2n2n2/3pp1B1/1bPP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 7",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp2N1/2PP4/1P1BP3/PB3PPP/2RQ1RK1 w - - 2 12",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "6k1/5p1p/4pQp1/8/3N4/8/1q3PPP/3R2K1 b - - 0 1",
    "1k6/ppq5/8/3N4/8/8/3Q1PPP/1R4K1 w - - 0 1",
};

int king_term_with_pieces_pass(const Board* board, const MaterialEntry* material, const PawnEntry* pawns) {
    int opening = 0, endgame = 0, attack[2];
    eval_pieces_and_attacks(board, material, pawns, opening, endgame, attack);
    int king = 0;
    eval_king_with_attacks(board, material, attack, king);
    return king;
}

}  // namespace

TEST(KingShortcuts, AttackCountFromThePiecePassMatchesTheOwnScan) {
    reset_eval_options();
    for (const char* fen : ATTACK_POSITIONS) {
        SCOPED_TRACE(fen);
        Board board = board_of(fen);
        MaterialEntry material;
        PawnEntry pawns;
        material_compute(&board, &material);
        pawn_compute(&board, &pawns);
        int alone = 0;
        eval_king(&board, &material, alone);
        EXPECT_EQ(king_term_with_pieces_pass(&board, &material, &pawns), alone);
    }
}

TEST(KingShortcuts, ShelterValuesDoNotLeakBetweenKingSquaresOrCastlingRights) {
    reset_eval_options();
    // The same pawns throughout; only the kings' squares and the castling
    // rights change, which the shelter term depends on.
    const char* const fens[] = {
        "r2qk2r/pppp1ppp/8/8/8/8/PPP2PPP/R2QK2R w KQkq - 0 1",
        "r2qk2r/pppp1ppp/8/8/8/8/PPP2PPP/R2QK2R w Kkq - 0 1",
        "r2qk2r/pppp1ppp/8/8/8/8/PPP2PPP/R2QK2R w Qkq - 0 1",
        "r2qk2r/pppp1ppp/8/8/8/8/PPP2PPP/R2QK2R w kq - 0 1",
        "r2q1rk1/pppp1ppp/8/8/8/8/PPP2PPP/R2Q1RK1 w - - 0 1",
        "r2q1rk1/pppp1ppp/8/8/8/8/PPP2PPP/R2QK2R w KQ - 0 1",
        "r2qk2r/pppp1ppp/8/8/8/8/PPP2PPP/R2Q1KR1 w kq - 0 1",
    };
    constexpr int N = sizeof(fens) / sizeof(fens[0]);
    std::vector<int> forward(N), backward(N);
    for (int i = 0; i < N; i++) forward[i] = king_of(fens[i]);
    for (int i = N - 1; i >= 0; i--) backward[i] = king_of(fens[i]);
    for (int i = 0; i < N; i++) EXPECT_EQ(forward[i], backward[i]) << fens[i];
    // The rights matter here: white's open centre shelters its king worse
    // than either wing it may still castle to.
    EXPECT_NE(forward[1], forward[3]);
    EXPECT_NE(forward[2], forward[3]);

    // With the variant on, the values are computed afresh and still agree
    // with themselves in either order.
    set_eval_option("Vorn King Safety", "true");
    for (int i = 0; i < N; i++) forward[i] = king_of(fens[i]);
    for (int i = N - 1; i >= 0; i--) backward[i] = king_of(fens[i]);
    for (int i = 0; i < N; i++) EXPECT_EQ(forward[i], backward[i]) << fens[i];
    reset_eval_options();
}

// Empty slots hold keys that cannot belong to them. A king whose shelter key
// is 0 or 1 must still get its own value, on the first probe and on the next.
TEST(KingShortcuts, ShelterKeysLikeThoseOfEmptySlotsGetTheirOwnValues) {
    reset_eval_options();
    const char* fen = ATTACK_POSITIONS[0];
    const int expected = king_of(fen);
    Board board = board_of(fen);
    MaterialEntry material;
    material_compute(&board, &material);
    uint64_t salt =
        king_detail::SHELTER_SALT.value[WHITE][square_index[board_king(&board, WHITE)]][board.castling & 3];
    for (uint64_t key : {uint64_t{0}, uint64_t{1}}) {
        board.pawn_key = salt ^ key;
        for (int probe = 0; probe < 2; probe++) {
            int opening = 0;
            eval_king(&board, &material, opening);
            EXPECT_EQ(opening, expected) << "key " << key << " probe " << probe;
        }
    }
}
