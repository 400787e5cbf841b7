// Extension, pruning and reduction rules, and the null move with its verification.

#include "search/prune.h"

#include "board/attack.h"
#include "search_fixture.h"

namespace search_test {
namespace {

// The fixtures of the pruning rules near the leaves: a quiet position with
// men to move for both sides, the same with the side to move in check, and
// the same against a bare king.
const char* const QUIET_FEN = "4k3/7p/8/8/8/8/P7/3NK3 w - - 0 1";
// The rook on e7 attacks e1 down the empty e-file. White has the same knight and pawn as in
// QUIET_FEN, so a refusal here cannot come from a lack of men.
const char* const IN_CHECK_FEN = "4k3/4r3/8/8/8/8/P7/3NK3 w - - 0 1";
// White keeps a knight beside the pawn, so the null move tests can use this position as well: it
// has a piece that is not a pawn.
const char* const BARE_KING_FEN = "4k3/8/8/8/8/8/P7/3NK3 w - - 0 1";

class PruneTest : public SearchTest {
   protected:
    // Builds a node by hand, without running a search. Kind 0 stands for the principal variation
    // in the cases below, 1 and -1 for nodes off it. The node keeps a pointer to the board, so the
    // board must outlive it, and a later change to the board is seen through the node.
    static SearchNode node_of(Board* board, int depth, int kind, int alpha = -30000, int beta = 30000,
                              int height = 1) {
        SearchNode node;
        node.board = board;
        node.alpha = alpha;
        node.beta = beta;
        node.depth = depth;
        node.height = height;
        node.node_kind = kind;
        // Taken from the board rather than passed in, so the flag cannot disagree with the
        // position.
        node.in_check = board_in_check(board);
        node.single_reply = false;
        node.searched_count = 0;
        node.futility_known = false;
        node.futility_value = 0;
        // Tests that need a given evaluation overwrite this after the call. The futility test
        // leaves it and measures its margins from eval_position instead.
        node.static_eval = SCORE_NONE;
        // Has to come last, as it works on the fields filled above. A test that changes the depth
        // afterwards settles the node again, and the tests set their options before building the
        // nodes those options concern.
        prune_settle(&node);
        return node;
    }
};

TEST_F(PruneTest, ReverseFutilityPrunesOnlyOffThePrincipalVariationNearTheLeaves) {
    Board board = board_of(QUIET_FEN);
    Board in_check = board_of(IN_CHECK_FEN);
    Board bare_king = board_of(BARE_KING_FEN);
    struct Case {
        const char* name;
        Board* board;
        // The evaluation needed grows by 80 a ply: with beta 0 it is 3 * 80 = 240 at depth 3 and 6
        // * 80 = 480 at depth 6. Reaching the margin exactly is enough, and 239 is one short.
        int depth, kind, beta, eval;
        bool prunes;
    };
    const Case cases[] = {
        {"margin reached", &board, 3, 1, 0, 240, true},
        {"margin missed by one", &board, 3, 1, 0, 239, false},
        {"deepest", &board, 6, 1, 0, 480, true},
        {"principal variation", &board, 3, 0, 0, 1000, false},
        {"in check", &in_check, 3, 1, 0, 1000, false},
        {"too deep", &board, 7, 1, 0, 5000, false},
        {"a tablebase win at stake", &board, 3, 1, SCORE_TB_WIN_BOUND, 29500, false},
        {"a loss at stake", &board, 3, -1, -SCORE_TB_WIN_BOUND, 0, false},
        // A fail-high would skip the manoeuvre of the side that mates.
        {"against a bare king", &bare_king, 3, 1, 0, 5000, false},
    };
    for (const Case& c : cases) {
        // A null window just below beta, so alpha never has a say of its own in the outcome.
        SearchNode node = node_of(c.board, c.depth, c.kind, c.beta - 1, c.beta);
        node.static_eval = c.eval;
        // The margin is asked about only when the rule applies at all, so an expected false may
        // come from either half.
        EXPECT_EQ(reverse_futility_applies(&node) && reverse_futility_prunes(&node), c.prunes) << c.name;
    }
    set_option("Classic Search", "true");
    // Only the first half is asked here, so static_eval can stay at SCORE_NONE. Depth and window
    // are those of the first case, which pruned.
    SearchNode node = node_of(&board, 3, 1, -1, 0);
    EXPECT_FALSE(reverse_futility_applies(&node));
}

TEST_F(PruneTest, LateMovePruningCountsSearchedMovesOffThePrincipalVariation) {
    Board board = board_of(QUIET_FEN);
    Board in_check = board_of(IN_CHECK_FEN);
    Board bare_king = board_of(BARE_KING_FEN);
    struct Case {
        const char* name;
        Board* board;
        // The limits in the cases fit 3 + depth * depth: 3 + 4 = 7 moves at depth 2 and 3 + 64 =
        // 67 at depth 8. The move is pruned once the count is reached, so 7 prunes and 6 does not.
        int depth, kind, searched;
        bool quiet, check, prunes;
    };
    const Case cases[] = {
        {"count reached", &board, 2, 1, 7, true, false, true},
        {"one short", &board, 2, 1, 6, true, false, false},
        {"deepest", &board, 8, 1, 67, true, false, true},
        {"a capture", &board, 2, 1, 40, false, false, false},
        {"a check", &board, 2, 1, 40, true, true, false},
        {"principal variation", &board, 2, 0, 40, true, false, false},
        {"in check", &in_check, 2, 1, 40, true, false, false},
        {"too deep", &board, 9, 1, 200, true, false, false},
        {"against a bare king", &bare_king, 2, 1, 40, true, false, false},
    };
    for (const Case& c : cases) {
        SearchNode node = node_of(c.board, c.depth, c.kind, -1, 0);
        // Set after node_of, which starts the count at zero. The cases that must not prune for
        // another reason use counts far above the limit, so the count cannot be what saves the
        // move.
        node.searched_count = c.searched;
        EXPECT_EQ(late_move_prunes(&node, c.quiet, c.check), c.prunes) << c.name;
    }
    set_option("Classic Search", "true");
    SearchNode node = node_of(&board, 2, 1, -1, 0);
    // Far above the 7 that suffices at depth 2, so it is the classic setting that keeps the move.
    node.searched_count = 60;
    EXPECT_FALSE(late_move_prunes(&node, true, false));
}

TEST_F(PruneTest, QuietMovesOfFarNegativeHistoriesArePrunedNearTheLeaves) {
    Board board = board_of(QUIET_FEN);
    Board in_check = board_of(IN_CHECK_FEN);
    Board bare_king = board_of(BARE_KING_FEN);
    struct Case {
        const char* name;
        Board* board;
        // The comparison is strict: at depth 2 the limit is -2048, which stays, while -2049 is
        // pruned. At depth 4 it is -4096, so -4097 is pruned. At least one move must have been
        // searched, or a node could end without any result.
        int depth, kind, searched, stat;
        bool quiet, check, killer, prunes;
    };
    // The limit is 1024 below zero a ply of depth.
    const Case cases[] = {
        {"below the limit", &board, 2, 1, 1, -2049, true, false, false, true},
        {"at the limit", &board, 2, 1, 1, -2048, true, false, false, false},
        {"deepest", &board, 4, 1, 1, -4097, true, false, false, true},
        {"too deep", &board, 5, 1, 1, -40000, true, false, false, false},
        {"the first move", &board, 2, 1, 0, -40000, true, false, false, false},
        {"a capture", &board, 2, 1, 1, -40000, false, false, false, false},
        {"a check", &board, 2, 1, 1, -40000, true, true, false, false},
        {"a killer", &board, 2, 1, 1, -40000, true, false, true, false},
        {"principal variation", &board, 2, 0, 1, -40000, true, false, false, false},
        {"in check", &in_check, 2, 1, 1, -40000, true, false, false, false},
        {"against a bare king", &bare_king, 2, 1, 1, -40000, true, false, false, false},
    };
    for (const Case& c : cases) {
        SearchNode node = node_of(c.board, c.depth, c.kind, -1, 0);
        node.searched_count = c.searched;
        // The history value goes last in the call, though it stands before the flags in the table.
        EXPECT_EQ(quiet_history_prunes(&node, c.quiet, c.check, c.killer, c.stat), c.prunes) << c.name;
    }
    set_option("Classic Search", "true");
    SearchNode node = node_of(&board, 2, 1, -1, 0);
    node.searched_count = 1;
    // The same arguments would prune in the modern search, as -40000 is far below -2048 and one
    // move has been searched.
    EXPECT_FALSE(quiet_history_prunes(&node, true, false, false, -40000));
}

TEST_F(PruneTest, LateMoveReductionLeavesTheFirstMovesAndAtLeastOnePly) {
    Board board = board_of(START_FEN);
    // Passed to both calls when two move numbers are compared, so the number is the one thing that
    // differs between them.
    const int ratio = HISTORY_RATIO_ONE / 2;
    for (int kind : {0, 1}) {
        for (int depth = 1; depth < 40; depth++) {
            SearchNode node = node_of(&board, depth, kind, -1, 0);
            for (int number = 1; number < 80; number++) {
                // Move numbers count from 1. The depth passed is what remains after the move, one
                // less than the depth of the node.
                int r = late_move_reduction(&node, depth - 1, number, true, false, false, 0);
                EXPECT_GE(r, 0);
                // At least one ply must be left: at depth 5 the move would be searched to depth 4,
                // so at most 3 may be taken off. Below depth 3 there is nothing to take, and the
                // bound is held at zero instead of going negative.
                EXPECT_LE(r, depth - 2 > 0 ? depth - 2 : 0) << depth << " " << number;
                // The principal variation spares its first two moves, other nodes just the first.
                if (depth < 3 || number <= (kind == 0 ? 2 : 1)) {
                    EXPECT_EQ(r, 0) << depth << " " << number;
                }
                // Later moves are reduced at least as much.
                EXPECT_GE(late_move_reduction(&node, depth - 1, number + 1, true, false, false, ratio),
                          late_move_reduction(&node, depth - 1, number, true, false, false, ratio));
            }
            // Number 30 is late enough for a quiet move to be reduced at a deep node, so the zero
            // comes from the move not being quiet.
            EXPECT_EQ(late_move_reduction(&node, depth - 1, 30, false, false, false, 0), 0) << "a capture";
        }
    }
    // Depth 20 leaves room for up to 18 plies, so the effect of the histories below is not hidden
    // by the cap.
    SearchNode deep = node_of(&board, 20, 1, -1, 0);
    EXPECT_GT(late_move_reduction(&deep, 19, 30, true, false, false, ratio), 2);
    // The histories of the ordering: a move that often cut off is reduced
    // less, one that often failed more, within the same bounds.
    const int plain = late_move_reduction(&deep, 19, 30, true, false, false, 0, 0);
    // The last argument is the ordering history, left out in the calls above. A good history must
    // take off strictly less than a neutral one.
    EXPECT_LT(late_move_reduction(&deep, 19, 30, true, false, false, 0, 2 * ORDER_STAT_MAX), plain);
    EXPECT_GT(late_move_reduction(&deep, 19, 30, true, false, false, 0, -2 * ORDER_STAT_MAX), plain);
    // A value of three times ORDER_STAT_MAX is worth at least three plies, so the history has a
    // real weight and does not merely break ties.
    EXPECT_LE(late_move_reduction(&deep, 19, 30, true, false, false, 0, 3 * ORDER_STAT_MAX), plain - 3);
    SearchNode shallow = node_of(&board, 4, 1, -1, 0);
    // At depth 4 the cap is 4 - 2 = 2, and even a very bad history must not push the reduction
    // past it.
    EXPECT_LE(late_move_reduction(&shallow, 3, 40, true, false, false, 0, -3 * ORDER_STAT_MAX), 2);
    Board in_check = board_of(IN_CHECK_FEN);
    SearchNode evading = node_of(&in_check, 20, 1, -1, 0);
    // Same depth, number and flags as the deep node that was reduced; being in check alone makes
    // the difference.
    EXPECT_EQ(late_move_reduction(&evading, 19, 30, true, false, false, 0), 0);
}

// Against a bare king the mate is a manoeuvre of quiet moves: no move is
// reduced or pruned by its number or its history, except with the classic
// settings, where the design's history pruning stays (for either side). The
// bare king's own moves are not reduced either.
TEST_F(PruneTest, AgainstABareKingNoQuietMoveIsCutByCountOrHistory) {
    // Both boards hold the same men and differ in the side to move: first the side that has to
    // mate, then the lone king.
    Board strong = board_of("7k/8/8/8/8/8/8/4KBN1 w - - 0 1");
    Board lone = board_of("7k/8/8/8/8/8/8/4KBN1 b - - 0 1");
    SearchNode deep = node_of(&strong, 20, 1, -1, 0);
    EXPECT_EQ(late_move_reduction(&deep, 19, 30, true, false, false, 0), 0);
    SearchNode near = node_of(&strong, 3, 1);
    // A ratio of 10 is far below the classic limit at depth 3, so the same call prunes once the
    // classic settings are on.
    EXPECT_FALSE(history_prunes(&near, 2, 10));
    SearchNode lone_deep = node_of(&lone, 20, 1, -1, 0);
    // Nor are the lone king's own moves reduced; a king with pieces beside it is.
    EXPECT_EQ(late_move_reduction(&lone_deep, 19, 30, true, false, false, 0), 0);
    // One knight beside the black king is enough to bring the reductions back, with the same side
    // to move.
    Board defended = board_of("7k/6n1/8/8/8/8/8/4KBN1 b - - 0 1");
    SearchNode defended_deep = node_of(&defended, 20, 1, -1, 0);
    EXPECT_GT(late_move_reduction(&defended_deep, 19, 30, true, false, false, 0), 0);

    set_option("Classic Search", "true");
    // Built anew after the option has changed, since the node above was settled under the modern
    // settings.
    SearchNode classic = node_of(&strong, 3, 1);
    EXPECT_TRUE(history_prunes(&classic, 2, 10));
    SearchNode lone_near = node_of(&lone, 3, 1);
    EXPECT_TRUE(history_prunes(&lone_near, 2, 10));
}

TEST_F(PruneTest, AdaptiveNullMoveNeedsTheEvaluationAtBeta) {
    Board board = board_of(BARE_KING_FEN);
    SearchNode high = node_of(&board, 6, 1, -1, 0);
    // Equal to beta is enough; one point less, as in the second node, refuses the null move.
    high.static_eval = 0;
    EXPECT_TRUE(null_move_allowed(&high));
    SearchNode low = node_of(&board, 6, 1, -1, 0);
    low.static_eval = -1;
    EXPECT_FALSE(null_move_allowed(&low));
}

TEST_F(PruneTest, ExtensionsByMoveAndNodeKind) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        // The first number is expected on the principal variation, the second off it. Of these
        // cases only the quiet check extends in both places.
        int pv_extension, other_extension;
    };
    const Case cases[] = {
        {"last piece captured", "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", 3, 0},
        {"sizes 3 and 2", "4k3/8/8/8/8/2n5/3r4/4K1N1 w - - 0 1", "g1e2", 0, 0},  // no capture: nothing
        {"sizes 3 and 2 capture", "4k3/8/8/8/8/8/3r4/2B1KN2 w - - 0 1", "e1d2", 1, 0},
        {"pawn to the sixth rank", "4k3/8/8/2P5/8/8/8/4K3 w - - 0 1", "c5c6", 1, 0},
        {"pawn to the seventh rank", "4k3/8/2P5/8/8/8/8/4K3 w - - 0 1", "c6c7", 1, 0},
        {"quiet check", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", 1, 1},
        {"passed pawn", "4k3/8/8/8/8/8/P6p/4K3 w - - 0 1", "a2a3", 1, 0},
        {"blocked pawn", "4k3/1p6/8/8/8/8/P7/4K3 w - - 0 1", "a2a3", 0, 0},
        {"quiet move", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "e1d1", 0, 0},
    };
    // Keeps the late-capture extension out: it needs a search depth at least 6 above the node's
    // height, and here the height is 1. The captures in the table then show the material rules
    // alone.
    search_info.depth = 1;
    for (const Case& c : cases) {
        Board board = board_of(c.fen);
        Move m = find_move(board, c.move);
        SearchNode pv = node_of(&board, 3, 0);
        SearchNode other = node_of(&board, 3, 1);
        EXPECT_EQ(extension_of(&pv, m), c.pv_extension) << c.name;
        EXPECT_EQ(extension_of(&other, m), c.other_extension) << c.name;
    }
}

TEST_F(PruneTest, RecaptureAndLateCaptureExtendOnlyOnThePrincipalVariation) {
    Board board = board_of("4k3/8/8/3p4/8/4N3/8/4K3 w - - 0 1");
    Move capture = find_move(board, "e3d5");
    // The height is 2 here, not the default 1, and it is the height that is taken from the search
    // depth below, not the node's depth of 5.
    SearchNode pv = node_of(&board, 5, 0, -30000, 30000, 2);
    SearchNode other = node_of(&board, 5, 1, -30000, 30000, 2);

    search_info.depth = 7;  // 7 - 2 < 6: no late-capture extension
    EXPECT_EQ(extension_of(&pv, capture), 0);
    // 8 - 2 = 6 just reaches the limit, so the capture gains a ply on the principal variation.
    search_info.depth = 8;
    EXPECT_EQ(extension_of(&pv, capture), 1);
    EXPECT_EQ(extension_of(&other, capture), 0);

    // Turns the late-capture extension off again, so that the ply gained below can come only from
    // the recapture.
    search_info.depth = 1;
    // Set on the board, which both nodes point to, so neither has to be built again.
    board.recapture_square = square_from_string("d5");
    EXPECT_EQ(extension_of(&pv, capture), 1);
    EXPECT_EQ(extension_of(&other, capture), 0);

    // A single reply extends off the principal variation too, where the same capture gained
    // nothing a moment ago.
    other.single_reply = true;
    EXPECT_EQ(extension_of(&other, capture), 1);
}

TEST_F(PruneTest, FutilityPrunesQuietMovesThatCannotReachAlpha) {
    Board board = board_of("4k3/8/8/3p4/8/8/1P4P1/4K3 w - - 0 1");
    // The margins are counted from this value, so the cases survive a change in the evaluation's
    // weights.
    const int eval = eval_position(&board, -30000, 30000);
    Move quiet = find_move(board, "e1d1");
    struct Case {
        const char* name;
        // A drop of 0 means the move was extended: it is searched to the full depth of the node
        // and must not be pruned. A drop of 1 is the ordinary case.
        int depth, kind, alpha, new_depth_drop;
        const char* move;
        bool pruned;
    };
    const Case cases[] = {
        {"depth 1 at the margin", 1, 1, eval + 100, 1, "e1d1", true},
        {"depth 1 above alpha", 1, 1, eval + 99, 1, "e1d1", false},
        {"depth 2 extended margin", 2, 1, eval + 300, 1, "e1d1", true},
        {"depth 2 above alpha", 2, 1, eval + 299, 1, "e1d1", false},
        {"depth 3 at the deep margin", 3, 1, eval + 390, 1, "e1d1", true},
        {"depth 3 above alpha", 3, 1, eval + 389, 1, "e1d1", false},
        {"depth 6 at the deep margin", 6, 1, eval + 780, 1, "e1d1", true},
        {"depth 7", 7, 1, eval + 5000, 1, "e1d1", false},
        {"principal variation", 1, 0, eval + 5000, 1, "e1d1", false},
        {"extended move", 1, 1, eval + 5000, 0, "e1d1", false},
        {"pawn push", 1, 1, eval + 5000, 1, "b2b3", true},
    };
    for (const Case& c : cases) {
        // The move is pruned when the evaluation plus the margin does not exceed alpha. The margin
        // is 100 at depth 1, 300 at depth 2 and 130 a ply from depth 3 to 6, so 390 and 780 at the
        // ends. Alpha at eval + 100 prunes at depth 1, and at eval + 99 it does not.
        SearchNode node = node_of(&board, c.depth, c.kind, c.alpha, c.alpha + 1);
        Move m = find_move(board, c.move);
        EXPECT_EQ(futility_prunes(&node, m, c.depth - c.new_depth_drop), c.pruned) << c.name;
    }
    (void)quiet;

    // From depth 3 on, never with a mate or tablebase win as alpha, which a
    // quiet move may still better, nor against a bare king.
    SearchNode mate_alpha = node_of(&board, 3, 1, SCORE_TB_WIN_BOUND, SCORE_TB_WIN_BOUND + 1);
    EXPECT_FALSE(futility_prunes(&mate_alpha, quiet, 2));
    // At depth 2 the rule has no such exception: the same alpha prunes there.
    SearchNode mate_alpha_shallow = node_of(&board, 2, 1, SCORE_TB_WIN_BOUND, SCORE_TB_WIN_BOUND + 1);
    EXPECT_TRUE(futility_prunes(&mate_alpha_shallow, quiet, 1));
    Board bare_king = board_of("4k3/8/8/8/8/8/1P4P1/4K3 w - - 0 1");
    const int bare_eval = eval_position(&bare_king, -30000, 30000);
    // Alpha lies 5000 above the evaluation, well past the margin of 390, so the bare king must be
    // what holds the pruning back.
    SearchNode bare = node_of(&bare_king, 3, 1, bare_eval + 5000, bare_eval + 5001);
    EXPECT_FALSE(futility_prunes(&bare, find_move(bare_king, "e1d1"), 2));
    SearchNode bare_shallow = node_of(&bare_king, 2, 1, bare_eval + 5000, bare_eval + 5001);
    EXPECT_TRUE(futility_prunes(&bare_shallow, find_move(bare_king, "e1d1"), 1));

    // The design's futility pruning stops at depth 2.
    set_option("Classic Search", "true");
    SearchNode classic = node_of(&board, 3, 1, eval + 5000, eval + 5001);
    EXPECT_FALSE(futility_prunes(&classic, quiet, 2));
    // Set back first, so that the refusal below comes from the futility switch and not from the
    // classic settings.
    set_option("Classic Search", "false");

    set_option("Futility Pruning", "false");
    SearchNode off = node_of(&board, 1, 1, eval + 5000, eval + 5001);
    EXPECT_FALSE(futility_prunes(&off, quiet, 0));
}

TEST_F(PruneTest, FutilityNeverPrunesCapturesPromotionsOrPawnsReachingTheSeventh) {
    Board board = board_of("4k3/8/1P6/3p4/4P3/8/8/4K3 w - - 0 1");
    const char* moves[] = {"e4d5", "b6b7"};
    for (const char* text : moves) {
        // Alpha is set so high that the margin of 100 at depth 1 cannot reach it; the kind of move
        // must protect it.
        SearchNode node = node_of(&board, 1, 1, 20000, 20001);
        EXPECT_FALSE(futility_prunes(&node, find_move(board, text), 0)) << text;
    }
    // The rook on a1 checks along the first rank. The king's step to e2 is a quiet move, yet
    // pruning evasions could leave the node without a searched move.
    Board in_check = board_of("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    SearchNode node = node_of(&in_check, 1, 1, 20000, 20001);
    EXPECT_FALSE(futility_prunes(&node, find_move(in_check, "e1e2"), 0));
}

// The classic history pruning and reduction (the classic settings); the
// modern search prunes late quiet moves by their count instead.
TEST_F(PruneTest, HistoryPruningAndReductionLimits) {
    Board board = board_of(START_FEN);
    SearchNode modern = node_of(&board, 3, 1);
    EXPECT_FALSE(history_prunes(&modern, 2, 10));
    set_option("Classic Search", "true");
    struct Case {
        // The pruning limit is the threshold divided by 3, or by 4 at depth 4, and the comparison
        // is strict: 3822 prunes at depth 1 and 3823 does not. The reduction compares with the
        // whole threshold and needs three searched moves: at depth 4 a ratio of 3000 gives 1 ply
        // after three moves and 0 after two.
        int depth, kind, ratio, searched;
        bool extended;
        bool pruned;
        int reduction;
    };
    // Threshold 11469: prune below 3823 at depths 1-3 and below 2867 at depth 4.
    const Case cases[] = {
        {3, 1, 3000, 0, false, true, 0},   {4, 1, 3000, 0, false, false, 0},
        {4, 1, 3000, 3, false, false, 1},  {4, 1, 3000, 2, false, false, 0},
        {4, 1, 2866, 5, false, true, 1},   {1, 1, 3822, 0, false, true, 0},
        {1, 1, 3823, 0, false, false, 0},  {3, 0, 10, 5, false, false, 0},
        {3, 1, 10, 5, true, false, 0},     {5, 1, 3000, 0, false, false, 0},
        {5, 1, 11468, 3, false, false, 1}, {5, 1, 11469, 3, false, false, 0},
        {9, 1, 5000, 3, false, false, 1},  {3, -1, 16384, 9, false, false, 0},
    };
    for (const Case& c : cases) {
        SearchNode node = node_of(&board, c.depth, c.kind);
        node.searched_count = c.searched;
        // An extended move keeps the depth of the node, and that is how the rules recognise it: a
        // ratio of 10 is then neither pruned nor reduced.
        int new_depth = c.extended ? c.depth : c.depth - 1;
        EXPECT_EQ(history_prunes(&node, new_depth, c.ratio), c.pruned) << c.depth << " " << c.ratio;
        EXPECT_EQ(history_reduction(&node, new_depth, c.ratio), c.reduction) << c.depth << " " << c.ratio;
    }

    // The pruning does not depend on the switch; the reduction does.
    set_option("History Pruning", "false");
    SearchNode node = node_of(&board, 4, 1);
    node.searched_count = 3;
    EXPECT_TRUE(history_prunes(&node, 1, 2000));
    // The table above has this same node and ratio reduced by 1 while the switch is on.
    EXPECT_EQ(history_reduction(&node, 3, 3000), 0);

    // Two plies with the extended rule, deep enough and far enough below the threshold.
    set_option("History Pruning", "true");
    set_option("Vorn Extended History Pruning", "true");
    SearchNode deep = node_of(&board, 8, 1);
    deep.searched_count = 3;
    // The second ply needs a ratio below half the threshold, 11469 / 2 = 5734 rounded down, so
    // 5733 gives two plies and 5734 one. Without this option the table has depth 9 at ratio 5000
    // reduced by just 1.
    EXPECT_EQ(history_reduction(&deep, 7, 5733), 2);
    EXPECT_EQ(history_reduction(&deep, 7, 5734), 1);
    deep.depth = 7;
    // The node was settled for depth 8, so it is settled again after the depth is changed by hand.
    // At depth 7 even a ratio of 100 gives one ply.
    prune_settle(&deep);
    EXPECT_EQ(history_reduction(&deep, 6, 100), 1);
}

TEST_F(PruneTest, NullMoveConditions) {
    set_option("Classic Search", "true");  // the design's null move; the adaptive one below
    Board board = board_of(BARE_KING_FEN);
    Board pawns_only = board_of("4k3/8/8/8/8/8/P7/4K3 w - - 0 1");
    Board in_check = board_of(IN_CHECK_FEN);
    struct Case {
        const char* name;
        Board* board;
        // Depth must be at least 2, and beta must lie within 29744 on either side of zero, the
        // bound itself included.
        int depth, kind, beta;
        bool allowed;
    };
    const Case cases[] = {
        {"plain", &board, 2, 1, 0, true},
        {"depth 1", &board, 1, 1, 0, false},
        {"principal variation", &board, 5, 0, 0, false},
        {"only pawns", &pawns_only, 5, 1, 0, false},
        {"in check", &in_check, 5, 1, 0, false},
        {"beta at the mate bound", &board, 5, -1, 29744, true},
        {"beta beyond the mate bound", &board, 5, -1, 29745, false},
        {"beta below minus the bound", &board, 5, -1, -29745, false},
    };
    for (const Case& c : cases) {
        SearchNode node = node_of(c.board, c.depth, c.kind, c.beta - 1, c.beta);
        EXPECT_EQ(null_move_allowed(&node), c.allowed) << c.name;
    }

    set_option("NullMove Pruning", "Never");
    SearchNode never = node_of(&board, 5, 1, -1, 0);
    EXPECT_FALSE(null_move_allowed(&never));

    // "Fail High": the evaluation must reach beta, tested from depth R + 2 = 5 on.
    set_option("NullMove Pruning", "Fail High");
    // The real evaluation sets beta, 10 points above it for one node and 10 below it for the
    // other.
    const int eval = eval_position(&board, -30000, 30000);
    const int depths[] = {2, 4, 5, 8};
    for (int depth : depths) {
        SearchNode high = node_of(&board, depth, 1, eval + 9, eval + 10);
        // With beta above the evaluation the null move is still tried at depths 2 and 4, where the
        // test is not yet made, and refused at 5 and 8.
        EXPECT_EQ(null_move_allowed(&high), depth <= 4) << depth;
        SearchNode low = node_of(&board, depth, 1, eval - 11, eval - 10);
        EXPECT_TRUE(null_move_allowed(&low)) << depth;
    }
}

TEST_F(PruneTest, VerificationDependsOnDepthAndTheEndgameSetting) {
    // Each side far ahead of a window at -20000: every null move fails high.
    Board four = board_of("4k3/pppp4/8/8/8/8/PPPP4/RRQ1K3 w - - 0 1");   // king, queen, two rooks
    // One rook fewer than the board above. The king counts as a piece and the pawns do not, so
    // this is three against four, the line between endgame and not.
    Board three = board_of("4k3/pppp4/8/8/8/8/PPPP4/R1Q1K3 w - - 0 1");  // king, queen, rook
    struct Case {
        const char* name;
        const char* setting;
        Board* board;
        int depth;
        NullOutcome outcome;
    };
    const Case cases[] = {
        {"shallow: no verification", "Always", &four, 5, NULL_CUTOFF},
        {"deep: verified", "Always", &four, 6, NULL_VERIFIED_CUTOFF},
        {"endgame only, four pieces", "Endgame", &four, 6, NULL_CUTOFF},
        {"endgame only, three pieces", "Endgame", &three, 6, NULL_VERIFIED_CUTOFF},
        {"never", "Never", &three, 6, NULL_CUTOFF},
    };
    for (const Case& c : cases) {
        set_option("Verification Search", c.setting);
        // The cases search the same two positions again and again, so entries left by one could
        // answer for the next.
        tt_clear();
        Board before = *c.board;
        SearchNode node = node_of(c.board, c.depth, 1, -20001, -20000);
        int score = 0;
        Move best = NO_MOVE;
        Move line[PV_SIZE];
        EXPECT_EQ(null_move_search(&node, NO_MOVE, &score, &best, line), c.outcome) << c.name;
        EXPECT_GE(score, -20000) << c.name;
        // A mate found after passing is no proof of a mate, so the score may not rise above the
        // bound.
        EXPECT_LE(score, 29744) << c.name;
        // A plain cutoff comes from passing and has no move to offer. The verification searches
        // real moves, so it must deliver a best move and a line that begins with it.
        if (c.outcome == NULL_VERIFIED_CUTOFF) {
            EXPECT_NE(best, NO_MOVE) << c.name;
            EXPECT_EQ(line[0], best) << c.name;
        }
        // The boards are shared between cases, so the null move and the searches below it must be
        // taken back completely.
        EXPECT_TRUE(same_position_record(*c.board, before)) << c.name;
    }
}

TEST_F(PruneTest, VerificationSearchOfAStalemateIsZero) {
    Board board = board_of("7k/5Q2/6K1/8/8/8/P7/8 b - - 0 1");
    Move line[PV_SIZE];
    // An arbitrary start value, so the check below shows that the function clears it itself when
    // there is no legal move.
    Move best = 1234;
    // The queen on f7 takes g8, g7 and h7 from the king without giving check. The result must be
    // the draw score, though White is far ahead.
    EXPECT_EQ(verification_search(3, &board, -100, 100, 2, line, NO_MOVE, &best), 0);
    EXPECT_EQ(best, NO_MOVE);
    EXPECT_EQ(line[0], NO_MOVE);
}

}  // namespace
}  // namespace search_test
