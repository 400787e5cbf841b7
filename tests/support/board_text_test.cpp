// The support library's text helpers, which the tests and the tools trust to
// read fixtures and engine output: square names, move text written on the
// board layer alone, and finding moves by their text.

#include "support/board_text.h"

#include <gtest/gtest.h>

#include <string>

#include "common/fixtures.h"
#include "shell/position.h"
#include "support/tree_walk.h"

namespace {

TEST(SupportSquareText, NamesAndSquaresAgree) {
    struct Case {
        const char* name;
        Square square;
    };
    const Case cases[] = {
        {"a1", 0x44},
        {"h1", 0x4B},
        {"a8", 0xB4},
        {"h8", 0xBB},
        {"e4", 0x78},
        // The first two characters count: "g8q" is the target of a promotion.
        {"g8q", 0xBA},
        {"i1", NO_SQUARE},
        {"a9", NO_SQUARE},
        {"a0", NO_SQUARE},
        {"A1", NO_SQUARE},
        {"a", NO_SQUARE},
        {"", NO_SQUARE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(square_of(c.name), c.square) << '"' << c.name << '"';
        if (c.square != NO_SQUARE) {
            EXPECT_EQ(square_text(c.square), std::string(c.name, 2));
        }
    }
    EXPECT_EQ(square_of(nullptr), NO_SQUARE);
}

// Over trees full of castlings, en-passant captures and promotions, the text
// of every legal move is what the engine writes, and finding it by that text
// gives the move back.
TEST(SupportMoveText, AgreesWithTheEngineAndFindsEveryLegalMove) {
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        Board board = board_of(fen);
        std::string failure;
        long moves = 0;
        walk_tree(&board, 2, [&](Board* b, int) {
            MoveList list;
            movegen_legal(b, &list);
            for (int i = 0; i < list.size && failure.empty(); i++) {
                Move m = list.move[i];
                char engine_text[8];
                move_to_string(m, engine_text, sizeof engine_text);
                if (move_text(m) != engine_text) failure = move_text(m) + " written " + engine_text;
                if (find_legal(*b, move_text(m)) != m) failure = "lookup of " + move_text(m);
                moves++;
            }
        });
        EXPECT_EQ(failure, "");
        EXPECT_GT(moves, 1000);
    }
    EXPECT_EQ(move_text(NO_MOVE), "0000");
    EXPECT_EQ(move_text(NULL_MOVE), "null");
}

// The FEN text read back gives the same position, down to the clock and the
// en-passant square, over a tree with castlings, captures en passant and
// promotions.
TEST(SupportFenText, ReadsBackAsTheSamePosition) {
    EXPECT_EQ(fen_of(board_of(START_FEN)), START_FEN);
    const std::string fixtures[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1",
        "8/1P6/8/8/8/8/6p1/k6K w - - 37 1",
    };
    for (const std::string& fen : fixtures) {
        EXPECT_EQ(fen_of(board_of(fen)), fen);
        Board board = board_of(fen);
        std::string failure;
        walk_tree(&board, 2, [&](Board* b, int) {
            Board again = board_of(fen_of(*b));
            if (failure.empty() && (again.position_key != b->position_key ||
                                    again.halfmove_clock != b->halfmove_clock || fen_of(again) != fen_of(*b)))
                failure = fen_of(*b);
        });
        EXPECT_EQ(failure, "") << fen;
    }
}

TEST(SupportMoveText, LookupAndPlayRejectWhatTheBoardCannotPlay) {
    Board board = board_of(START_FEN);
    const Board before = board;
    for (const char* text : {"e2e5", "e1g1", "e7e5", "e2e4q", "", "zz"}) {
        EXPECT_EQ(find_legal(board, text), NO_MOVE) << text;
        EXPECT_FALSE(play_text(&board, text)) << text;
    }
    EXPECT_EQ(board.position_key, before.position_key);
    ASSERT_TRUE(play_text(&board, "e2e4"));
    EXPECT_EQ(board.side_to_move, BLACK);
    EXPECT_EQ(board.squares[square_of("e4")], before.squares[square_of("e2")]);
}

}  // namespace
