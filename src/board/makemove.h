// Playing and taking back moves and the null move, keeping every field of the
// board record in step.
#pragma once

#include <cstdint>

#include "board/attack.h"
#include "board/board.h"
#include "board/keys.h"
#include "board/tables.h"
#include "eval/pst.h"

struct UndoRecord {
    bool captured;
    int capture_square;
    int capture_piece;
    int capture_slot;
    int pawn_slot;
    int side_to_move;
    int castling;
    int en_passant;
    int halfmove_clock;
    int recapture_square;
    int pst_opening;
    int pst_endgame;
    uint64_t position_key;
    uint64_t pawn_key;
    uint64_t material_key;
};
static_assert(sizeof(UndoRecord) == 72, "UndoRecord layout");

struct NullUndo {
    int side_to_move;
    int halfmove_clock;
    int recapture_square;
    uint64_t position_key;
    int en_passant;
};
static_assert(sizeof(NullUndo) == 32, "NullUndo layout");

// Man operations; with update the piece-square sums and the keys follow.
void board_remove_man(Board* board, Piece piece, Square sq, bool update);
void board_add_man(Board* board, Piece piece, Square sq, int slot, bool update);
void board_relocate_man(Board* board, Square from, Square to, Piece piece, bool update);

// The man operations and the move itself are inline: the searches make and
// take back a move at every node, and each call would save and restore a
// set of registers around it. The operations are instantiated per update mode: take-back
// restores sums and keys from the undo record, so it never pays for the
// table look-ups.
namespace makemove_detail {

inline int* man_list(Board* board, Piece piece, int colour) {
    return piece_is_pawn(piece) ? board->pawn_list[colour] : board->piece_list[colour];
}

inline int* man_list_size(Board* board, Piece piece, int colour) {
    return piece_is_pawn(piece) ? &board->pawn_list_size[colour] : &board->piece_list_size[colour];
}

inline void toggle_pawn_row(Board* board, int colour, Square sq) {
    board->pawn_rows[colour][square_file(sq)] ^= row_bit[square_row(sq) ^ row_flip[colour]];
}

template <bool UPDATE>
inline void remove_man(Board* board, Piece piece, Square sq) {
    int index = piece_index[piece];
    int colour = index & 1;
    int* list = man_list(board, piece, colour);
    int* size = man_list_size(board, piece, colour);

    board->squares[sq] = EMPTY;
    int slot = board->list_slot[sq];
    board->list_slot[sq] = -1;
    int last = --*size;
    for (int i = slot; i < last; i++) {
        Square moved = list[i + 1];
        list[i] = moved;
        board->list_slot[moved] = i;
    }
    list[last] = NO_SQUARE;
    if (piece_is_pawn(piece)) toggle_pawn_row(board, colour, sq);
    board->total_count--;
    int count = --board->count_by_index[index];

    if (UPDATE) {
        const int16_t* pst = pst_table[index][square_index[sq]];
        board->pst_opening -= pst[0];
        board->pst_endgame -= pst[1];
        uint64_t key = key_of_piece(index, sq);
        board->position_key ^= key;
        if (piece_is_pawn(piece)) board->pawn_key ^= key;
        board->material_key ^= key_of_count(index, count);
    }
}

template <bool UPDATE>
inline void add_man(Board* board, Piece piece, Square sq, int slot) {
    int index = piece_index[piece];
    int colour = index & 1;
    int* list = man_list(board, piece, colour);
    int* size = man_list_size(board, piece, colour);

    board->squares[sq] = piece;
    int last = (*size)++;
    for (int i = last; i > slot; i--) {
        Square moved = list[i - 1];
        list[i] = moved;
        board->list_slot[moved] = i;
    }
    list[slot] = sq;
    list[last + 1] = NO_SQUARE;
    board->list_slot[sq] = slot;
    if (piece_is_pawn(piece)) toggle_pawn_row(board, colour, sq);
    board->total_count++;
    int count = ++board->count_by_index[index];

    if (UPDATE) {
        const int16_t* pst = pst_table[index][square_index[sq]];
        board->pst_opening += pst[0];
        board->pst_endgame += pst[1];
        uint64_t key = key_of_piece(index, sq);
        board->position_key ^= key;
        if (piece_is_pawn(piece)) board->pawn_key ^= key;
        board->material_key ^= key_of_count(index, count - 1);
    }
}

template <bool UPDATE>
inline void relocate_man(Board* board, Square from, Square to, Piece piece) {
    int index = piece_index[piece];
    int colour = index & 1;
    int* list = man_list(board, piece, colour);

    board->squares[from] = EMPTY;
    board->squares[to] = piece;
    int slot = board->list_slot[from];
    board->list_slot[from] = -1;
    board->list_slot[to] = slot;
    list[slot] = to;
    if (piece_is_pawn(piece)) {
        toggle_pawn_row(board, colour, from);
        toggle_pawn_row(board, colour, to);
    }

    if (UPDATE) {
        const int16_t* pst_from = pst_table[index][square_index[from]];
        const int16_t* pst_to = pst_table[index][square_index[to]];
        board->pst_opening += pst_to[0] - pst_from[0];
        board->pst_endgame += pst_to[1] - pst_from[1];
        uint64_t key = key_of_piece(index, from) ^ key_of_piece(index, to);
        board->position_key ^= key;
        if (piece_is_pawn(piece)) board->pawn_key ^= key;
    }
}

// The rook's squares of a castling move, by the king's destination.
inline void castling_rook(Square king_to, Square* rook_from, Square* rook_to) {
    switch (king_to) {
    case G1: *rook_from = H1; *rook_to = F1; break;
    case C1: *rook_from = A1; *rook_to = D1; break;
    case G8: *rook_from = H8; *rook_to = F8; break;
    default: *rook_from = A8; *rook_to = D8; break;
    }
}

}  // namespace makemove_detail

inline void board_make_move(Board* board, UndoRecord* undo, Move move) {
    using namespace makemove_detail;
    Square from = move_from(move);
    Square to = move_to(move);
    Piece piece = board->squares[from];
    int mover = board->side_to_move;
    int* squares = board->squares;

    undo->captured = false;
    undo->side_to_move = mover;
    undo->castling = board->castling;
    undo->en_passant = board->en_passant;
    undo->halfmove_clock = board->halfmove_clock;
    undo->recapture_square = board->recapture_square;
    undo->pst_opening = board->pst_opening;
    undo->pst_endgame = board->pst_endgame;
    undo->position_key = board->position_key;
    undo->pawn_key = board->pawn_key;
    undo->material_key = board->material_key;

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

inline void board_unmake_move(Board* board, const UndoRecord* undo, Move move) {
    using namespace makemove_detail;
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

    board->key_history_size--;
    board->side_to_move = undo->side_to_move;
    board->castling = undo->castling;
    board->en_passant = undo->en_passant;
    board->halfmove_clock = undo->halfmove_clock;
    board->recapture_square = undo->recapture_square;
    board->pst_opening = undo->pst_opening;
    board->pst_endgame = undo->pst_endgame;
    board->position_key = undo->position_key;
    board->pawn_key = undo->pawn_key;
    board->material_key = undo->material_key;
}

void board_make_null(Board* board, NullUndo* undo);
void board_unmake_null(Board* board, const NullUndo* undo);
