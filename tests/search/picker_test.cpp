// Move picker and ordering: the order of the stages, the validity tests for
// table moves and killers, evasion order, the history tables and the sort.

#include "search/picker.h"

#include <algorithm>
#include <vector>

#include "board/legal.h"
#include "board/tables.h"
#include "search_fixture.h"

namespace search_test {
namespace {

// White to move: Nxe4 wins a knight, Nxd5 and Qxd5 lose material to exd5.
constexpr const char* FIXTURE = "4k3/8/4p3/3p4/4n3/2N5/P2Q4/4K3 w - - 0 1";

struct Served {
    std::vector<std::string> moves;
    std::vector<int> ratios;
    std::vector<std::string> untested;  // served without the legality test
};

Served serve_all(Board& board, int height, int trans_move, bool defer_quiet_legality = false,
                 bool only_futility_spared = false) {
    AttackSet attacks;
    board_find_checkers(&board, &attacks);
    MovePicker picker;
    picker_init(&picker, &board, &attacks, height, trans_move);
    picker.defer_quiet_legality = defer_quiet_legality;
    if (only_futility_spared) picker_keep_only_futility_spared(&picker);
    Served served;
    for (Move m = picker_next(&picker); m != NO_MOVE; m = picker_next(&picker)) {
        served.moves.push_back(move_text(m));
        served.ratios.push_back(picker_history_ratio(&picker));
        if (picker_legality_deferred(&picker)) served.untested.push_back(move_text(m));
        if (served.moves.size() > 300) break;
    }
    // Exhausted for good.
    EXPECT_EQ(picker_next(&picker), NO_MOVE);
    return served;
}

std::vector<std::string> legal_texts(const Board& board) {
    MoveList list;
    movegen_legal(&board, &list);
    return move_texts(list);
}

// The pseudo-legal move of the board with this coordinate text, NO_MOVE if none.
Move pseudo_move(const Board& board, const std::string& text) {
    MoveList list;
    list.size = 0;
    movegen_moves(&board, &list);
    return find_in_list(list, text);
}

Move raw_move(const char* from, const char* to, int special = 0) {
    return static_cast<Move>(move_make(square_from_string(from), square_from_string(to)) | special);
}

class PickerTest : public SearchTest {};

TEST_F(PickerTest, StagesServeTableMoveCapturesKillersQuietMovesThenLosingCaptures) {
    set_option("Classic Search", "true");  // the design's ordering by the plain history
    Board board = board_of(FIXTURE);
    const int height = 3;
    Move trans = find_move(board, "a2a3");
    killers[height][0] = find_move(board, "d2h6");
    killers[height][1] = trans;  // already served as the table move
    killers[height - 2][0] = find_move(board, "e1f1");
    killers[height - 2][1] = find_move(board, "c3e4");  // a capture here: served among the captures
    history[history_index_of(&board, find_move(board, "d2d3"))] = 50;
    history[history_index_of(&board, find_move(board, "c3a4"))] = 50;
    history[history_index_of(&board, find_move(board, "e1e2"))] = 20;
    int d3 = history_index_of(&board, find_move(board, "d2d3"));
    history_hit[d3] = 3;
    history_total[d3] = 4;

    // The quiet stage in history order, generation order breaking ties.
    MoveList quiet;
    quiet.size = 0;
    movegen_quiet(&board, &quiet);
    for (int i = 0; i < quiet.size; i++)
        quiet.value[i] = static_cast<int16_t>(history[history_index_of(&board, quiet.move[i])] - 24000);
    movelist_sort(&quiet);
    std::vector<std::string> legal = legal_texts(board);
    std::vector<std::string> expected = {"a2a3", "c3e4", "d2h6", "e1f1"};
    for (int i = 0; i < quiet.size; i++) {
        std::string text = move_text(quiet.move[i]);
        if (std::find(expected.begin(), expected.end(), text) != expected.end()) continue;
        if (std::find(legal.begin(), legal.end(), text) == legal.end())
            continue;  // Kf2 walks into the knight
        expected.push_back(text);
    }
    expected.push_back("c3d5");
    expected.push_back("d2d5");

    Served served = serve_all(board, height, trans);
    ASSERT_EQ(served.moves, expected);
    ASSERT_EQ(expected[4], "d2d3");
    ASSERT_EQ(expected[5], "c3a4");
    ASSERT_EQ(expected[6], "e1e2");

    // Each legal move exactly once.
    std::vector<std::string> sorted_served = served.moves, sorted_legal = legal;
    std::sort(sorted_served.begin(), sorted_served.end());
    std::sort(sorted_legal.begin(), sorted_legal.end());
    EXPECT_EQ(sorted_served, sorted_legal);

    // History ratios: 16384 outside the quiet stage and for untried quiet moves.
    for (size_t i = 0; i < served.moves.size(); i++) {
        int expected_ratio = served.moves[i] == "d2d3" ? 3 * 16384 / 4 : 16384;
        EXPECT_EQ(served.ratios[i], expected_ratio) << served.moves[i];
    }
}

TEST_F(PickerTest, DeferredLegalityLeavesOnlyQuietMovesUntestedInTheSameOrder) {
    struct Case {
        const char* name;
        const char* fen;
        const char* trans;
        std::vector<std::string> illegal;  // served only with the test deferred
    };
    const Case cases[] = {
        {"king walks into a knight", FIXTURE, "a2a3", {"e1f2"}},
        {"pinned knight",
         "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1",
         nullptr,
         {"e2c1", "e2g1", "e2c3", "e2g3", "e2d4", "e2f4"}},
        {"in check: evasions are tested", "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", nullptr, {}},
    };
    for (const Case& c : cases) {
        Board board = board_of(c.fen);
        int trans = c.trans != nullptr ? find_move(board, c.trans) : NO_MOVE;
        Served tested = serve_all(board, 3, trans);
        Served deferred = serve_all(board, 3, trans, true);

        // Without the illegal moves the order is the same.
        std::vector<std::string> legal_part;
        for (const std::string& text : deferred.moves)
            if (std::find(c.illegal.begin(), c.illegal.end(), text) == c.illegal.end())
                legal_part.push_back(text);
        EXPECT_EQ(legal_part, tested.moves) << c.name;
        EXPECT_EQ(deferred.moves.size(), tested.moves.size() + c.illegal.size()) << c.name;
        EXPECT_TRUE(tested.untested.empty()) << c.name;

        // Exactly the quiet moves outside the table move are flagged.
        std::vector<std::string> quiet;
        for (const std::string& text : deferred.moves) {
            Move m = pseudo_move(board, text);
            if (!move_changes_material(m, &board) && m != trans && !board_in_check(&board))
                quiet.push_back(text);
        }
        EXPECT_EQ(deferred.untested, quiet) << c.name;
    }
}

TEST_F(PickerTest, QuietStageOfFutileNodeHoldsOnlySparedMovesInTheSameOrder) {
    set_option("Classic Search", "true");  // the design's ordering by the plain history
    // Re1 checks and c7 reaches the seventh rank; Rxa7 is a capture. The
    // killer Kg2 is no spared move but keeps its own stage.
    Board board = board_of("4k3/p7/2P5/8/8/8/8/R6K w - - 0 1");
    const int height = 3;
    killers[height][0] = find_move(board, "h1g2");
    history[history_index_of(&board, find_move(board, "c6c7"))] = 40;
    Served all = serve_all(board, height, NO_MOVE);
    Served spared = serve_all(board, height, NO_MOVE, false, true);
    std::vector<std::string> expected;
    for (const std::string& text : all.moves)
        if (text == "a1a7" || text == "h1g2" || text == "a1e1" || text == "c6c7") expected.push_back(text);
    EXPECT_EQ(spared.moves, expected);
    EXPECT_EQ(spared.moves, (std::vector<std::string>{"a1a7", "h1g2", "c6c7", "a1e1"}));

    // Asked in the middle of the quiet stage, the picker drops the futile
    // moves among the rest of it.
    AttackSet attacks;
    board_find_checkers(&board, &attacks);
    MovePicker picker;
    picker_init(&picker, &board, &attacks, height, NO_MOVE);
    std::vector<std::string> served;
    Move m;
    while ((m = picker_next(&picker)) != NO_MOVE) {
        served.push_back(move_text(m));
        if (served.back() == "c6c7") break;
    }
    ASSERT_EQ(served.back(), "c6c7");  // the first quiet move, by its history
    picker_keep_only_futility_spared(&picker);
    while ((m = picker_next(&picker)) != NO_MOVE) served.push_back(move_text(m));
    EXPECT_EQ(served, spared.moves);
}

TEST_F(PickerTest, InvalidTableMovesAreSkippedSilently) {
    Board board = board_of(FIXTURE);
    struct Case {
        const char* name;
        Move move;
    };
    const Case cases[] = {
        {"empty origin", raw_move("b1", "b3")},
        {"enemy man", raw_move("e4", "c3")},
        {"blocked path", raw_move("d2", "d6")},
        {"own man on the destination", raw_move("d2", "c3")},
        {"no such step", raw_move("c3", "c5")},
        {"pawn capturing nothing", raw_move("a2", "b3")},
        {"pawn pushing sideways", raw_move("a2", "b2")},
        {"castling without the right", raw_move("e1", "g1", MOVE_CASTLE)},
        {"promotion that is none", raw_move("a2", "a3", MOVE_PROMOTE_QUEEN)},
        {"en passant without a target", raw_move("a2", "b3", MOVE_EN_PASSANT)},
        {"king into the knight's reach", raw_move("e1", "f2")},
    };
    const size_t legal = legal_texts(board).size();
    for (const Case& c : cases) {
        Served served = serve_all(board, 3, c.move);
        ASSERT_FALSE(served.moves.empty()) << c.name;
        EXPECT_EQ(served.moves[0], "c3e4") << c.name;
        EXPECT_EQ(served.moves.size(), legal) << c.name;
    }
}

TEST_F(PickerTest, InvalidKillersAreSkipped) {
    Board board = board_of(FIXTURE);
    killers[4][0] = raw_move("d2", "d6");                      // blocked
    killers[4][1] = raw_move("a2", "a3", MOVE_PROMOTE_QUEEN);  // special, not castling
    killers[2][0] = raw_move("e1", "f2");                      // illegal
    killers[2][1] = raw_move("a2", "a4");                      // fine
    Served served = serve_all(board, 4, NO_MOVE);
    ASSERT_GE(served.moves.size(), 2u);
    EXPECT_EQ(served.moves[0], "c3e4");
    EXPECT_EQ(served.moves[1], "a2a4");
    EXPECT_EQ(served.moves.size(), legal_texts(board).size());
}

TEST_F(PickerTest, QuietMovesFollowHistoryThenGenerationOrder) {
    set_option("Classic Search", "true");  // the design's ordering by the plain history
    Board board = board_of(START_FEN);
    MoveList quiet;
    quiet.size = 0;
    movegen_quiet(&board, &quiet);
    Served plain = serve_all(board, 0, NO_MOVE);
    ASSERT_EQ(plain.moves.size(), static_cast<size_t>(quiet.size));
    for (int i = 0; i < quiet.size; i++) EXPECT_EQ(plain.moves[i], move_text(quiet.move[i]));

    history[history_index_of(&board, find_move(board, "g1f3"))] = 7;
    history[history_index_of(&board, find_move(board, "e2e4"))] = 7;
    history[history_index_of(&board, find_move(board, "b1c3"))] = 9;
    Served ordered = serve_all(board, 0, NO_MOVE);
    ASSERT_GE(ordered.moves.size(), 3u);
    EXPECT_EQ(ordered.moves[0], "b1c3");
    // Equal history: generation order decides.
    int f3 = -1, e4 = -1;
    for (int i = 0; i < quiet.size; i++) {
        if (move_text(quiet.move[i]) == "g1f3") f3 = i;
        if (move_text(quiet.move[i]) == "e2e4") e4 = i;
    }
    EXPECT_EQ(ordered.moves[1], f3 < e4 ? "g1f3" : "e2e4");
    EXPECT_EQ(ordered.moves[2], f3 < e4 ? "e2e4" : "g1f3");
}

TEST_F(PickerTest, UnderPromotionsWaitForTheLosingCaptureStage) {
    Board board = board_of("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    Served served = serve_all(board, 1, NO_MOVE);
    ASSERT_EQ(served.moves.size(), legal_texts(board).size());
    size_t n = served.moves.size();
    EXPECT_EQ(served.moves[0], "b7b8q");
    EXPECT_EQ(served.moves[n - 3], "b7b8r");
    EXPECT_EQ(served.moves[n - 2], "b7b8b");
    EXPECT_EQ(served.moves[n - 1], "b7b8n");
}

TEST_F(PickerTest, EvasionsComeInOrderingValueOrder) {
    // Re5 checks; Nxe5 wins the rook, Qxe5 loses the queen to fxe5.
    Board board = board_of("4k3/8/5p2/Q3r3/8/3N4/8/4K3 w - - 0 1");
    const int height = 5;
    killers[height][0] = find_move(board, "e1d1");
    history[history_index_of(&board, find_move(board, "e1d2"))] = 100;
    Move trans = find_move(board, "e1f2");

    EXPECT_EQ(move_order_value(trans, &board, height, trans), 32766);
    EXPECT_EQ(move_order_value(find_move(board, "d3e5"), &board, height, trans), 4000 + 6 * 3 - 1 + 5);
    EXPECT_EQ(move_order_value(find_move(board, "e1d1"), &board, height, trans), 4);
    EXPECT_EQ(move_order_value(find_move(board, "e1d2"), &board, height, trans), 100 - 24000);
    EXPECT_EQ(move_order_value(find_move(board, "a5e5"), &board, height, trans), -28000 + 6 * 3 - 4 + 5);

    Served served = serve_all(board, height, trans);
    const std::vector<std::string> expected = {"e1f2", "d3e5", "e1d1", "e1d2", "e1f1", "a5e5"};
    EXPECT_EQ(served.moves, expected);
    for (int ratio : served.ratios) EXPECT_EQ(ratio, 16384);
}

TEST_F(PickerTest, KillerValuesOfBothHeights) {
    Board board = board_of(START_FEN);
    Move a = find_move(board, "a2a3"), b = find_move(board, "b2b3"), c = find_move(board, "c2c3"),
         d = find_move(board, "d2d3");
    killers[6][0] = a;
    killers[6][1] = b;
    killers[4][0] = c;
    killers[4][1] = d;
    EXPECT_EQ(move_order_value(a, &board, 6, NO_MOVE), 4);
    EXPECT_EQ(move_order_value(b, &board, 6, NO_MOVE), 2);
    EXPECT_EQ(move_order_value(c, &board, 6, NO_MOVE), 3);
    EXPECT_EQ(move_order_value(d, &board, 6, NO_MOVE), 1);
    // At heights 0 to 2 there is no height - 2.
    killers[2][0] = a;
    killers[0][0] = c;
    EXPECT_EQ(move_order_value(c, &board, 2, NO_MOVE), -24000);
}

TEST_F(PickerTest, HistoryHalvesEveryEntryWhenOneReaches16384) {
    Board board = board_of(START_FEN);
    Move e4 = find_move(board, "e2e4");
    Move d4 = find_move(board, "d2d4");
    int e4_index = history_index_of(&board, e4);
    history[e4_index] = 16380;
    history[100] = 1;
    history[200] = 3;
    history[300] = 16383;

    history_record_best(&board, e4, 2, 7);  // 16380 + 4 = 16384
    EXPECT_EQ(history[e4_index], 8192);
    EXPECT_EQ(history[100], 1);
    EXPECT_EQ(history[200], 2);
    EXPECT_EQ(history[300], 8192);
    EXPECT_EQ(history[400], 0);
    EXPECT_EQ(killers[7][0], e4);
    EXPECT_EQ(killers[7][1], NO_MOVE);

    // The same move again leaves the killers; a new one pushes the first down.
    history_record_best(&board, e4, 1, 7);
    EXPECT_EQ(killers[7][1], NO_MOVE);
    history_record_best(&board, d4, 1, 7);
    EXPECT_EQ(killers[7][0], d4);
    EXPECT_EQ(killers[7][1], e4);
    EXPECT_EQ(history[e4_index], 8193);
}

TEST_F(PickerTest, QuietBestMovesOnlyTeachTheTables) {
    Board board = board_of("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    Move capture = find_move(board, "e4d5");
    history_record_best(&board, capture, 5, 3);
    EXPECT_EQ(killers[3][0], NO_MOVE);
    EXPECT_EQ(history[history_index_of(&board, capture)], 0);

    Move earlier[2] = {find_move(board, "e1d1"), capture};
    history_record_cutoff(&board, earlier, 2, capture);
    EXPECT_EQ(history_hit[history_index_of(&board, capture)], 1);
    EXPECT_EQ(history_total[history_index_of(&board, earlier[0])], 1);
}

TEST_F(PickerTest, CutoffStatisticsCountTriesAndHitsAndHalveTogether) {
    Board board = board_of("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    Move best = find_move(board, "e1f2");
    Move quiet = find_move(board, "e1d1");
    Move capture = find_move(board, "e4d5");
    int best_index = history_index_of(&board, best);
    int quiet_index = history_index_of(&board, quiet);
    int capture_index = history_index_of(&board, capture);

    Move earlier[2] = {quiet, capture};
    history_record_cutoff(&board, earlier, 2, best);
    EXPECT_EQ(history_total[quiet_index], 2);
    EXPECT_EQ(history_hit[quiet_index], 1);
    EXPECT_EQ(history_total[capture_index], 1);  // captures are not counted
    EXPECT_EQ(history_hit[best_index], 2);
    EXPECT_EQ(history_total[best_index], 2);

    history_hit[best_index] = 1000;
    history_total[best_index] = 16383;
    history_total[quiet_index] = 16383;
    history_hit[quiet_index] = 7;
    history_record_cutoff(&board, earlier, 1, best);
    EXPECT_EQ(history_total[quiet_index], 8192);
    EXPECT_EQ(history_hit[quiet_index], 4);
    EXPECT_EQ(history_hit[best_index], 501);
    EXPECT_EQ(history_total[best_index], 8192);
}

TEST_F(PickerTest, OrderingResetClearsTablesAndBuildsTheStageProgramme) {
    killers[10][0] = 1234;
    history[5] = 77;
    history_hit[5] = 9;
    history_total[5] = 9;
    ordering_reset();
    EXPECT_EQ(killers[10][0], NO_MOVE);
    EXPECT_EQ(history[5], 0);
    EXPECT_EQ(history_hit[5], 1);
    EXPECT_EQ(history_total[5], 1);
    const int expected[16] = {1, 10, 2, 3, 5, 6, 4, 10, 7, 10, 8, 9, 10, 8, 10, 0};
    for (int i = 0; i < 16; i++) EXPECT_EQ(stage_table[i], expected[i]) << i;
    EXPECT_EQ(stage_table[255], 0);
}

// Lists of random values drawn from a few (many ties) or from the whole
// range, including the extremes, for each size given: sort, which gets the
// list with its moves 1, 2, ... and the values to sort them by, must leave
// the moves in the stable descending order of their values.
template <typename Sort>
void expect_stable_descending(const std::vector<int>& sizes, int rounds, Sort sort) {
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    static MoveList list;
    static int16_t values[MOVELIST_SIZE];
    for (int size : sizes) {
        for (int round = 0; round < rounds; round++) {
            list.size = size;
            std::vector<std::pair<int16_t, Move>> want;
            for (int i = 0; i < size; i++) {
                int16_t value;
                switch (round % 4) {
                    case 0:
                        value = static_cast<int16_t>(next() % 3);
                        break;
                    case 1:
                        value = static_cast<int16_t>(static_cast<int>(next() % 65536) - 32768);
                        break;
                    case 2:
                        value = (next() & 1) ? 32767 : -32768;
                        break;
                    default:
                        value = static_cast<int16_t>(static_cast<int>(next() % 9) - 4);
                        break;
                }
                list.move[i] = static_cast<Move>(i + 1);
                values[i] = value;
                want.push_back({value, list.move[i]});
            }
            std::stable_sort(want.begin(), want.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            sort(&list, values);
            for (int i = 0; i < size; i++) {
                ASSERT_EQ(list.move[i], want[i].second)
                    << "size " << size << " round " << round << " at " << i;
                ASSERT_EQ(list.value[i], want[i].first)
                    << "size " << size << " round " << round << " at " << i;
            }
        }
    }
}

std::vector<int> sizes_from(int first, int last) {
    std::vector<int> sizes;
    for (int size = first; size <= last; size++) sizes.push_back(size);
    return sizes;
}

TEST(MoveListSort, MatchesStableSortForEveryShortLength) {
    expect_stable_descending(sizes_from(0, 40), 400, [](MoveList* list, const int16_t* values) {
        for (int i = 0; i < list->size; i++) list->value[i] = values[i];
        movelist_sort(list);
    });
    // A full list leaves no room for the sentinel.
    expect_stable_descending({MOVELIST_SIZE - 1, MOVELIST_SIZE}, 4,
                             [](MoveList* list, const int16_t* values) {
                                 for (int i = 0; i < list->size; i++) list->value[i] = values[i];
                                 movelist_sort(list);
                             });
}

// The values come from the moves (move i + 1 has the value of place i),
// asked for while the list is sorted, and a full list takes the general sort.
TEST(MoveListSort, ValuedWhileSortedMatchesStableSort) {
    auto sort = [](MoveList* list, const int16_t* values) {
        movelist_value_and_sort(list, [values](Move m) { return values[m - 1]; });
    };
    expect_stable_descending(sizes_from(1, 40), 400, sort);
    expect_stable_descending({MOVELIST_SIZE - 1, MOVELIST_SIZE}, 4, sort);
}

TEST(MoveListSort, StableByDescendingValue) {
    MoveList list;
    const int16_t values[] = {3, 1, 3, 2, 1, -32000, 3};
    list.size = 7;
    for (int i = 0; i < list.size; i++) {
        list.move[i] = static_cast<Move>(i + 1);
        list.value[i] = values[i];
    }
    movelist_sort(&list);
    const Move order[] = {1, 3, 7, 4, 2, 5, 6};
    for (int i = 0; i < list.size; i++) EXPECT_EQ(list.move[i], order[i]) << i;
    EXPECT_EQ(list.value[0], 3);
    EXPECT_EQ(list.value[6], -32000);
}

// The modern ordering: a cut-off teaches the quiet history, the continuation
// history of the move before and the counter move; the moves searched before
// it lose in theirs; and the picker serves the counter move with the killers
// and the other quiet moves by the sum of their histories.
TEST_F(PickerTest, CutoffsTeachContinuationHistoryAndCounterMove) {
    Board board = board_of(START_FEN);
    const int height = 4;
    // The move before, as the search notes it: some black knight's move.
    const int before = piece_index[BLACK_KNIGHT] * 64 + 20;
    ply_piece_to[height - 1] = before;
    ply_piece_to[height - 2] = -1;
    Move best = find_move(board, "g1f3"), earlier[2] = {find_move(board, "a2a3"), find_move(board, "b1c3")};
    ordering_record_cutoff(&board, height, 6, best, earlier, 2);
    EXPECT_EQ(counter_moves[before], best);
    EXPECT_GT(quiet_history[history_index_of(&board, best)], 0);
    EXPECT_GT(continuation_history[before][piece_to_of(&board, best)], 0);
    for (Move m : earlier) {
        EXPECT_LT(quiet_history[history_index_of(&board, m)], 0) << move_text(m);
        EXPECT_LT(continuation_history[before][piece_to_of(&board, m)], 0) << move_text(m);
    }

    // The counter move comes with the killers, ahead of a quiet move of a
    // far better history; after them, the unpunished moves before the
    // punished ones.
    quiet_history[history_index_of(&board, find_move(board, "h2h3"))] = 10000;
    Served served = serve_all(board, height, NO_MOVE);
    ASSERT_EQ(served.moves.size(), legal_texts(board).size());
    EXPECT_EQ(served.moves[0], "g1f3");
    EXPECT_EQ(served.moves[1], "h2h3");
    std::vector<std::string> last(served.moves.end() - 2, served.moves.end());
    std::sort(last.begin(), last.end());
    EXPECT_EQ(last, (std::vector<std::string>{"a2a3", "b1c3"}));

    // After another move there is no counter move: the history decides.
    ply_piece_to[height - 1] = before + 1;
    served = serve_all(board, height, NO_MOVE);
    EXPECT_EQ(served.moves[0], "h2h3");
    EXPECT_EQ(served.moves[1], "g1f3");
}

// However often a move cuts off or fails, its entries stay in the range.
TEST_F(PickerTest, GravityKeepsTheHistoriesInTheirRange) {
    Board board = board_of(START_FEN);
    const int height = 2;
    ply_piece_to[height - 1] = 5;
    ply_piece_to[height - 2] = 9;
    Move a = find_move(board, "e2e4"), b = find_move(board, "d2d4");
    for (int i = 0; i < 2000; i++) {
        ordering_record_cutoff(&board, height, 40, a, &b, 1);
        EXPECT_LE(quiet_history[history_index_of(&board, a)], ORDER_STAT_MAX);
        EXPECT_GE(quiet_history[history_index_of(&board, b)], -ORDER_STAT_MAX);
        EXPECT_LE(continuation_history[9][piece_to_of(&board, a)], ORDER_STAT_MAX);
        EXPECT_GE(continuation_history[5][piece_to_of(&board, b)], -ORDER_STAT_MAX);
    }
    // And it turns back when the other move starts to cut off.
    ordering_record_cutoff(&board, height, 40, b, &a, 1);
    EXPECT_LT(quiet_history[history_index_of(&board, a)], ORDER_STAT_MAX);
}

}  // namespace
}  // namespace search_test
