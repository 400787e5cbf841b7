// The quiescence search, and the draw tests and mate-distance pruning that the
// full-width search shares with it.
#pragma once

#include "board/board.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "eval/recog.h"
#include "search/search.h"

// Captures and queen promotions (with exchange and delta pruning) and, for the
// first plies, quiet checks; every evasion when in check. Fail-soft.
int quiescence_search(Board* board, int alpha, int beta, int depth, int height, Move* pv);
// The same search of the position that last_move has just reached (NO_MOVE
// when not known); the move only lets the node find its checkers faster.
// no_check: the caller knows that the side to move is not in check.
int quiescence_search_after(Board* board, int alpha, int beta, int depth, int height, Move* pv,
                            Move last_move, bool no_check = false);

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

// The colour has a bare king in a corner, not in check, that cannot move.
bool king_corner_stalemate(const Board* board, int colour);
// A move that delta pruning must never skip: a pawn reaching the seventh or
// eighth rank, the capture of a queen, or the capture of a pawn about to promote.
// The three tests are cheap and their outcomes follow no pattern: they are
// all made, and combined without a branch.
inline bool move_is_dangerous(Move move, const Board* board) {
    int me = board->side_to_move;
    Square from = move_from(move), to = move_to(move);
    Piece piece = board->squares[from];
    bool pawn_arrives = piece_is_pawn(piece) & ((square_row(to) ^ row_flip[me]) >= 10);

    Square captured_square = move_is_en_passant(move) ? to - pawn_step[me] : to;
    Piece captured = board->squares[captured_square];
    // A queen is the only man with both line flags (empty squares have none).
    bool queen_taken = (captured & (FLAG_DIAGONAL | FLAG_STRAIGHT)) == (FLAG_DIAGONAL | FLAG_STRAIGHT);
    bool promoter_taken = piece_is_pawn(captured) & ((square_row(captured_square) ^ row_flip[me]) <= 5);
    return pawn_arrives | queen_taken | promoter_taken;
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
