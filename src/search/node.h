// What every node of both searches does first, in one place: the node
// entry (count, line, selective depth, periodic check), the draw tests, the
// mate-distance pruning and the checkers of the node.
#pragma once

#include "board/board.h"
#include "board/movegen.h"
#include "eval/recog.h"
#include "search/search.h"

// Asked only when the half-move clock is 100 or more.
bool fifty_move_draw(const Board* board);
// Asked only when the half-move clock is between 4 and 99.
inline bool position_repeated(const Board* board) {
    // Only positions with the same side to move, at least four plies back and
    // since the last irreversible move, can repeat the current one.
    int limit = board->halfmove_clock;
    if (limit > board->key_history_size) limit = board->key_history_size;
    for (int d = 4; d <= limit; d += 2) {
        if (board->key_history[board->key_history_size - d] == board->position_key) return true;
    }
    return false;
}

// Narrows the window to the mate scores still possible at this height; true,
// with the node's score, when the window closes.
inline bool mate_distance_prunes(const Board* board, int height, int* alpha, int* beta, int* score) {
    // Being mated two plies from now is the worst that can still happen,
    // unless the side to move is mated already.
    int value = height - (SCORE_MATE - 2);
    if (*alpha < value) {
        if (board_is_checkmated(board)) value = height - SCORE_MATE;
        if (value > *alpha) {
            if (value >= *beta) {
                *score = value;
                return true;
            }
            *alpha = value;
        }
    }
    // Mating with the next move is the best that can happen.
    value = SCORE_MATE - 1 - height;
    if (value < *beta) {
        if (*alpha >= value) {
            *score = value;
            return true;
        }
        *beta = value;
    }
    return false;
}

// The checkers of a node of either search: none when the caller knows there
// are none (it has asked whether the move gives check), otherwise those of
// the move that reached the node.
inline void search_find_checkers(const Board* board, Move last_move, bool no_check, AttackSet* attacks) {
    if (no_check) {
        attacks->count = 0;
        attacks->checker_square[0] = NO_SQUARE;
        attacks->checker_step[0] = 0;
        return;
    }
    board_find_checkers_after(board, last_move, attacks);
}

// The bookkeeping at the top of every node of both searches: the node count,
// an empty line, the selective depth and, every check_interval nodes, the
// search check (which may leave the search).
inline void search_node_enter(int height, Move* pv) {
    search_info.node_count++;
    pv[0] = NO_MOVE;
    if (height > search_info.seldepth) search_info.seldepth = height;
    if (--search_info.check_countdown <= 0) {
        search_info.check_countdown += search_info.check_interval;
        search_check();
    }
}

// The draw tests at the top of every node. The recognised draws have at most
// four men, so larger positions need not be asked.
inline bool search_draw(const Board* board) {
    if (board->halfmove_clock >= 100) {
        if (fifty_move_draw(board)) return true;
    } else if (board->halfmove_clock >= 4) {
        if (position_repeated(board)) return true;
    }
    return board->total_count <= 4 && recog_draw(board);
}
