// Making and taking back moves and the null move. Every change is local: the
// squares and list entries involved and a few scalars; keys and piece-square
// sums change by table entries and are restored, not recomputed, on take-back.

#include "board/makemove.h"

#include "board/keys.h"

using namespace makemove_detail;

// Castling, en passant and promotions change more than the two squares of a
// plain move; they are rare, and take the general man operations.
void board_make_special(Board* board, UndoRecord* undo, Move move) {
    Square from = move_from(move);
    Square to = move_to(move);
    Piece piece = board->squares[from];
    int mover = board->side_to_move;
    int* squares = board->squares;

    undo->captured = false;
    save_state(board, undo);

    board->key_history[board->key_history_size++] = board->position_key;

    board->position_key ^= RandomKeys[780];
    board->side_to_move = mover ^ 1;

    int castling = board->castling & castle_mask[from] & castle_mask[to];
    board->position_key ^= castling_key_table[board->castling ^ castling];
    board->castling = castling;

    if (board->en_passant != NO_SQUARE) {
        board->position_key ^= key_of_en_passant(board->en_passant);
        board->en_passant = NO_SQUARE;
    }

    // A double step leaves an en-passant square only when an enemy pawn can take.
    bool pawn = piece_is_pawn(piece);
    if (pawn && (to - from == 32 || to - from == -32)) {
        Piece enemy_pawn = pawn_of_colour[mover ^ 1];
        if (squares[to - 1] == enemy_pawn || squares[to + 1] == enemy_pawn) {
            board->en_passant = (from + to) / 2;
            board->position_key ^= key_of_en_passant(to);
        }
    }

    board->halfmove_clock = pawn ? 0 : board->halfmove_clock + 1;
    board->recapture_square = NO_SQUARE;

    int special = move_special(move);
    Square capture_square = special == MOVE_EN_PASSANT ? to ^ 16 : to;
    Piece captured = squares[capture_square];
    if (captured != EMPTY) {
        undo->captured = true;
        undo->capture_square = capture_square;
        undo->capture_piece = captured;
        undo->capture_slot = board->list_slot[capture_square];
        remove_man<true>(board, captured, capture_square);
        board->halfmove_clock = 0;
        board->recapture_square = to;
    }

    if (special == MOVE_PROMOTION) {
        undo->pawn_slot = board->list_slot[from];
        remove_man<true>(board, piece, from);
        // After every man of its own or a higher kind, before the lower kinds.
        Piece promoted = move_promote(move);
        const int* list = board->piece_list[mover];
        int slot = board->piece_list_size[mover];
        while (slot > 0 && promoted > squares[list[slot - 1]]) slot--;
        add_man<true>(board, promoted, to, slot);
        board->recapture_square = to;
    } else {
        relocate_man<true>(board, from, to, piece);
        if (special == MOVE_CASTLE) {
            Square rook_from, rook_to;
            castling_rook(to, &rook_from, &rook_to);
            relocate_man<true>(board, rook_from, rook_to, squares[rook_from]);
        }
    }
}

void board_unmake_special(Board* board, const UndoRecord* undo, Move move) {
    Square from = move_from(move);
    Square to = move_to(move);
    Piece piece = board->squares[to];
    int special = move_special(move);

    if (special == MOVE_CASTLE) {
        Square rook_from, rook_to;
        castling_rook(to, &rook_from, &rook_to);
        relocate_man<false>(board, rook_to, rook_from, board->squares[rook_to]);
    }
    if (special == MOVE_PROMOTION) {
        remove_man<false>(board, piece, to);
        add_man<false>(board, pawn_of_colour[undo->side_to_move], from, undo->pawn_slot);
    } else {
        relocate_man<false>(board, to, from, piece);
    }
    if (undo->captured) add_man<false>(board, undo->capture_piece, undo->capture_square, undo->capture_slot);

    restore_state(board, undo);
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
