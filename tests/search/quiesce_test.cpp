// Quiescence search and the draw tests it shares with the full-width search.

#include "search/quiesce.h"

#include "board/legal.h"
#include "search/node.h"
#include "search_fixture.h"

namespace search_test {
namespace {

class QuiescenceTest : public SearchTest {
   protected:
    // Quiet checks are left out unless a case asks for them.
    static int quiesce(Board& board, int alpha, int beta, int check_limit = 1, int height = 1) {
        qs_check_limit = check_limit;
        Move pv[PV_SIZE];
        return quiescence_search(&board, alpha, beta, 0, height, pv);
    }
    static int stand_pat(const Board& board) { return eval_position(&board, -30000, 30000); }
};

TEST_F(QuiescenceTest, CheckWithoutEvasionIsMateAtTheHeight) {
    Board board = board_of("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    EXPECT_EQ(quiesce(board, -30000, 30000, 1, 9), 9 - 30000);
}

TEST_F(QuiescenceTest, BareKingStalematedInACornerScoresZero) {
    // The king on a8 has no move and is not in check; the stand pat would say
    // Black is lost.
    Board board = board_of("k7/2K5/1P6/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(quiesce(board, -30000, 30000), 0);
    EXPECT_TRUE(king_corner_stalemate(&board, BLACK));
}

TEST_F(QuiescenceTest, KingCornerStalemateNeedsACornerAndNoFreeNeighbour) {
    struct Case {
        const char* fen;
        int colour;
        bool expected;
    };
    const Case cases[] = {
        {"k7/2K5/1P6/8/8/8/8/8 b - - 0 1", BLACK, true},
        {"k7/2K5/8/8/8/8/8/8 b - - 0 1", BLACK, false},    // a7 is free
        {"8/8/8/8/8/8/5K2/7k b - - 0 1", BLACK, false},    // h2 is free
        {"7k/7p/8/8/8/8/8/4K1R1 b - - 0 1", BLACK, true},  // own pawn on h7 ignored
        {"k7/8/8/8/8/5K2/6Q1/8 w - - 0 1", WHITE, false},  // not on a corner
        {"1r2k3/8/8/8/8/8/7r/K7 w - - 0 1", WHITE, true},  // a2, b1 and b2 covered by the rooks
    };
    for (const Case& c : cases) {
        Board board = board_of(c.fen);
        EXPECT_EQ(king_corner_stalemate(&board, c.colour), c.expected) << c.fen;
    }
}

TEST_F(QuiescenceTest, DeltaPruningSkipsCapturesThatCannotReachAlpha) {
    // White can only take a pawn (estimate stand pat + 50 + 100) or, in the
    // second position, a knight (estimate stand pat + 375).
    const char* pawn_capture = "4k3/7p/8/3p4/4P3/8/P7/4K3 w - - 0 1";
    const char* knight_capture = "4k3/7p/8/3n4/4P3/8/P7/4K3 w - - 0 1";

    Board board = board_of(pawn_capture);
    int stand = stand_pat(board);
    uint64_t nodes = search_info.node_count;
    EXPECT_EQ(quiesce(board, stand + 200, stand + 201), stand + 150);
    EXPECT_EQ(search_info.node_count, nodes + 1);

    // A wide window never prunes: the capture is searched.
    nodes = search_info.node_count;
    quiesce(board, stand + 200, stand + 202);
    EXPECT_GT(search_info.node_count, nodes + 1);

    // With delta pruning off the capture is searched as well.
    set_option("Delta Pruning", "false");
    nodes = search_info.node_count;
    quiesce(board, stand + 200, stand + 201);
    EXPECT_GT(search_info.node_count, nodes + 1);
    set_option("Delta Pruning", "true");

    Board knight = board_of(knight_capture);
    stand = stand_pat(knight);
    nodes = search_info.node_count;
    quiesce(knight, stand + 200, stand + 201);
    EXPECT_GT(search_info.node_count, nodes + 1);
}

TEST_F(QuiescenceTest, OnlyQueenPromotionsAreTriedOutsideCheck) {
    // b8=Q is the only move searched: the three under-promotions are skipped
    // and Black has nothing to capture afterwards.
    Board board = board_of("8/1P5p/8/8/7k/8/P7/4K3 w - - 0 1");
    uint64_t nodes = search_info.node_count;
    quiesce(board, -30000, 30000);
    EXPECT_EQ(search_info.node_count, nodes + 2);
}

TEST_F(QuiescenceTest, QuietChecksFollowTheCheckLimit) {
    // White mates with the quiet Rh8 only if quiet checks are generated at
    // depth 0; a limit of 1 leaves just the stand pat.
    Board board = board_of("k7/8/1K6/8/8/8/8/7R w - - 0 1");
    int stand = stand_pat(board);
    EXPECT_EQ(quiesce(board, -30000, 30000, 0, 3), 30000 - 4);
    EXPECT_EQ(quiesce(board, -30000, 30000, 1, 3), stand);
}

TEST_F(QuiescenceTest, LosingCapturesAreSkipped) {
    // Nxd5 loses the knight to exd5: only the stand pat remains. Exd5 (pawn
    // takes pawn) is always tried.
    Board losing = board_of("4k3/8/4p3/3p4/8/2N5/P7/4K3 w - - 0 1");
    uint64_t nodes = search_info.node_count;
    EXPECT_EQ(quiesce(losing, -30000, 30000), stand_pat(losing));
    EXPECT_EQ(search_info.node_count, nodes + 1);

    Board even = board_of("4k3/8/4p3/3p4/4P3/8/P7/4K3 w - - 0 1");
    nodes = search_info.node_count;
    quiesce(even, -30000, 30000);
    EXPECT_GT(search_info.node_count, nodes + 1);
}

TEST_F(QuiescenceTest, HeightLimitReturnsTheEvaluation) {
    Board board = board_of("4k3/7p/8/3n4/4P3/8/P7/4K3 w - - 0 1");
    uint64_t nodes = search_info.node_count;
    EXPECT_EQ(quiesce(board, -30000, 30000, 1, 255), stand_pat(board));
    EXPECT_EQ(search_info.node_count, nodes + 1);
}

TEST(DangerousMoves, PawnsNearPromotionAndQueensAreNeverDeltaPruned) {
    struct Case {
        const char* fen;
        const char* move;
        bool dangerous;
    };
    const Case cases[] = {
        {"4k3/8/1p6/2P5/8/8/8/4K3 w - - 0 1", "c5b6", false},  // ordinary pawn capture
        {"4k3/8/2P5/8/8/8/8/4K3 w - - 0 1", "c6c7", true},     // pawn to the seventh rank
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2", false},
        {"4k3/8/8/8/3q4/8/2N5/4K3 w - - 0 1", "c2d4", true},  // queen captured
        {"4k3/8/8/8/8/8/3p4/2N4K w - - 0 1", "c1d3", false},  // quiet knight move
        {"4k3/8/8/8/8/8/3p4/2Q4K w - - 0 1", "c1d2", true},   // pawn about to promote taken
        {"4k3/3p4/8/8/8/8/8/3QK3 b - - 0 1", "d7d5", false},  // black double step
        {"4k3/8/8/8/8/8/1p6/4K3 b - - 0 1", "b2b1q", true},   // black reaches its eighth rank
    };
    for (const Case& c : cases) {
        Board board = board_of(c.fen);
        EXPECT_EQ(move_is_dangerous(find_move(board, c.move), &board), c.dangerous) << c.fen << " " << c.move;
    }
}

TEST(DrawTests, RepetitionLooksBackOverEvenDistancesWithinTheClock) {
    Board board = board_of(START_FEN);
    play(board, {"g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_TRUE(position_repeated(&board));
    play(board, {"b1c3", "b8c6", "c3b1", "c6b8"});
    EXPECT_TRUE(position_repeated(&board));  // 4 and 8 plies back

    // A pawn move resets the clock: nothing before it can repeat.
    Board reset = board_of(START_FEN);
    play(reset, {"g1f3", "g8f6", "f3g1", "f6g8", "e2e4", "e7e5", "g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_TRUE(position_repeated(&reset));
    Board reset2 = board_of(START_FEN);
    play(reset2, {"g1f3", "g8f6", "f3g1", "f6g8", "e2e4", "g8f6", "g1f3", "f6g8"});
    EXPECT_FALSE(position_repeated(&reset2));

    // A clock that reaches further back than the history goes: the test
    // stops at the oldest key instead of reading before the array.
    Board fen = board_of("4k3/8/8/8/8/8/4P3/4K2R w - - 60 80");
    fen.key_history_size = 5;
    for (int i = 0; i < 5; i++) fen.key_history[i] = fen.position_key + 1;
    EXPECT_FALSE(position_repeated(&fen));
    fen.key_history[1] = fen.position_key;  // 4 plies back
    EXPECT_TRUE(position_repeated(&fen));
}

TEST(DrawTests, FiftyMovesDrawUnlessTheHundredthPlyMated) {
    struct Case {
        const char* fen;
        bool drawn;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K2R w - - 100 80", true},
        {"4k3/8/8/8/8/8/4P3/4K2R w - - 130 80", true},
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 100 3", false},
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 101 3", true},
    };
    for (const Case& c : cases) {
        Board board = board_of(c.fen);
        EXPECT_EQ(fifty_move_draw(&board), c.drawn) << c.fen;
    }
}

}  // namespace
}  // namespace search_test

namespace search_test {
namespace {

// The quiet-check stage offers castling only when the enemy king stands on
// the f- or d-file or on the castling side's back rank: every castle that
// checks must meet that condition, including checks along the back rank
// and along the rook's new file.
TEST(CastlingChecks, OnlyWithTheEnemyKingOnTheRookFilesOrTheBackRank) {
    test_engine_init();
    struct Case {
        const char* fen;
        int checking;  // castling moves that give check
    };
    const Case cases[] = {
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 1},    // rook lands on the king's file
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 1},    // the d-file, long side
        {"8/8/8/8/8/8/8/R3K2k w Q - 0 1", 1},     // along the back rank past the king's old square
        {"r3k2r/8/8/8/8/8/8/5K2 b kq - 0 1", 1},  // Black short castle onto the f-file
        {"r3k2r/8/8/8/8/8/8/3K4 b kq - 0 1", 1},  // Black long castle onto the d-file
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", 0},  // e-file king: no castle checks
        {"6k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", 0},
        {"5k2/5p2/8/8/8/8/8/4K2R w K - 0 1", 0},  // on the f-file but shielded
    };
    for (const Case& c : cases) {
        Board board = board_of(c.fen);
        MoveList list;
        list.size = 0;
        movegen_castling(&board, &list);
        int me = board.side_to_move;
        Square king = board_king(&board, me ^ 1);
        int file = square_file(king);
        bool may_check = file == square_file(F1) || file == square_file(D1) ||
                         square_row(king) == square_row(me == WHITE ? A1 : A8);
        int checking = 0;
        for (int i = 0; i < list.size; i++) {
            if (!move_gives_check(&board, list.move[i])) continue;
            checking++;
            EXPECT_TRUE(may_check) << c.fen;
        }
        EXPECT_EQ(checking, c.checking) << c.fen;
    }
}

}  // namespace
}  // namespace search_test
