// The rules that shape the tree of the full-width search: extensions,
// futility and history pruning, history reductions, and the null move with
// its verification search.
#pragma once

#include "board/board.h"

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
};

// 0, 1 or 3 extra plies for a move, decided before it is made.
int extension_of(const SearchNode* node, Move move);
// A quiet move near the leaves that cannot bring the score up to alpha.
bool futility_prunes(SearchNode* node, Move move, int new_depth);
// A quiet move near the leaves that has rarely been good.
bool history_prunes(const SearchNode* node, int new_depth, int history_ratio);
// 0, 1 or 2 plies less for a late quiet move that has rarely been good.
int history_reduction(const SearchNode* node, int new_depth, int history_ratio);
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
