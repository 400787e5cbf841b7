// The rules that shape the tree of the full-width search: extensions,
// futility and history pruning, history reductions, and the null move with
// its verification search.
#pragma once

#include <climits>

#include "board/board.h"
#include "board/legal.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/passer.h"
#include "search/picker.h"
#include "search/search.h"
#include "search/settings.h"

// What the rules read about the node being searched; lives in the node's frame.
struct SearchNode {
    Board* board;
    int alpha;  // the current alpha: it rises while the node's moves are searched
    int beta;
    int depth;
    int height;
    int node_kind;  // 0 on the principal variation
    bool in_check;
    bool single_reply;   // in check with exactly one legal evasion
    int searched_count;  // moves searched so far at this node
    bool futility_known;
    int futility_value;  // static evaluation plus margin, computed at first use
    int static_eval;     // the static evaluation where a rule needs it, SCORE_NONE elsewhere
    // Settled by prune_settle once the fields above are known: the parts of
    // the per-move rules that are the same for every move of the node. A
    // rule that never applies at the node has a depth limit that no new
    // depth is below, so that one comparison per move tells both.
    int futility_depth;       // futility pruning may prune a move whose new depth is below it
    int reduction_depth;      // the history reduction may reduce a move whose new depth is below it
    int history_prune_limit;  // history ratios below it may be pruned; 0 where none is
};

// Whether the side that is not to move has a bare king. The mates against
// one are long manoeuvres of quiet moves, each of which looks like the moves
// before it: pruning or reducing them by move count or by history cuts the
// manoeuvre (the bishop-and-knight mate was lost to the fifty-move rule so),
// and the tree is small enough to search them all.
inline bool has_bare_king(const Board* board, int colour) {
    return board->piece_list_size[colour] < 2 && board->pawn_list_size[colour] == 0;
}
inline bool against_bare_king(const Board* board) { return has_bare_king(board, board->side_to_move ^ 1); }

// Whether the side to move has a bare king.
inline bool bare_king_to_move(const Board* board) { return has_bare_king(board, board->side_to_move); }

// Futility pruning beyond the design's two plies: up to this depth, with a
// margin of FUTILITY_DEEP_MARGIN per ply from depth 3 on (the design's two
// margins stay for depths 1 and 2). The margin grows with depth as the
// score a quiet move may gain grows with the plies left to gain it. Never
// against a bare king, whose mates are long series of quiet moves, nor from
// depth 3 on with a mate or tablebase score as alpha, which a quiet move
// may still improve on by a shorter mate.
constexpr int FUTILITY_DEEP_DEPTH = 6;
constexpr int FUTILITY_DEEP_MARGIN = 130;

// Settles the node-wide parts of the rules; asked again whenever depth,
// node kind or the check change. A principal-variation node keeps its kind,
// and any other node only turns from 1 to -1, which no rule tells apart.
inline void prune_settle(SearchNode* node) {
    bool off_pv = node->node_kind != 0 && !node->in_check;
    // The bare-king test is made only where the deep futility pruning would apply.
    bool futility_applies =
        off_pv && search_settings.futility_pruning &&
        (node->depth <= 2 || (node->depth <= FUTILITY_DEEP_DEPTH && search_settings.futility_deep &&
                              !against_bare_king(node->board)));
    bool reduction_applies = off_pv && node->depth >= 3 && search_settings.history_pruning;
    node->futility_depth = futility_applies ? node->depth : INT_MIN;
    node->reduction_depth = reduction_applies ? node->depth : INT_MIN;
    node->history_prune_limit = 0;
    // The classic history pruning; the modern search prunes late quiet
    // moves by their count instead, which tests stronger than both together.
    if (off_pv && node->depth <= 4 && !search_settings.late_move_pruning)
        node->history_prune_limit =
            node->depth == 4 ? search_settings.history_threshold / 4 : search_settings.history_threshold / 3;
}

// The per-move rules are asked for every move of every full-width node:
// inline, so that the move loop pays no call for them.

// Row of a square seen from the colour's side: 4 is its first rank, 11 its last.
inline int prune_relative_row(Square sq, int colour) { return square_row(sq) ^ row_flip[colour]; }

// 0, 1 or 3 extra plies for a move, decided before it is made, at any node
// of the full-width search and at the root (as a principal-variation node);
// gives_check is move_gives_check of the move, which the caller has at hand.
inline int extension_of(const SearchNode* node, Move move, bool gives_check) {
    // Off the principal variation only a single reply and a check extend.
    if (node->node_kind != 0) return node->single_reply || gives_check ? 1 : 0;

    const Board* board = node->board;
    int me = board->side_to_move;
    Square to = move_to(move);
    Piece victim = board->squares[to];
    bool pawn_move = piece_is_pawn(board->squares[move_from(move)]);

    // Capturing one of the last pieces may turn the game into a simple ending.
    if (victim != EMPTY && !piece_is_pawn(victim)) {
        int white = board->piece_list_size[WHITE], black = board->piece_list_size[BLACK];
        if (white + black == 3) return 3;
        if ((white == 3 && black == 2) || (white == 2 && black == 3)) return 1;
    }
    if (node->single_reply) return 1;
    if (to == board->recapture_square) return 1;
    if (pawn_move && (prune_relative_row(to, me) == 9 || prune_relative_row(to, me) == 10)) return 1;
    if (victim != EMPTY && search_info.depth - node->height >= 6) return 1;
    if (gives_check) return 1;
    if (pawn_move && (prune_relative_row(to, me) >= 10 || pawn_move_makes_passer(board, move))) return 1;
    return 0;
}

inline int extension_of(const SearchNode* node, Move move) {
    return extension_of(node, move, move_gives_check(node->board, move));
}

// Whether the move is of the kind futility pruning may prune: a quiet move
// (no promotion, no en passant, no capture) that takes no pawn to the seventh
// or eighth rank.
inline bool futility_kind_of_move(const Board* board, Move move) {
    if ((move & MOVE_PROMOTION) != 0) return false;
    Square to = move_to(move);
    if (board->squares[to] != EMPTY) return false;
    return !piece_is_pawn(board->squares[move_from(move)]) ||
           prune_relative_row(to, board->side_to_move) <= 9;
}

// Whether futility pruning spares the move at every node where it applies
// (off the principal variation and not in check): a move of another kind, or
// one that checks and is extended.
inline bool futility_spares(Board* board, Move move) {
    return !futility_kind_of_move(board, move) || move_gives_check(board, move);
}

// A quiet move near the leaves that cannot bring the score up to alpha.
inline bool futility_prunes(SearchNode* node, Move move, int new_depth) {
    if (new_depth >= node->futility_depth) return false;
    const Board* board = node->board;
    if (!futility_kind_of_move(board, move)) return false;

    // A won alpha from depth 3 on prunes nothing, and costs no evaluation.
    if (node->depth >= 3 && node->alpha >= SCORE_TB_WIN_BOUND) return false;
    // The evaluation is paid for only once per node, by the first move that gets this far.
    if (!node->futility_known) {
        int margin = node->depth == 1   ? search_settings.futility_margin
                     : node->depth == 2 ? search_settings.futility_margin_extended
                                        : FUTILITY_DEEP_MARGIN * node->depth;
        const int eval = search_settings.eval_correction && node->static_eval != SCORE_NONE
                             ? node->static_eval
                             : eval_position(board, node->alpha, node->beta);
        node->futility_value = eval + margin;
        node->futility_known = true;
    }
    return node->futility_value <= node->alpha;
}

// A quiet move near the leaves that has rarely been good (the classic rule,
// off where late move pruning is on); never against a bare king outside the
// classic settings.
inline bool history_prunes(const SearchNode* node, int new_depth, int history_ratio) {
    return history_ratio < node->history_prune_limit && new_depth < node->depth &&
           (search_settings.classic || !against_bare_king(node->board));
}

// 0, 1 or 2 plies less for a late quiet move that has rarely been good.
inline int history_reduction(const SearchNode* node, int new_depth, int history_ratio) {
    if (new_depth >= node->reduction_depth || node->searched_count < 3) return 0;
    if (history_ratio >= search_settings.history_threshold) return 0;
    if (search_settings.history_pruning_extended && history_ratio < search_settings.history_threshold / 2 &&
        node->depth >= 8)
        return 2;
    return 1;
}

// Reverse futility pruning (the static null move): a node near the leaves
// whose static evaluation stands above beta by a margin that grows with depth
// fails high at once, at that evaluation. Sound only where a fail-high needs
// no proof by a move: off the principal variation, not in check, and with no
// mate or tablebase score at stake in the window. Never against a bare king:
// there every node stands far above beta, and the mating manoeuvre is the
// proof that the fail-high would skip.
constexpr int REVERSE_FUTILITY_DEPTH = 6;
constexpr int REVERSE_FUTILITY_MARGIN = 80;  // per ply of depth
inline bool reverse_futility_applies(const SearchNode* node) {
    return search_settings.reverse_futility && node->node_kind != 0 && !node->in_check &&
           node->depth <= REVERSE_FUTILITY_DEPTH && node->beta > -SCORE_TB_WIN_BOUND &&
           node->beta < SCORE_TB_WIN_BOUND && !against_bare_king(node->board);
}
inline bool reverse_futility_prunes(const SearchNode* node) {
    return node->static_eval - REVERSE_FUTILITY_MARGIN * node->depth >= node->beta;
}

// Late move reductions: the later a move comes and the deeper the node, the
// less it is likely to matter, so it is first searched shallower by
// lmr_table[depth][move number], about ln(depth) * ln(number) / 1.95 plies. A
// reduced move that beats alpha is searched again at the full depth, so a
// reduction only delays what a good move is found to be: sound at any node.
constexpr int LMR_TABLE_SIZE = 64;
extern int lmr_table[LMR_TABLE_SIZE][LMR_TABLE_SIZE];

// The reduction of a move about to be searched at new_depth at the node, as
// the move_number-th move (from 1); 0 for moves that are never reduced.
// quiet: no capture or promotion; killer: one of the node's killers;
// history_ratio: as picker_history_ratio.
inline int late_move_reduction(const SearchNode* node, int new_depth, int move_number, bool quiet,
                               bool killer, bool gives_check, int history_ratio, int quiet_stat = 0) {
    if (node->depth < 3 || node->in_check || !quiet) return 0;
    if (move_number <= (node->node_kind == 0 ? 2 : 1)) return 0;
    // Nor in a bare-king ending at the lone king's nodes: its few moves are
    // its whole defence, and a reduced one misleads the mating side's search.
    if (against_bare_king(node->board) || bare_king_to_move(node->board)) return 0;
    int d = node->depth < LMR_TABLE_SIZE ? node->depth : LMR_TABLE_SIZE - 1;
    int n = move_number < LMR_TABLE_SIZE ? move_number : LMR_TABLE_SIZE - 1;
    int r = lmr_table[d][n];
    if (node->node_kind == 0) r--;
    if (killer || gives_check) r--;
    // A move that has rarely been good is reduced more, one that often was less:
    // by the histories of the modern ordering, a ply per 3/4 ORDER_STAT_MAX of their sum.
    if (search_settings.move_ordering) {
        r -= quiet_stat / (ORDER_STAT_MAX * 3 / 4);
    } else {
        if (history_ratio < search_settings.history_threshold / 2) r++;
        if (history_ratio >= HISTORY_RATIO_ONE * 3 / 4 && !killer) r--;
    }
    if (r > new_depth - 1) r = new_depth - 1;
    return r > 0 ? r : 0;
}

// Late move pruning: off the principal variation near the leaves, once a
// node has searched 3 + depth * depth moves its later quiet moves that give
// no check are skipped, as moves that late so rarely matter. Sound as a
// pruning rule only where a fail-low needs no exact score: off the
// principal variation and not in check; it never skips the last chance of a
// node without a score, as the count is reached only after moves were
// searched. Against a bare king it is off (against_bare_king).
constexpr int LATE_MOVE_PRUNING_DEPTH = 8;
inline bool late_move_prunes(const SearchNode* node, bool quiet, bool gives_check) {
    if (!search_settings.late_move_pruning || node->node_kind == 0 || node->in_check) return false;
    if (node->depth > LATE_MOVE_PRUNING_DEPTH || !quiet || gives_check) return false;
    if (against_bare_king(node->board)) return false;
    return node->searched_count >= 3 + node->depth * node->depth;
}

// Pruning by the histories of the move ordering: off the principal
// variation near the leaves, a quiet move that gives no check, is no
// killer, and whose quiet and continuation histories add up to far below
// zero (QUIET_HISTORY_PRUNING_STEP a ply of depth) is skipped once the node
// has searched a move: such a move has failed again and again after the
// same moves. Sound where late move pruning is (off the principal
// variation, not in check, never the node's last chance of a score); never
// against a bare king.
constexpr int QUIET_HISTORY_PRUNING_DEPTH = 4;
constexpr int QUIET_HISTORY_PRUNING_STEP = 1024;
inline bool quiet_history_prunes(const SearchNode* node, bool quiet, bool gives_check, bool killer,
                                 int quiet_stat) {
    if (!search_settings.move_ordering || node->node_kind == 0 || node->in_check) return false;
    if (node->depth > QUIET_HISTORY_PRUNING_DEPTH || !quiet || gives_check || killer) return false;
    if (node->searched_count == 0 || against_bare_king(node->board)) return false;
    return quiet_stat < -QUIET_HISTORY_PRUNING_STEP * node->depth;
}

bool null_move_allowed(const SearchNode* node);

enum NullOutcome {
    NULL_NO_CUTOFF,
    NULL_CUTOFF,           // score only (at most the mate bound), no move
    NULL_VERIFIED_CUTOFF,  // score, best move and line from the verification search
};

// Passes the turn, searches the reduced null-window child and verifies a
// fail-high when the settings ask for it.
NullOutcome null_move_search(const SearchNode* node, int trans_move, int* score, Move* best_move, Move* pv);

// The node's own position searched at a reduced depth with none of the node's
// special steps; the best move (0 until a move raises alpha) comes back
// through best_move.
int verification_search(int height, Board* board, int alpha, int beta, int depth, Move* line, int trans_move,
                        Move* best_move);
