// Static exchange evaluation: attacker lists, x-rays and the exchange value.

#include "board/see.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/movegen.h"
#include "board_helpers.h"
#include "common/fixtures.h"

namespace {

using namespace board_test;

class SeeTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { test_engine_init(); }
};

// A pseudo-legal move by its text (SEE is blind to legality).
Move find_pseudo(const Board& board, const std::string& text) {
    MoveList list;
    movegen_all(&board, &list);
    return find_in_list(list, text);
}

TEST_F(SeeTest, ExchangeValues) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        int value;
    };
    const Case cases[] = {
        {"pawn takes knight defended by a pawn", "4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 225},
        {"queen takes pawn defended once", "4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -900},
        {"rook takes rook, rear rook joins by x-ray", "3r3k/3r4/8/8/8/8/3R4/3R3K w - - 0 1", "d2d7", 500},
        {"rook takes rook defended twice", "3r3k/3r4/8/8/8/8/3R4/7K w - - 0 1", "d2d7", 0},
        {"bishop takes, own queen behind it joins by x-ray", "4k3/8/5p2/4p3/8/2B5/1Q6/4K3 w - - 0 1", "c3e5",
         -125},
        {"pawn takes undefended rook and promotes", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", 1400},
        {"promotion to a knight", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8n", 725},
        {"quiet promotion onto a defended square", "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", -100},
        {"en passant without recapture", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
        {"en passant, a rook recaptures", "3rk3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
        {"en passant, own rook behind the captured pawn joins", "3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5d6",
         100},
        {"king alone defends: the defended capturer keeps its gain", "4k3/3p4/8/8/B7/8/8/3R2K1 w - - 0 1",
         "a4d7", 100},
        {"king recaptures an undefended capturer", "4k3/3p4/8/8/B7/8/8/6K1 w - - 0 1", "a4d7", -225},
        {"capture of an undefended man", "4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", "d1d5", 1000},
        {"quiet move onto a safe square", "4k3/8/4p3/8/8/8/8/3NK3 w - - 0 1", "d1c3", 0},
        {"knight steps into a pawn's attack", "4k3/8/8/8/4p3/8/8/4K1N1 w - - 0 1", "g1f3", -325},
        {"the king defends the knight", "4k3/8/8/8/4p3/8/6K1/6N1 w - - 0 1", "g1f3", -225},
        {"bishop lands where a pawn takes it", "4k3/8/2p5/8/8/8/8/4KB2 w - - 0 1", "f1b5", -325},
        {"pawn takes pawn, both sides defend", "4k3/8/4p3/3p4/1n2P3/8/8/3QK3 w - - 0 1", "e4d5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board board = board_of(c.fen);
        Move m = find_pseudo(board, c.move);
        ASSERT_NE(m, NO_MOVE) << c.move;
        EXPECT_EQ(see_move(&board, m), c.value);
    }
}

TEST_F(SeeTest, AttackersAreSortedCheapestLast) {
    // Black attacks d5 with king, queen, rook, bishop, knight and pawn.
    Board board = board_of("3r4/1b2n3/4p3/2k5/8/8/q7/4K3 w - - 0 1");
    AttackerList list;
    list.size = 0;
    see_gen_attackers(&list, &board, sq("d5"), BLACK);
    auto texts = [&list]() {
        std::vector<std::string> got;
        for (int i = 0; i < list.size; i++) got.push_back(square_text(list.square[i]));
        return got;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"c5", "a2", "d8", "b7", "e7", "e6"}));

    // Removing an entry keeps the order of the rest; a newcomer goes after
    // the men of a higher code.
    see_remove_attacker(&list, 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"c5", "d8", "b7", "e7", "e6"}));
    see_add_attacker(&list, &board, sq("a2"));
    EXPECT_EQ(texts(), (std::vector<std::string>{"c5", "a2", "d8", "b7", "e7", "e6"}));

    // White attacks d5 with nothing: an empty list.
    AttackerList white;
    white.size = 0;
    see_gen_attackers(&white, &board, sq("d5"), WHITE);
    EXPECT_EQ(white.size, 0);
}

TEST_F(SeeTest, XrayJoinsTheListOfItsOwnColour) {
    // Behind the white rook on d2 stand a white queen (d1); behind the black
    // bishop on b7, along the diagonal to d5, a black queen on a8.
    Board board = board_of("q3k3/1b6/8/8/8/8/3R4/3QK3 w - - 0 1");
    AttackerList lists[2];
    lists[WHITE].size = lists[BLACK].size = 0;
    see_add_xray(sq("d5"), lists, &board, sq("d2"));
    see_add_xray(sq("d5"), lists, &board, sq("b7"));
    ASSERT_EQ(lists[WHITE].size, 1);
    EXPECT_EQ(lists[WHITE].square[0], sq("d1"));
    ASSERT_EQ(lists[BLACK].size, 1);
    EXPECT_EQ(lists[BLACK].square[0], sq("a8"));

    // No x-ray off a line, nor through a man that does not slide along it.
    see_add_xray(sq("d5"), lists, &board, sq("c4"));  // nothing behind c4 on the diagonal
    see_add_xray(sq("d5"), lists, &board, sq("b4"));  // no line from b4 to d5
    see_add_xray(sq("e7"), lists, &board, sq("e2"));  // e1 holds the king, which does not slide
    EXPECT_EQ(lists[WHITE].size, 1);
    EXPECT_EQ(lists[BLACK].size, 1);
}

}  // namespace
