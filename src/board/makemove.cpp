// Making and taking back moves and the null move. Every change is local: the
// squares and list entries involved and a few scalars; keys and piece-square
// sums change by table entries and are restored, not recomputed, on take-back.

#include "board/makemove.h"

#include "board/keys.h"

using namespace makemove_detail;

void board_remove_man(Board* board, Piece piece, Square sq, bool update) {
    if (update)
        remove_man<true>(board, piece, sq);
    else
        remove_man<false>(board, piece, sq);
}

void board_add_man(Board* board, Piece piece, Square sq, int slot, bool update) {
    if (update)
        add_man<true>(board, piece, sq, slot);
    else
        add_man<false>(board, piece, sq, slot);
}

void board_relocate_man(Board* board, Square from, Square to, Piece piece, bool update) {
    if (update)
        relocate_man<true>(board, from, to, piece);
    else
        relocate_man<false>(board, from, to, piece);
}

void board_make_null(Board* board, NullUndo* undo) {
    undo->side_to_move = board->side_to_move;
    undo->halfmove_clock = board->halfmove_clock;
    undo->recapture_square = board->recapture_square;
    undo->position_key = board->position_key;
    undo->en_passant = board->en_passant;

    board->key_history[board->key_history_size++] = board->position_key;
    board->position_key ^= RandomKeys[780];
    board->side_to_move ^= 1;

    if (board->en_passant != NO_SQUARE) {
        board->position_key ^= key_of_en_passant(board->en_passant);
        board->en_passant = NO_SQUARE;
    }

    // A reset clock keeps the repetition test from looking back across a null move.
    board->halfmove_clock = 0;
    board->recapture_square = NO_SQUARE;
}

void board_unmake_null(Board* board, const NullUndo* undo) {
    board->key_history_size--;
    board->side_to_move = undo->side_to_move;
    board->halfmove_clock = undo->halfmove_clock;
    board->recapture_square = undo->recapture_square;
    board->position_key = undo->position_key;
    board->en_passant = undo->en_passant;
}
