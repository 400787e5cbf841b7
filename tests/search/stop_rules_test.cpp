// The stop rules of the driver are the same whether the search is detached
// (the benchmark, the unit tests) or attached to the console and reporting
// its lines: the same position under the same limits reaches the same depth,
// plays the same move after the same nodes and leaves the fail-low,
// easy-move and time-to-stop flags as the other does.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "board/board.h"
#include "common/fixtures.h"
#include "search/search.h"
#include "search/tt.h"
#include "shell/option.h"

namespace {

struct Decisions {
    Move move;
    int value;
    int depth;
    uint64_t nodes;
    bool fail_low;
    bool fail_low_before;
    bool easy_move;
    bool best_changed;
    bool time_to_stop;
};

// Standard input replaced by an empty pipe for the attached search, so that
// its check finds no command waiting; the old input comes back afterwards.
class EmptyInput {
   public:
    EmptyInput() {
        saved_ = dup(STDIN_FILENO);
        EXPECT_EQ(pipe(pipe_), 0);
        EXPECT_GE(dup2(pipe_[0], STDIN_FILENO), 0);
    }
    ~EmptyInput() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
        close(pipe_[0]);
        close(pipe_[1]);
    }

   private:
    int saved_ = -1;
    int pipe_[2] = {-1, -1};
};

// One search of the FEN from an empty table to the depth. With a clock, the
// time rules are evaluated too, against a budget no test reaches.
Decisions search_once(const char* fen, int depth, bool with_clock, bool detached, std::string* output) {
    test_engine_init();
    option_set("OwnBook", "false");
    tt_clear();
    board_from_fen(&position_board, fen);
    search_clear();
    search_limits.depth_is_limited = true;
    search_limits.depth_limit = depth;
    if (with_clock) {
        search_limits.time_is_limited = true;
        search_limits.normal_time = 1e9;
        search_limits.max_time = 1e9;
    }
    search_detached = detached;
    if (detached) {
        search();
    } else {
        EmptyInput input;
        testing::internal::CaptureStdout();
        search();
        *output = testing::internal::GetCapturedStdout();
    }
    search_detached = false;
    return Decisions{search_best[0].move,    search_best[0].value,     search_best[0].depth,
                     search_info.node_count, search_root.fail_low,     search_root.fail_low_before,
                     search_root.easy_move,  search_root.best_changed, search_root.time_to_stop};
}

}  // namespace

TEST(StopRules, DetachedAndAttachedSearchesDecideAlike) {
    struct Case {
        const char* fen;
        int depth;
    };
    // Quiet openings, middlegames with tactics and a rook ending. In the third
    // position the first iteration finds an easy move and the third fails low
    // on it, which clears the easy move and leaves the fail-low flag for the
    // time rules.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 7},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 7},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 6},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 7},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 7},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 9},
    };
    for (const Case& c : cases) {
        for (bool with_clock : {false, true}) {
            std::string output;
            const Decisions detached = search_once(c.fen, c.depth, with_clock, true, &output);
            const Decisions attached = search_once(c.fen, c.depth, with_clock, false, &output);
            SCOPED_TRACE(std::string(c.fen) + (with_clock ? " with a clock" : " without a clock"));
            // The attached search did report: its last depth line is there.
            EXPECT_NE(output.find("info depth " + std::to_string(c.depth) + " seldepth"), std::string::npos);
            EXPECT_EQ(detached.move, attached.move);
            EXPECT_EQ(detached.value, attached.value);
            EXPECT_EQ(detached.depth, c.depth);
            EXPECT_EQ(attached.depth, c.depth);
            EXPECT_EQ(detached.nodes, attached.nodes);
            EXPECT_EQ(detached.fail_low, attached.fail_low);
            EXPECT_EQ(detached.fail_low_before, attached.fail_low_before);
            EXPECT_EQ(detached.easy_move, attached.easy_move);
            EXPECT_EQ(detached.best_changed, attached.best_changed);
            EXPECT_EQ(detached.time_to_stop, attached.time_to_stop);
            EXPECT_TRUE(attached.time_to_stop);
        }
    }
}
