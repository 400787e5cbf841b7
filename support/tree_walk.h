// Visits every position of a move tree: the tests and the measuring tools walk
// the trees of known positions to gather positions or check properties.
#pragma once

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"

// Calls visit(board, depth) for the board and for every position reached from
// it by legal moves within depth plies (the remaining depth is passed along);
// the board is played forward and back and ends as it started.
template <typename Visit>
void walk_tree(Board* board, int depth, Visit&& visit) {
    visit(board, depth);
    if (depth == 0) return;
    MoveList list;
    movegen_legal(board, &list);
    for (int i = 0; i < list.size; i++) {
        UndoRecord undo;
        board_make_move(board, &undo, list.move[i]);
        walk_tree(board, depth - 1, visit);
        board_unmake_move(board, &undo, list.move[i]);
    }
}
