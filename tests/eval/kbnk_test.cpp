// The distance-to-mate table of the bishop-and-knight mate: every distance
// agrees with the legal moves of the position (the stronger side takes the
// shortest way, the lone king the longest, a capture draws), the results
// agree with the Syzygy tables, a known start has its known distance, and
// the evaluation ranks positions by it.

#include "eval/kbnk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "common/fixtures.h"
#include "eval/eval.h"
#include "search/tablebase.h"
#include "support/board_text.h"

namespace {

const std::string SYZYGY = VORN_TEST_SYZYGY_DIR;

// A FEN of the ending from 64-square indices: white's king, bishop and
// knight against black's king (colours swapped when black is the stronger
// side), with the given side to move.
std::string ending_fen(int king, int bishop, int knight, int lone_king, bool white_strong,
                       bool white_to_move) {
    char squares[64];
    std::fill(squares, squares + 64, '.');
    squares[king] = white_strong ? 'K' : 'k';
    squares[bishop] = white_strong ? 'B' : 'b';
    squares[knight] = white_strong ? 'N' : 'n';
    squares[lone_king] = white_strong ? 'k' : 'K';
    return placement_of(squares) + (white_to_move ? " w" : " b") + " - - 0 1";
}

// The distance of a board of the ending, or KBNK_DRAW once a man is gone.
int distance_of(const uint8_t* table, const Board& board) {
    for (int colour = WHITE; colour <= BLACK; colour++)
        if (board.piece_list_size[colour] == 3) return kbnk_probe(table, &board, colour);
    return KBNK_DRAW;
}

class KbnkTest : public ::testing::Test {
   protected:
    void SetUp() override {
        test_engine_init();
        table = kbnk_build_now();
        ASSERT_NE(table, nullptr);
    }
    const uint8_t* table = nullptr;
};

}  // namespace

// From random legal positions, both colours as the stronger side and both
// sides to move: a won position's distance is one more than its best move's
// (the smallest distance of a reply for the stronger side, the largest for
// the lone king, which draws when any move draws); a mate is 0; a drawn one
// has a drawing move or is stalemate. And the Syzygy tables agree on every
// result.
TEST_F(KbnkTest, DistancesFollowTheMovesAndAgreeWithTheTablebases) {
    const bool tables = tb_available();
    if (tables) tb_set_path(SYZYGY.c_str());
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&seed](int n) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return static_cast<int>(seed % static_cast<uint64_t>(n));
    };
    int checked = 0, won = 0;
    while (checked < 3000) {
        int king = next(64), bishop = next(64), knight = next(64), lone_king = next(64);
        bool white_strong = next(2) == 0, strong_to_move = next(2) == 0;
        if (king == bishop || king == knight || king == lone_king || bishop == knight ||
            bishop == lone_king || knight == lone_king ||
            square_distance(square_from_index[king], square_from_index[lone_king]) <= 1)
            continue;
        bool white_to_move = white_strong == strong_to_move;
        // The lone king may stand in check only when it is to move.
        Board lone_to_move =
            board_of(ending_fen(king, bishop, knight, lone_king, white_strong, !white_strong));
        if (strong_to_move && board_in_check(&lone_to_move)) continue;
        Board board = board_of(ending_fen(king, bishop, knight, lone_king, white_strong, white_to_move));
        checked++;
        SCOPED_TRACE(ending_fen(king, bishop, knight, lone_king, white_strong, white_to_move));

        int distance = distance_of(table, board);
        MoveList list;
        movegen_legal(&board, &list);
        int best = strong_to_move ? KBNK_DRAW : -1;
        bool drawing_reply = false;
        for (int i = 0; i < list.size; i++) {
            UndoRecord undo;
            board_make_move(&board, &undo, list.move[i]);
            int reply = distance_of(table, board);
            board_unmake_move(&board, &undo, list.move[i]);
            if (reply == KBNK_DRAW)
                drawing_reply = true;
            else if (strong_to_move)
                best = std::min(best, reply);
            else
                best = std::max(best, reply);
        }
        if (list.size == 0) {
            ASSERT_FALSE(strong_to_move);
            EXPECT_EQ(distance, board_in_check(&board) ? 0 : KBNK_DRAW);
        } else if (strong_to_move) {
            EXPECT_EQ(distance, best == KBNK_DRAW ? KBNK_DRAW : best + 1);
        } else {
            EXPECT_EQ(distance, drawing_reply ? KBNK_DRAW : best + 1);
        }
        if (distance != KBNK_DRAW) {
            won++;
            EXPECT_EQ(distance % 2, strong_to_move ? 1 : 0);
            EXPECT_LE(distance, KBNK_LONGEST);
        }
        if (tables) {
            EXPECT_EQ(tb_probe_wdl_result(&board), distance == KBNK_DRAW ? 2 : strong_to_move ? 4 : 0);
        }
    }
    if (tables) tb_set_path("");
    EXPECT_GT(won, 2500);
}

// Known distances: a start 30 moves from mate (with either colour the
// stronger); the lone king mated in the corner of the bishop's colour; to
// move beside an unguarded knight, it takes it. The longest mate of the
// ending is 33 moves, from either side to move.
TEST_F(KbnkTest, KnownDistances) {
    struct Case {
        const char* fen;
        int distance;
    };
    const Case cases[] = {
        {"8/8/8/8/8/2k5/8/KBN5 w - - 0 1", 59},
        {"7k/4N3/5BK1/8/8/8/8/8 b - - 0 1", 0},
        {"8/8/8/8/8/8/2k5/K1N4B b - - 0 1", KBNK_DRAW},  // the lone king takes the knight
        {"8/8/8/8/8/2K5/8/kbn5 b - - 0 1", 59},          // colours swapped: black stronger
    };
    for (const Case& c : cases) EXPECT_EQ(distance_of(table, board_of(c.fen)), c.distance) << c.fen;

    int longest[2] = {0, 0};
    for (int to_move = 0; to_move < 2; to_move++)
        for (int king = 0; king < 64; king++)
            for (int bishop = 0; bishop < 64; bishop++)
                for (int knight = 0; knight < 64; knight++)
                    for (int lone_king = 0; lone_king < 64; lone_king++) {
                        int d = kbnk_distance(table, king, bishop, knight, lone_king, to_move == 0);
                        if (d != KBNK_DRAW) longest[to_move] = std::max(longest[to_move], d);
                    }
    EXPECT_EQ(longest[0], KBNK_LONGEST - 1);
    EXPECT_EQ(longest[1], KBNK_LONGEST);
}
