// The "position" command: start position, FEN and move list, and the handling
// of move lists that are malformed, illegal or longer than the key history.

#include "shell/position.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "board_compare.h"
#include "common/fixtures.h"

namespace {

constexpr uint64_t START_KEY = 0x463B96181691FC9CULL;
constexpr uint64_t KEY_AFTER_E4 = 0x823C9B50FD114196ULL;

// Runs the command as the dispatcher would and returns what it printed.
std::string run_position(const std::string& command) {
    test_engine_init();
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    testing::internal::CaptureStdout();
    parse_position(line.data());
    return testing::internal::GetCapturedStdout();
}

// Plays the moves on a board with make-move and returns the key before each.
std::vector<uint64_t> keys_before(Board board, const std::vector<const char*>& moves) {
    std::vector<uint64_t> keys;
    Board saved = position_board;
    for (const char* text : moves) {
        position_board = board;
        Move move = move_from_string(text);
        keys.push_back(board.position_key);
        UndoRecord undo;
        board_make_move(&board, &undo, move);
    }
    position_board = saved;
    return keys;
}

}  // namespace

TEST(PositionCommand, WithoutFenSetsTheStartPosition) {
    const char* commands[] = {"position startpos", "position anything", "position startpos moves",
                              "position startpos moves ", "position startpos moves   "};
    for (const char* command : commands) {
        position_board = board_of("4k3/8/8/8/8/8/8/4K3 b - - 7 1");
        EXPECT_EQ(run_position(command), "") << command;
        expect_same_position(position_board, board_of(START_FEN), command);
        EXPECT_EQ(position_board.position_key, START_KEY) << command;
        EXPECT_EQ(position_board.key_history_size, 0) << command;
    }
}

TEST(PositionCommand, PlaysTheMovesIntoTheKeyHistory) {
    const char* commands[] = {"position startpos moves e2e4 e7e5", "position startpos moves e2e4  e7e5",
                              "position startpos moves e2e4 e7e5 ",
                              "position fen "
                              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4 e7e5"};
    for (const char* command : commands) {
        EXPECT_EQ(run_position(command), "") << command;
        expect_board_consistent(position_board, command);
        expect_same_position(position_board,
                             board_of("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"),
                             command);
        EXPECT_EQ(position_board.side_to_move, WHITE);
        ASSERT_EQ(position_board.key_history_size, 2) << command;
        EXPECT_EQ(position_board.key_history[0], START_KEY);
        EXPECT_EQ(position_board.key_history[1], KEY_AFTER_E4);
    }
}

TEST(PositionCommand, ReadsFenAndSpecialMoves) {
    struct Case {
        const char* command;
        const char* reached;
    };
    const Case cases[] = {
        {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8q", "Q3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8n", "N3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1",
         "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8",
         "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 1"},
        {"position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1 moves e5d6", "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 37 1", "4k3/8/8/8/8/8/8/4K3 w - - 37 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_position(c.command), "") << c.command;
        expect_board_consistent(position_board, c.command);
        expect_same_position(position_board, board_of(c.reached), c.command);
    }
    // The rook's move came with the king's: only black's flags are left.
    run_position("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1");
    EXPECT_EQ(position_board.castling, CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG);
    EXPECT_EQ(position_board.squares[F1], WHITE_ROOK);
}

// A malformed or illegal move ends the move list: the position reached so far
// stays, and one info line names the move.
TEST(PositionCommand, StopsAtAMoveThatCannotBePlayed) {
    struct Case {
        const char* command;
        const char* text;     // the move as the info line names it
        const char* reached;  // the position before that move
        int played;           // moves played before it
    };
    const char* start_after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    const char* promotion = "4k3/P7/8/8/8/8/8/4K3 w - - 0 1";
    const Case cases[] = {
        {"position startpos moves e2e4 e3e4 d7d5", "e3e4", start_after_e4, 1},  // empty square
        {"position startpos moves g1e2", "g1e2", START_FEN, 0},                 // onto an own man
        {"position startpos moves e2e4 d2d4", "d2d4", start_after_e4, 1},       // not the side to move
        {"position startpos moves e2e5", "e2e5", START_FEN, 0},                 // not a pawn move
        {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8x", "a7a8x", promotion, 0},
        {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8Q", "a7a8Q", promotion, 0},
        {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8", "a7a8", promotion, 0},  // no piece named
        {"position startpos moves g1f3q", "g1f3q", START_FEN, 0},        // letter on a knight move
        {"position startpos moves e2e4 e7e", "e7e", start_after_e4, 1},  // cut short at the end
        {"position startpos moves e2e4 e7", "e7", start_after_e4, 1},
        {"position startpos moves e2e4 e7 e5", "e7", start_after_e4, 1},
        {"position startpos moves e2e9", "e2e9", START_FEN, 0},
        {"position startpos moves null", "null", START_FEN, 0},
        {"position fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1 moves e2d3", "e2d3",  // pinned bishop
         "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", 0},
        {"position fen r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1 moves e1g1", "e1g1",  // through an attack
         "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", 0},
        {"position fen 4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1 moves e5d6", "e5d6",  // no en-passant right
         "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", 0},
    };
    for (const Case& c : cases) {
        std::string output = run_position(c.command);
        EXPECT_EQ(output, std::string("info string illegal move ") + c.text + "\n") << c.command;
        expect_board_consistent(position_board, c.command);
        expect_same_position(position_board, board_of(c.reached), c.command);
        EXPECT_EQ(position_board.key_history_size, c.played) << c.command;
    }
}

// Knights going out and back 3000 times: 12000 plies, three times the
// capacity of the key history.
TEST(PositionCommand, KeepsAVeryLongMoveListWithinTheKeyHistory) {
    const int rounds = 3000;
    std::string command = "position startpos moves";
    for (int i = 0; i < rounds; i++) command += " g1f3 g8f6 f3g1 f6g8";
    EXPECT_EQ(run_position(command), "");

    expect_board_consistent(position_board, "after the shuffle");
    const int plies = 4 * rounds;
    expect_same_position(position_board,
                         board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 12000 1"),
                         "after the shuffle");
    EXPECT_EQ(position_board.halfmove_clock, plies);

    // The keys that remain are the last ones played, in order: the key before
    // ply j is that of the cycle's position j mod 4.
    std::vector<uint64_t> cycle = keys_before(board_of(START_FEN), {"g1f3", "g8f6", "f3g1", "f6g8"});
    int kept = position_board.key_history_size;
    ASSERT_GE(kept, HISTORY_USEFUL);
    for (int i = 0; i < kept; i++) {
        int ply = plies - kept + i;
        ASSERT_EQ(position_board.key_history[i], cycle[ply % 4]) << "entry " << i << " of " << kept;
    }

    // The position repeats: the current key is found among the kept keys at
    // every fourth ply back.
    for (int back = 4; back <= HISTORY_USEFUL; back += 4)
        EXPECT_EQ(position_board.key_history[kept - back], position_board.position_key) << back;
}

TEST(PositionCommand, KeepsAHugeHalfMoveClockWithinTheKeyHistory) {
    const char* command =
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 100000 1 moves g1f3 g8f6 f3g1";
    EXPECT_EQ(run_position(command), "");
    expect_board_consistent(position_board, command);
    expect_same_position(
        position_board, board_of("rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 100003 1"), command);
    int size = position_board.key_history_size;
    ASSERT_GE(size, 3);
    std::vector<uint64_t> keys = keys_before(board_of(START_FEN), {"g1f3", "g8f6", "f3g1"});
    for (int i = 0; i < 3; i++) EXPECT_EQ(position_board.key_history[size - 3 + i], keys[i]) << i;
}
