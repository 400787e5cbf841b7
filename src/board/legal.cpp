// The special moves' answers to the move tests: these are played on the board
// and taken back; the other moves are answered inline in legal.h.

#include "board/legal.h"

#include "board/attack.h"
#include "board/makemove.h"
#include "board/tables.h"

bool move_is_legal_en_passant(Move move, Board* board) {
    // An en-passant capture empties two squares of one rank, which can uncover
    // the king in a way the pin test cannot see: play it and look.
    int me = board->side_to_move;
    UndoRecord undo;
    board_make_move(board, &undo, move);
    bool legal = !square_is_attacked(board, me ^ 1, board_king(board, me));
    board_unmake_move(board, &undo, move);
    return legal;
}

bool move_gives_check_special(Board* board, Move move) {
    int me = board->side_to_move;
    UndoRecord undo;
    board_make_move(board, &undo, move);
    bool check = square_is_attacked(board, me, board_king(board, me ^ 1));
    board_unmake_move(board, &undo, move);
    return check;
}
