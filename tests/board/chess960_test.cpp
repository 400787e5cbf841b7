// Chess960: the three forms of the FEN castling field, castling from every
// kind of start (king or rook that does not move, rook beside the king, rook
// beyond the king's destination), perft counts of Chess960 positions through
// make/unmake with the record checked at every node, and castling's move text.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "board_helpers.h"
#include "common/fixtures.h"
#include "shell/position.h"

namespace {

using namespace board_test;

// Every test reads its FENs in Chess960 mode unless it says otherwise, and
// leaves the engine in classical mode.
class Chess960Test : public ::testing::Test {
   protected:
    void SetUp() override {
        test_engine_init();
        board_chess960 = true;
    }
    void TearDown() override { board_chess960 = false; }
};

// Sets the game board (which move text reads against) from a FEN.
void set_game(const char* fen) { board_from_fen(&position_board, fen); }

std::string text_of(Move move) {
    char text[8];
    move_to_string(move, text, sizeof text);
    return text;
}

bool is_legal(const Board& board, Move move) {
    MoveList list;
    movegen_legal(&board, &list);
    for (int i = 0; i < list.size; i++)
        if (list.move[i] == move) return true;
    return false;
}

// At every node the record agrees with its squares (keys included) and every
// take-back restores the record byte for byte; returns the leaf count.
uint64_t checked_perft(Board* board, int depth, std::string* failure) {
    if (!failure->empty()) return 0;
    std::string fault = board_fault(*board);
    if (!fault.empty()) {
        *failure = fault;
        return 0;
    }
    if (depth == 0) return 1;
    MoveList list;
    movegen_legal(board, &list);
    unsigned char before[BOARD_STATE_BYTES];
    memcpy(before, board, BOARD_STATE_BYTES);
    uint64_t nodes = 0;
    for (int i = 0; i < list.size && failure->empty(); i++) {
        UndoRecord undo;
        board_make_move(board, &undo, list.move[i]);
        nodes += checked_perft(board, depth - 1, failure);
        board_unmake_move(board, &undo, list.move[i]);
        if (failure->empty() && memcmp(before, board, BOARD_STATE_BYTES) != 0)
            *failure = "take-back did not restore the board";
        if (!failure->empty()) *failure = move_text(list.move[i]) + " " + *failure;
    }
    return nodes;
}

// Counts checked against an independent engine's "go perft" in Chess960
// mode. The castling fields use all three forms.
// Each row walks its whole tree with the record check (make walk depth =
// depth); the staged-generation walk is not used here.
const PerftCase chess960_perft_cases[] = {
    // Published Chess960 test positions (Shredder-FEN).
    {"frc1", "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 4, 326672, 4, 0},
    {"frc2", "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", 4, 667366, 4, 0},
    {"frc3", "b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", 4, 273318, 4, 0},
    {"frc4", "qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", 4, 382958, 4, 0},
    {"frc5", "1nbbnrkr/p1p1ppp1/3p4/1p3P1p/3Pq2P/8/PPP1P1P1/QNBBNRKR w HFhf - 0 9", 4, 1171749, 4, 0},
    {"frc6", "qnbnr1kr/ppp1b1pp/4p3/3p1p2/8/2NPP3/PPP1BPPP/QNB1R1KR w HEhe - 1 9", 4, 824055, 4, 0},
    {"frc7", "q1bnrkr1/ppppp2p/2n2p2/4b1p1/2NP4/8/PPP1PPPP/QNB1RRKB w ge - 1 9", 4, 732757, 4, 0},
    {"frc8", "qbn1brkr/ppp1p1p1/2n4p/3p1p2/P7/6PP/QPPPPP2/1BNNBRKR w HFhf - 0 9", 4, 465806, 4, 0},
    {"frc9", "qnnbbrkr/1p2ppp1/2pp3p/p7/1P5P/2NP4/P1P1PPP1/Q1NBBRKR w HFhf - 0 9", 4, 384260, 4, 0},
    {"frc10", "qn1rbbkr/ppp2p1p/1n1pp1p1/8/3P4/P6P/1PP1PPPK/QNNRBB1R w hd - 2 9", 4, 679699, 4, 0},
    // Start positions: 0 (king g, rook f beside it), rook beside the king on
    // both wings, king on b, king on the c and g files.
    {"start0", "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", 4, 201143, 4, 0},
    {"start_rkr", "rkrbbnqn/pppppppp/8/8/8/8/PPPPPPPP/RKRBBNQN w CAca - 0 1", 4, 164828, 4, 0},
    {"start_nrk", "nrkbbqrn/pppppppp/8/8/8/8/PPPPPPPP/NRKBBQRN w GBgb - 0 1", 4, 137243, 4, 0},
    {"start_qrk", "qrknrnbb/pppppppp/8/8/8/8/PPPPPPPP/QRKNRNBB w KQkq - 0 1", 4, 200587, 4, 0},
    {"start_rkn", "rknnqbbr/pppppppp/8/8/8/8/PPPPPPPP/RKNNQBBR w KQkq - 0 1", 4, 202499, 4, 0},
    {"start_bbr", "bbrqknnr/pppppppp/8/8/8/8/PPPPPPPP/BBRQKNNR w HChc - 0 1", 4, 197708, 4, 0},
    {"start_rnb", "rnbbqnkr/pppppppp/8/8/8/8/PPPPPPPP/RNBBQNKR w KQkq - 0 1", 4, 204061, 4, 0},
    // Rooks and kings alone: both wings, rooks beside the king, two rooks on
    // one wing (X-FEN names the inner one), kings that stay on b or g.
    {"classical_kqkq", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 4, 314346, 4, 0},
    {"classical_shredder", "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", 4, 314346, 4, 0},
    {"black_rooks_moved", "1r2k1r1/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 4, 369764, 4, 0},
    {"kings_b", "rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", 4, 242723, 4, 0},
    {"kings_g", "r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1", 4, 242097, 4, 0},
    {"inner_rook_b", "rr4kr/8/8/8/8/8/8/RR4KR w HBhb - 0 1", 4, 662230, 4, 0},
    {"outermost_rooks", "r1k3rr/8/8/8/8/8/8/R1K3RR w KQkq - 0 1", 4, 738989, 4, 0},
    {"rooks_beside", "2r1kr2/8/8/8/8/8/8/2R1KR2 w CFcf - 0 1", 4, 184478, 4, 0},
    {"king_c_rooks_bd", "1rkr3b/8/8/8/8/8/8/1RKR3B w BDbd - 0 1", 4, 358632, 4, 0},
    {"king_c_rooks_bg", "1r3kr1/8/8/8/8/8/8/1RK3R1 w BGbg - 0 1", 4, 193849, 4, 0},
    {"rooks_ae", "r1k1r3/8/8/8/8/8/8/R1K1R3 w AEae - 0 1", 4, 268704, 4, 0},
    // The rook on b1 shields c1 from a rook or queen on a1.
    {"uncovered_rook", "4k3/8/8/8/8/8/8/rRK4R w BH - 0 1", 4, 57884, 4, 0},
    {"uncovered_queen", "4k3/8/8/8/8/8/8/qRK2R2 w BF - 0 1", 4, 93142, 4, 0},
    {"enemy_rook_on_path", "1k6/8/8/8/8/8/8/RK4r1 w A - 0 1", 4, 11064, 4, 0},
    {"bishop_on_path", "4k3/8/8/8/8/8/3b4/1R4KR w BH - 0 1", 4, 86904, 4, 0},
    {"rook_attacks_g1", "4k3/8/8/8/8/8/6r1/1R4KR w BH - 0 1", 4, 6811, 4, 0},
    {"knight_a1", "4k3/8/8/8/8/8/8/nR4KR w BH - 0 1", 4, 30135, 4, 0},
};

TEST_F(Chess960Test, PerftMatchesReferenceWithRecordCheckedAtEveryNode) {
    for (const PerftCase& c : chess960_perft_cases) {
        SCOPED_TRACE(c.name);
        Board board = board_of(c.fen);
        std::string failure;
        EXPECT_EQ(checked_perft(&board, c.depth, &failure), c.nodes);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(perft(&board, c.depth), c.nodes);  // the engine's own count
    }
}

// The castling field in each form: the rights granted and their rooks.
TEST_F(Chess960Test, CastlingFieldFormsAndDroppedRights) {
    struct Case {
        const char* fen;
        int rights;
        const char* rooks[4];  // by right: white short, white long, black short, black long
    };
    const Case cases[] = {
        // KQkq: the outermost rook on each side of the king.
        {"rr4kr/8/8/8/8/8/8/RR4KR w KQkq - 0 1", 15, {"h1", "a1", "h8", "a8"}},
        // Shredder-FEN and X-FEN name the inner rook by its file.
        {"rr4kr/8/8/8/8/8/8/RR4KR w HBhb - 0 1", 15, {"h1", "b1", "h8", "b8"}},
        {"rr4kr/8/8/8/8/8/8/RR4KR w KBkb - 0 1", 15, {"h1", "b1", "h8", "b8"}},
        {"rkr5/8/8/8/8/8/8/RKR5 w CAca - 0 1", 15, {"c1", "a1", "c8", "a8"}},
        {"rkr5/8/8/8/8/8/8/RKR5 w KQkq - 0 1", 15, {"c1", "a1", "c8", "a8"}},
        // A right whose rook is missing, or whose king is off its back rank,
        // is dropped; so is a letter that names the king's own file.
        {"4k3/8/8/8/8/8/8/R3K3 w KQkq - 0 1", CASTLE_WHITE_LONG, {"", "a1", "", ""}},
        {"r3k2r/8/8/8/8/8/4K3/R6R w KQkq - 0 1",
         CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG,
         {"", "", "h8", "a8"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w EGe - 0 1", 0, {"", "", "", ""}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board = board_of(c.fen);
        EXPECT_EQ(board.castling, c.rights);
        for (int right = 0; right < 4; right++) {
            if ((c.rights & (1 << right)) == 0) continue;
            EXPECT_EQ(board.castle_rule[right].rook_from, sq(c.rooks[right])) << "right " << right;
        }
    }
}

TEST_F(Chess960Test, ClassicalModeReadsOnlyClassicalRights) {
    board_chess960 = false;
    Board board = board_of("rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1");  // kings off e1/e8
    EXPECT_EQ(board.castling, 0);
    board = board_of("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(board.castling, 15);
}

// Castling as the king taking its own rook: legal or not, and where the king
// and the rook stand afterwards.
TEST_F(Chess960Test, CastlingEdgeCases) {
    struct Case {
        const char* name;
        const char* fen;
        const char* text;
        bool legal;
        const char* king_to;
        const char* rook_to;
    };
    const Case cases[] = {
        {"king b1 long", "4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", true, "c1", "d1"},
        {"king b1 short", "4k3/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1", true, "g1", "f1"},
        {"king g1 does not move", "4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", true, "g1", "f1"},
        {"king c1 does not move", "4k3/8/8/8/8/8/8/R1K5 w A - 0 1", "c1a1", true, "c1", "d1"},
        {"rook beside the king swaps", "4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", true, "g1", "f1"},
        {"rook beside the king long", "4k3/8/8/8/8/8/8/2RK4 w C - 0 1", "d1c1", true, "c1", "d1"},
        {"rook f1 does not move", "4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", true, "g1", "f1"},
        {"rook d1 does not move", "4k3/8/8/8/8/8/8/3RK3 w D - 0 1", "e1d1", true, "c1", "d1"},
        {"black king b8", "rk6/8/8/8/8/8/8/4K3 b a - 0 1", "b8a8", true, "c8", "d8"},
        {"out of check", "4k3/8/8/8/8/8/1r6/1K5R w H - 0 1", "b1h1", false, "", ""},
        {"out of check, king stays", "4k3/6r1/8/8/8/8/8/6KR w H - 0 1", "g1h1", false, "", ""},
        {"through an attacked square", "4r1k1/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1", false, "", ""},
        {"onto an attacked square", "6rk/7p/8/8/8/8/8/1K5R w H - 0 1", "b1h1", false, "", ""},
        {"rook's square attacked is no bar", "1r2k3/8/8/8/8/8/8/1R2K3 w B - 0 1", "e1b1", true, "c1", "d1"},
        {"rook leaving b1 uncovers c1", "4k3/8/8/8/8/8/8/rRK5 w B - 0 1", "c1b1", false, "", ""},
        {"rook destination occupied", "4k3/8/8/8/8/8/8/RK1N4 w A - 0 1", "b1a1", false, "", ""},
        {"king path occupied", "4k3/8/8/8/8/8/8/1K2B2R w H - 0 1", "b1h1", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_game(c.fen);
        Move move = move_from_string(c.text);
        ASSERT_TRUE(move_is_castle(move)) << c.text;
        ASSERT_EQ(is_legal(position_board, move), c.legal);
        if (!c.legal) continue;
        EXPECT_EQ(text_of(move), c.text);
        Board board = position_board;
        Square king_from = move_from(move);
        Square rook_from = sq(c.text + 2);
        Piece king = board.squares[king_from], rook = board.squares[rook_from];
        UndoRecord undo;
        board_make_move(&board, &undo, move);
        EXPECT_EQ(board.squares[sq(c.king_to)], king);
        EXPECT_EQ(board.squares[sq(c.rook_to)], rook);
        if (king_from != sq(c.king_to) && king_from != sq(c.rook_to)) {
            EXPECT_EQ(board.squares[king_from], EMPTY);
        }
        if (rook_from != sq(c.king_to) && rook_from != sq(c.rook_to)) {
            EXPECT_EQ(board.squares[rook_from], EMPTY);
        }
        EXPECT_EQ(board.castling & (board.side_to_move == WHITE ? 12 : 3), 0);
        EXPECT_EQ(board_fault(board), "");
        board_unmake_move(&board, &undo, move);
        EXPECT_EQ(memcmp(&board, &position_board, BOARD_STATE_BYTES), 0);
    }
}

TEST_F(Chess960Test, RightOfACapturedRookIsGone) {
    // The bishop takes the h1 rook: white keeps only the a1 right, which goes
    // when the king moves.
    Board board = board_of("4k3/8/8/8/8/8/6b1/RK5R b HA - 0 1");
    ASSERT_TRUE(play(&board, "g2h1"));
    EXPECT_EQ(board.castling, CASTLE_WHITE_LONG);
    ASSERT_TRUE(play(&board, "b1c1"));
    EXPECT_EQ(board.castling, 0);
    EXPECT_EQ(board_fault(board), "");
}

TEST_F(Chess960Test, MoveTextOfCastlingInBothModes) {
    struct Case {
        bool chess960;
        const char* fen;
        const char* text;   // read
        const char* shown;  // written back
    };
    const Case cases[] = {
        {true, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1h1"},
        {true, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "e1a1"},
        {true, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", "e8h8"},
        {true, "rr4kr/8/8/8/8/8/8/RR4KR w HBhb - 0 1", "g1b1", "g1b1"},
        // Classical mode writes the king's two-column move and reads both.
        {false, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1g1"},
        {false, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1"},
        {false, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", "e8c8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.fen);
        board_chess960 = c.chess960;
        set_game(c.fen);
        Move move = move_from_string(c.text);
        EXPECT_TRUE(move_is_castle(move));
        EXPECT_TRUE(is_legal(position_board, move));
        EXPECT_EQ(text_of(move), c.shown);
    }
    // Every legal move of a Chess960 position reads back from its own text.
    board_chess960 = true;
    set_game("1r3kr1/8/8/8/8/8/8/1RK3R1 w BGbg - 0 1");
    MoveList list;
    movegen_legal(&position_board, &list);
    int castles = 0;
    for (int i = 0; i < list.size; i++) {
        castles += move_is_castle(list.move[i]);
        EXPECT_EQ(move_from_string(text_of(list.move[i]).c_str()), list.move[i]) << text_of(list.move[i]);
    }
    EXPECT_EQ(castles, 1);  // c1b1; the king may not go to g1 under the g8 rook
}

// An en-passant capture that blocks a sliding check (a set-up position only).
TEST(EvasionEnPassant, CaptureThatBlocksASliderIsGenerated) {
    test_engine_init();
    Board board = board_of("8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3 0 1");
    EXPECT_NE(find_legal(board, "e4d3"), NO_MOVE);
    EXPECT_FALSE(board_is_checkmated(&board));
    const uint64_t expected[] = {6, 121, 711};
    for (int depth = 1; depth <= 3; depth++) {
        std::string failure;
        EXPECT_EQ(checked_perft(&board, depth, &failure), expected[depth - 1]) << "depth " << depth;
        EXPECT_EQ(failure, "");
    }
}

}  // namespace
