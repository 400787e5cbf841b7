// Move-path enumeration: counts the leaves of the legal move tree, which
// checks the generator and make/unmake against published totals.

#include "board/perft.h"

#include "board/makemove.h"
#include "board/movegen.h"

// The last ply is counted from the legal list without playing its moves.
uint64_t perft(Board* board, int depth) {
    if (depth <= 0) return 1;
    MoveList list;
    movegen_legal(board, &list);
    if (depth == 1) return static_cast<uint64_t>(list.size);
    uint64_t nodes = 0;
    for (int i = 0; i < list.size; i++) {
        UndoRecord undo;
        board_make_move(board, &undo, list.move[i]);
        nodes += perft(board, depth - 1);
        board_unmake_move(board, &undo, list.move[i]);
    }
    return nodes;
}

uint64_t perft_checked(Board* board, int depth, PerftCheck* check) {
    if (depth <= 0) return 1;
    if (--check->countdown <= 0) {
        check->countdown = PERFT_CHECK_INTERVAL;
        if (check->stop()) check->stopped = true;
    }
    if (check->stopped) return 0;
    MoveList list;
    movegen_legal(board, &list);
    if (depth == 1) return static_cast<uint64_t>(list.size);
    uint64_t nodes = 0;
    for (int i = 0; i < list.size && !check->stopped; i++) {
        UndoRecord undo;
        board_make_move(board, &undo, list.move[i]);
        nodes += perft_checked(board, depth - 1, check);
        board_unmake_move(board, &undo, list.move[i]);
    }
    return nodes;
}
