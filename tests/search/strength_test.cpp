// Playing at a chosen rating: the plan of a rating, the choice among the
// lines, and a limited search run in-process and detached from the console.

#include "search/strength.h"

#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "board/movegen.h"
#include "common/fixtures.h"
#include "search/search.h"
#include "search/settings.h"
#include "shell/option.h"

namespace {

// A line of the given score with a move of its own (the moves only need to
// differ and not be NO_MOVE).
BestLine line_of(int value, Move move) {
    BestLine line{};
    line.move = move;
    line.value = value;
    line.flags = BOUND_EXACT;
    line.depth = 3;
    line.pv[0] = move;
    line.pv[1] = NO_MOVE;
    return line;
}

std::vector<BestLine> lines_of(std::initializer_list<int> values) {
    std::vector<BestLine> lines;
    Move move = 100;
    for (int value : values) lines.push_back(line_of(value, move++));
    return lines;
}

// How often each line is chosen in draws.
std::vector<int> choices(const std::vector<BestLine>& lines, int noise, int draws) {
    std::vector<int> counts(lines.size(), 0);
    uint64_t state = 12345;
    for (int i = 0; i < draws; i++)
        counts[strength_choose(lines.data(), static_cast<int>(lines.size()), noise, &state)]++;
    return counts;
}

bool is_legal(const Board& board, Move move) {
    MoveList list;
    movegen_legal(const_cast<Board*>(&board), &list);
    for (int i = 0; i < list.size; i++)
        if (list.move[i] == move) return true;
    return false;
}

}  // namespace

TEST(StrengthPlan, RatingsOutsideTheRangeAreCutToItsEnds) {
    const StrengthPlan low = strength_plan(STRENGTH_ELO_MIN);
    const StrengthPlan high = strength_plan(STRENGTH_ELO_MAX);
    for (int elo : {-100000, 0, STRENGTH_ELO_MIN - 1}) {
        const StrengthPlan p = strength_plan(elo);
        EXPECT_EQ(p.elo, STRENGTH_ELO_MIN) << elo;
        EXPECT_EQ(p.nodes, low.nodes) << elo;
        EXPECT_EQ(p.noise, low.noise) << elo;
    }
    for (int elo : {STRENGTH_ELO_MAX + 1, 100000}) {
        const StrengthPlan p = strength_plan(elo);
        EXPECT_EQ(p.elo, STRENGTH_ELO_MAX) << elo;
        EXPECT_EQ(p.nodes, high.nodes) << elo;
        EXPECT_EQ(p.noise, high.noise) << elo;
    }
}

// A higher rating never searches less nor chooses with more noise, and a
// level without noise plays its best line.
TEST(StrengthPlan, StrengthGrowsWithTheRating) {
    StrengthPlan before = strength_plan(STRENGTH_ELO_MIN);
    EXPECT_GT(before.noise, 0);
    for (int elo = STRENGTH_ELO_MIN + 1; elo <= STRENGTH_ELO_MAX; elo++) {
        const StrengthPlan p = strength_plan(elo);
        EXPECT_GE(p.nodes, before.nodes) << elo;
        EXPECT_LE(p.noise, before.noise) << elo;
        EXPECT_EQ(p.lines, p.noise > 0 ? STRENGTH_LINES : 1) << elo;
        EXPECT_LE(p.lines, MULTIPV_MAX);
        before = p;
    }
}

TEST(StrengthChoice, CasesWithOneAnswer) {
    struct Case {
        const char* name;
        std::vector<BestLine> lines;
        int noise;
        int expected;
    };
    std::vector<BestLine> without_move = lines_of({0, 20, 30});
    without_move[1].move = NO_MOVE;
    without_move[2].move = NO_MOVE;
    const Case cases[] = {
        {"no noise plays the best line", lines_of({40, 39, 38, 37}), 0, 0},
        {"one line", lines_of({-200}), 500, 0},
        {"a mate in hand is played", lines_of({SCORE_MATE - 5, SCORE_MATE - 7, 100}), 100000, 0},
        {"a table win in hand is played", lines_of({SCORE_TB_WIN - 3, 200, 190}), 100000, 0},
        {"lines without a move are skipped", without_move, 100000, 0},
        {"a mate against us is never chosen while the best is not lost",
         lines_of({-500, -SCORE_MATE + 4, -SCORE_MATE + 6}), 100000, 0},
    };
    for (const Case& c : cases) {
        const std::vector<int> counts = choices(c.lines, c.noise, 200);
        EXPECT_EQ(counts[c.expected], 200) << c.name;
    }
}

// With noise N a line less than N below the best is chosen now and then, the
// best most often, and a line N or more below never: a level loses by moves
// that were close to the best, not by moves that drop a piece.
TEST(StrengthChoice, NoiseReachesOnlyLinesWithinItsSize) {
    const std::vector<BestLine> lines = lines_of({50, 20, -10, -50});
    const std::vector<int> counts = choices(lines, 100, 4000);
    EXPECT_GT(counts[0], counts[1]);
    EXPECT_GT(counts[1], counts[2]);
    EXPECT_GT(counts[2], 0);
    EXPECT_EQ(counts[3], 0);

    // When every line is lost to a mate, the longest resistance is not
    // required: the choice still takes one of them.
    const std::vector<BestLine> mated = lines_of({-SCORE_MATE + 9, -SCORE_MATE + 5});
    const std::vector<int> mated_counts = choices(mated, 10, 400);
    EXPECT_EQ(mated_counts[0] + mated_counts[1], 400);
}

class StrengthSearch : public ::testing::Test {
   protected:
    void SetUp() override {
        test_engine_init();
        option_set("OwnBook", "false");
        option_set("UCI_LimitStrength", "true");
        option_set("UCI_Elo", "1350");
        search_detached = true;
    }
    void TearDown() override {
        search_detached = false;
        for (const char* name : {"OwnBook", "UCI_LimitStrength", "UCI_Elo", "Classic Search", "MultiPV"})
            option_set(name, option_find(name)->default_value);
    }
    // Searches the FEN as "go" would with no limit of its own ("go infinite").
    void search_fen(const char* fen, bool infinite) {
        board_from_fen(&position_board, fen);
        search_clear();
        search_limits.infinite = infinite;
        search();
    }
};

// The lowest level searches its lines up to its node cap, even in an
// analysis without limits, and plays a legal move taken from one of them.
TEST_F(StrengthSearch, LimitedSearchEndsAtItsCapAndPlaysAKeptLine) {
    const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";
    search_fen(fen, true);
    const StrengthPlan plan = strength_plan(1350);
    EXPECT_TRUE(strength_limited);
    EXPECT_LE(search_info.node_count, plan.nodes + 1);
    EXPECT_EQ(search_limits.multipv_last, plan.lines - 1);
    ASSERT_NE(strength_choice.move, NO_MOVE);
    EXPECT_TRUE(is_legal(position_board, strength_choice.move));
    EXPECT_EQ(strength_choice.pv[0], strength_choice.move);
    // The choice comes from the last complete iteration: the cap may stop a
    // later one halfway, with search_best already reordered.
    const BestLine* kept = nullptr;
    const int kept_count = strength_kept_lines(&kept);
    ASSERT_GE(kept_count, plan.lines);
    bool among_lines = false;
    for (int i = 0; i < plan.lines; i++) among_lines |= kept[i].move == strength_choice.move;
    EXPECT_TRUE(among_lines);
}

// "go nodes" below the cap still rules; the classic settings turn the limit
// off, and so does the option.
TEST_F(StrengthSearch, SmallerNodeLimitAndTheSwitchesThatTurnItOff) {
    const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";
    board_from_fen(&position_board, fen);
    search_clear();
    search_limits.nodes_are_limited = true;
    search_limits.node_limit = 700;
    search();
    EXPECT_LE(search_info.node_count, 701u);

    for (const char* name : {"Classic Search", "UCI_LimitStrength"}) {
        option_set("Classic Search", name[0] == 'C' ? "true" : "false");
        option_set("UCI_LimitStrength", name[0] == 'C' ? "true" : "false");
        search_clear();
        search_limits.depth_is_limited = true;
        search_limits.depth_limit = 2;
        search();
        EXPECT_FALSE(strength_limited) << name;
        EXPECT_EQ(strength_choice.move, NO_MOVE) << name;
        EXPECT_EQ(search_limits.multipv_last, 0) << name;
    }
}

// A root with fewer legal moves than lines searches them all and chooses
// among them; a root without one answers with the null move.
TEST_F(StrengthSearch, FewOrNoRootMoves) {
    search_fen("7k/8/8/8/8/8/6q1/7K w - - 0 1", false);  // Kxg2 is the only move
    EXPECT_EQ(search_limits.multipv_last, 0);
    EXPECT_EQ(strength_choice.move, legal_move(position_board, "h1g2"));

    search_fen("7k/5QQ1/8/8/8/8/8/K7 b - - 0 1", false);  // stalemate
    EXPECT_EQ(strength_choice.move, NO_MOVE);
    EXPECT_EQ(search_best[0].move, NO_MOVE);
}
