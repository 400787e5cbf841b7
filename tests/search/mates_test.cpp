// The basic mates against a lone king played out in-process, without
// tablebases: each start is mated within the 50-move rule when both sides
// search a fixed number of nodes a move (the lone side defends with the same
// search), so the result depends on the code alone, not on the machine.

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "common/fixtures.h"
#include "eval/eval.h"
#include "eval/kbnk.h"
#include "search/search.h"
#include "search/tt.h"
#include "shell/option.h"
#include "shell/position.h"
#include "support/board_text.h"

namespace {

// Nodes a move for either side: some tens of milliseconds of search, less than
// a game at 0.1 s a move gives.
constexpr uint64_t NODES_PER_MOVE = 60000;

// How a game from a start ended: mate of the lone king, stalemate, or the
// fifty-move rule (no capture or pawn move is possible, so the clock runs from
// the start).
enum class Outcome { MATE, STALEMATE, FIFTY_MOVES };

struct Played {
    Outcome outcome;
    int plies;
    std::string moves;
};

// Plays the game out from the start, each side choosing with a search of
// NODES_PER_MOVE nodes, the table kept between moves as in a game.
Played play_out(const char* fen) {
    board_from_fen(&position_board, fen);
    tt_clear();
    Played played{Outcome::FIFTY_MOVES, 0, ""};
    for (;;) {
        MoveList list;
        movegen_legal(&position_board, &list);
        if (list.size == 0) {
            played.outcome = board_in_check(&position_board) ? Outcome::MATE : Outcome::STALEMATE;
            return played;
        }
        if (position_board.halfmove_clock >= 100) return played;
        search_detached = true;
        search_clear();
        search_limits.nodes_are_limited = true;
        search_limits.node_limit = NODES_PER_MOVE;
        search();
        search_detached = false;
        Move move = search_best[0].move;
        EXPECT_NE(move, NO_MOVE) << fen << " after " << played.moves;
        if (move == NO_MOVE) return played;
        played.moves += move_text(move) + " ";
        UndoRecord undo;
        board_make_move(&position_board, &undo, move);
        played.plies++;
    }
}

}  // namespace

// The lone-king rule drives these mates, with the hand-written evaluation
// and with the network, which yields to it there.
class BasicMates : public ::testing::TestWithParam<const char*> {
   protected:
    void SetUp() override {
        test_engine_init();
        option_set("OwnBook", "false");
        option_set("Use NNUE", GetParam());
        eval_read_options();
        // The bishop-and-knight table, built by the first search of such a
        // start beside it, is made ready first: every search then reads it,
        // whatever the timing.
        kbnk_build_now();
    }
    void TearDown() override {
        for (const char* name : {"OwnBook", "Use NNUE"}) option_set(name, option_find(name)->default_value);
        eval_read_options();
    }
};

TEST_P(BasicMates, EveryStartIsMatedWithinTheFiftyMoveRule) {
    const char* starts[] = {
        // A bishop and a knight, among them a start 30 moves from mate with
        // best play, and lone kings in the wrong corner and in the centre.
        "8/8/8/8/8/2k5/8/KBN5 w - - 0 1",
        "7k/8/8/8/3B4/8/8/2K1N3 b - - 0 1",
        "N7/8/6k1/8/8/1B2K3/8/8 w - - 0 1",
        "8/8/8/8/3k4/8/KNB5/8 b - - 0 1",
        "5k1K/2B5/8/8/8/8/6N1/8 w - - 0 1",
        "6K1/8/8/4B3/1k2N3/8/8/8 b - - 0 1",
        // Black the stronger side.
        "8/8/8/8/8/8/3k4/K1n1b3 w - - 0 1",
        // Two bishops, a rook, a queen.
        "k7/8/8/8/3K4/8/8/5BB1 w - - 0 1",
        "8/3B4/8/2B5/8/K7/3k4/8 b - - 0 1",
        "8/8/8/3k4/8/8/8/R3K3 w - - 0 1",
        "8/8/K7/7R/8/8/5k2/8 b - - 0 1",
        "8/8/8/4k3/8/8/8/3QK3 b - - 0 1",
    };
    for (const char* fen : starts) {
        Played played = play_out(fen);
        EXPECT_EQ(played.outcome, Outcome::MATE)
            << fen << (played.outcome == Outcome::STALEMATE ? ": stalemate" : ": fifty moves") << " after "
            << played.moves;
    }
}

INSTANTIATE_TEST_SUITE_P(Evaluations, BasicMates, ::testing::Values("false", "true"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == 't' ? "Network" : "HandWritten");
                         });
