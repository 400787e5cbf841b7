// Pawn structure: the terms of each pawn, the entry's facts, the weight and
// the cache.

#include "eval/pawn.h"

#include <gtest/gtest.h>

#include "common/fixtures.h"
#include "eval_helpers.h"

namespace {

struct PawnCase {
    const char* fen;
    int opening, endgame;
    int second_white, second_black;
    int passed_white, passed_black;  // file sets, bit 0 = file a
    const char* front_white;         // nullptr: 0
    const char* front_black;
};

const PawnCase PAWN_CASES[] = {
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 1, 1, 0, 0, nullptr, nullptr},
    // a2 isolated, not open; a3 doubled, isolated, open and passed.
    {"4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", -40, -60, 1, 0, 1, 0, "a3", nullptr},
    // d2 backward and open (e5 guards e3-e5); e5 isolated, not open.
    {"4k3/8/8/4p3/4P3/8/3P4/4K3 w - - 0 1", -6, 10, 1, 0, 0, 0, nullptr, nullptr},
    // c4 a candidate (10 / 20); b6 and d6 isolated, not open.
    {"4k3/8/1p1p4/8/2P5/1P1P4/8/4K3 w - - 0 1", 30, 60, 0, 0, 0, 0, nullptr, nullptr},
    // A lone black pawn: isolated, open and passed; its own square as front.
    {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", 20, 20, 0, 0, 0, 1 << 4, nullptr, "e5"},
    // A neighbour one step ahead rescues the pawn behind it.
    {"4k3/8/8/8/3P4/4P3/8/4K3 w - - 0 1", 0, 0, 0, 0, (1 << 3) | (1 << 4), 0, nullptr, nullptr},
    // ... unless an enemy pawn beside the next squares stops it: e3 is then
    // backward and open; f5 isolated and open, not passed.
    {"4k3/8/8/5p2/3P4/4P3/8/4K3 w - - 0 1", 4, 10, 0, 0, 1 << 3, 0, nullptr, nullptr},
    // A candidate on rank 6 (35 / 70): one helper against one sentry, one
    // defender against one attacker; b7 is isolated and not open.
    {"4k3/1p6/2P5/1P6/8/8/8/4K3 w - - 0 1", 45, 90, 0, 1, 0, 0, nullptr, nullptr},
};

}  // namespace

TEST(Pawn, ComputesEveryField) {
    reset_eval_options();
    for (const PawnCase& c : PAWN_CASES) {
        SCOPED_TRACE(c.fen);
        Board board = board_of(c.fen);
        PawnEntry entry;
        pawn_compute(&board, &entry);
        EXPECT_EQ(entry.opening, c.opening);
        EXPECT_EQ(entry.endgame, c.endgame);
        EXPECT_EQ(entry.pawn_on_second[WHITE], c.second_white);
        EXPECT_EQ(entry.pawn_on_second[BLACK], c.second_black);
        EXPECT_EQ(entry.passed_files[WHITE], c.passed_white);
        EXPECT_EQ(entry.passed_files[BLACK], c.passed_black);
        EXPECT_EQ(entry.single_file_front[WHITE], c.front_white ? square_of(c.front_white) : 0);
        EXPECT_EQ(entry.single_file_front[BLACK], c.front_black ? square_of(c.front_black) : 0);
    }
}

TEST(Pawn, RankBonus) {
    test_engine_init();
    const int expected[9] = {0, 0, 0, 0, 26, 77, 154, 256, 0};
    for (int rank = 1; rank <= 8; rank++) EXPECT_EQ(rank_bonus[rank], expected[rank]);
}

TEST(Pawn, WeightAndCache) {
    reset_eval_options();
    clear_eval_tables();
    Board cached = board_of("4k3/8/8/8/8/P7/P7/4K3 w - - 0 1");
    PawnEntry entry;
    pawn_probe(&cached, &entry);
    EXPECT_EQ(entry.opening, -40);

    // A hit copies the slot: a marked slot proves that nothing was recomputed.
    PawnEntry* slot = &pawn_table[static_cast<uint32_t>(cached.pawn_key) & pawn_table_mask];
    EXPECT_EQ(slot->key_check, static_cast<uint32_t>(cached.pawn_key >> 32));
    slot->endgame = 777;
    pawn_probe(&cached, &entry);
    EXPECT_EQ(entry.endgame, 777);
    slot->endgame = -60;

    // A new weight reaches only entries computed afterwards.
    set_eval_option("Pawn Structure", "50");
    pawn_probe(&cached, &entry);
    EXPECT_EQ(entry.opening, -40);
    Board fresh = board_of("4k3/8/8/8/8/P7/P7/3K4 w - - 0 1");  // same pawns, same key
    pawn_probe(&fresh, &entry);
    EXPECT_EQ(entry.opening, -40);
    PawnEntry computed;
    pawn_compute(&cached, &computed);
    EXPECT_EQ(computed.opening, -20);
    EXPECT_EQ(computed.endgame, -30);
    // Weight 3 (1%): -40 * 3 / 256 truncates to 0, -60 * 3 / 256 too.
    set_eval_option("Pawn Structure", "1");
    pawn_compute(&cached, &computed);
    EXPECT_EQ(computed.opening, 0);
    EXPECT_EQ(computed.endgame, 0);
    reset_eval_options();
    clear_eval_tables();
}
