// Playing and taking back moves and the null move, keeping every field of the
// board record in step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "board/attack.h"
#include "board/board.h"
#include "board/keys.h"
#include "board/tables.h"
// The one include upwards from the board: the board keeps the piece-square
// sums of the evaluation up to date as moves are made, from its tables.
#include "eval/pst.h"
// The same kind of exception: make and unmake note their changes on the
// learned evaluation's accumulator stack (a single test while it is off).
#include "eval/nnue/accumulator.h"

// The fields from side_to_move to material_key lie as the same fields of the
// board record do, gap included: making a move copies them from the board in
// one block, and taking it back copies them back.
struct UndoRecord {
    int capture_square;
    int side_to_move;
    int castling;
    int en_passant;
    int halfmove_clock;
    int key_history_size;
    int recapture_square;
    int pst_opening;
    int pst_endgame;
    int gap;
    uint64_t position_key;
    uint64_t pawn_key;
    uint64_t material_key;
    int capture_piece;
    int capture_slot;
    int pawn_slot;
    bool captured;
};
static_assert(sizeof(UndoRecord) == 80, "UndoRecord layout");

namespace makemove_detail {

constexpr size_t STATE_BYTES =
    offsetof(Board, material_key) + sizeof(uint64_t) - offsetof(Board, side_to_move);
static_assert(offsetof(UndoRecord, material_key) + sizeof(uint64_t) - offsetof(UndoRecord, side_to_move) ==
                  STATE_BYTES,
              "UndoRecord state block");
static_assert(offsetof(Board, key_history_size) - offsetof(Board, side_to_move) ==
                      offsetof(UndoRecord, key_history_size) - offsetof(UndoRecord, side_to_move) &&
                  offsetof(Board, pst_endgame) - offsetof(Board, side_to_move) ==
                      offsetof(UndoRecord, pst_endgame) - offsetof(UndoRecord, side_to_move) &&
                  offsetof(Board, position_key) - offsetof(Board, side_to_move) ==
                      offsetof(UndoRecord, position_key) - offsetof(UndoRecord, side_to_move),
              "UndoRecord state block");

inline void save_state(const Board* board, UndoRecord* undo) {
    std::memcpy(reinterpret_cast<char*>(undo) + offsetof(UndoRecord, side_to_move),
                reinterpret_cast<const char*>(board) + offsetof(Board, side_to_move), STATE_BYTES);
}

inline void restore_state(Board* board, const UndoRecord* undo) {
    std::memcpy(reinterpret_cast<char*>(board) + offsetof(Board, side_to_move),
                reinterpret_cast<const char*>(undo) + offsetof(UndoRecord, side_to_move), STATE_BYTES);
}

}  // namespace makemove_detail

struct NullUndo {
    int side_to_move;
    int halfmove_clock;
    int recapture_square;
    uint64_t position_key;
    int en_passant;
};
static_assert(sizeof(NullUndo) == 32, "NullUndo layout");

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

// A pawn arriving on or leaving sq: its row and its set follow.
inline void toggle_pawn(Board* board, int colour, Square sq) {
    toggle_pawn_row(board, colour, sq);
    board->pawn_set[colour] ^= square_bit(sq);
}

// Takes the entry at slot out of a list of size entries: the entries behind it
// move down one place (their slots follow) and the terminator moves up.
inline void list_close_gap(Board* board, int* list, int* size, int slot) {
    int last = --*size;
    for (int i = slot; i < last; i++) {
        Square moved = list[i + 1];
        list[i] = moved;
        board->list_slot[moved] = i;
    }
    list[last] = NO_SQUARE;
}

template <bool UPDATE>
inline void remove_man(Board* board, Piece piece, Square sq) {
    int index = piece_index[piece];
    int colour = index & 1;
    int* list = man_list(board, piece, colour);
    int* size = man_list_size(board, piece, colour);

    board->squares[sq] = EMPTY;
    board->occupied[colour] ^= square_bit(sq);
    int slot = board->list_slot[sq];
    board->list_slot[sq] = -1;
    list_close_gap(board, list, size, slot);
    if (piece_is_pawn(piece)) toggle_pawn(board, colour, sq);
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
    board->occupied[colour] ^= square_bit(sq);
    int last = (*size)++;
    for (int i = last; i > slot; i--) {
        Square moved = list[i - 1];
        list[i] = moved;
        board->list_slot[moved] = i;
    }
    list[slot] = sq;
    list[last + 1] = NO_SQUARE;
    board->list_slot[sq] = slot;
    if (piece_is_pawn(piece)) toggle_pawn(board, colour, sq);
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
    board->occupied[colour] ^= square_bit(from) ^ square_bit(to);
    int slot = board->list_slot[from];
    board->list_slot[from] = -1;
    board->list_slot[to] = slot;
    list[slot] = to;
    if (piece_is_pawn(piece)) {
        toggle_pawn(board, colour, from);
        toggle_pawn(board, colour, to);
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

}  // namespace makemove_detail

// Castling, en passant and promotions: the general man operations, out of line.
void board_make_special(Board* board, UndoRecord* undo, Move move);

namespace makemove_detail {

// A plain move or capture with the mover's colour fixed at compile time: its
// lists, pawn rows and pawn codes are then at constant offsets.
template <int MOVER>
inline void make_plain(Board* board, UndoRecord* undo, Move move) {
    // A plain move or capture. The move carries the 64-square indices that the
    // tables and keys take (read as a full-width value, which spares the
    // compiler repeated narrow extensions).
    size_t bits = move;
    size_t from_index = (bits >> 6) & 63;
    size_t to_index = bits & 63;
    Square from = square_from_index[from_index];
    Square to = square_from_index[to_index];
    int* squares = board->squares;
    Piece piece = squares[from];
    Piece captured = squares[to];
    constexpr int mover = MOVER;

    save_state(board, undo);
    board->key_history[board->key_history_size++] = board->position_key;

    // The key and the sums change in locals and are stored once at the end.
    uint64_t key = board->position_key ^ RandomKeys[780];
    board->side_to_move = mover ^ 1;

    // Most positions of a search have no castling rights left to lose.
    if (board->castling != 0) {
        int castling = board->castling & board->castle_mask[from_index] & board->castle_mask[to_index];
        key ^= castling_key_table[board->castling ^ castling];
        board->castling = castling;
    }

    if (board->en_passant != NO_SQUARE) {
        key ^= key_of_en_passant(board->en_passant);
        board->en_passant = NO_SQUARE;
    }

    // The mover first; the captured man's slot is read before the mover takes its square.
    int index = piece_index[piece];
    int capture_slot = board->list_slot[to];
    int slot = board->list_slot[from];
    squares[from] = EMPTY;
    squares[to] = piece;
    board->list_slot[from] = -1;
    board->list_slot[to] = slot;
    const uint64_t move_bits = (uint64_t(1) << from_index) ^ (uint64_t(1) << to_index);
    board->occupied[mover] ^= move_bits;
    const int16_t(*pst)[2] = pst_table[index];
    int opening = board->pst_opening + pst[to_index][0] - pst[from_index][0];
    int endgame = board->pst_endgame + pst[to_index][1] - pst[from_index][1];
    const uint64_t* man_keys = key_row_of_piece(index);
    uint64_t man_key = man_keys[from_index] ^ man_keys[to_index];
    key ^= man_key;
    int clock = 0;
    if (piece_is_pawn(piece)) {
        board->pawn_list[mover][slot] = to;
        toggle_pawn_row(board, mover, from);
        toggle_pawn_row(board, mover, to);
        board->pawn_set[mover] ^= move_bits;
        board->pawn_key ^= man_key;
        // A double step leaves an en-passant square only when an enemy pawn can take.
        if (to - from == 32 || to - from == -32) {
            Piece enemy_pawn = pawn_of_colour[mover ^ 1];
            if (squares[to - 1] == enemy_pawn || squares[to + 1] == enemy_pawn) {
                board->en_passant = (from + to) / 2;
                key ^= key_of_en_passant(to);
            }
        }
    } else {
        board->piece_list[mover][slot] = to;
        clock = board->halfmove_clock + 1;
    }

    Square recapture = NO_SQUARE;
    undo->captured = captured != EMPTY;
    if (captured != EMPTY) {
        // The captured man leaves its list; its square is the mover's now.
        int captured_index = piece_index[captured];
        int opp = mover ^ 1;
        bool captured_pawn = piece_is_pawn(captured);
        int* list = captured_pawn ? board->pawn_list[opp] : board->piece_list[opp];
        int* size = captured_pawn ? &board->pawn_list_size[opp] : &board->piece_list_size[opp];
        undo->capture_square = to;
        undo->capture_piece = captured;
        undo->capture_slot = capture_slot;
        list_close_gap(board, list, size, capture_slot);
        board->occupied[opp] ^= uint64_t(1) << to_index;
        board->total_count--;
        int count = --board->count_by_index[captured_index];

        const int16_t* captured_pst = pst_table[captured_index][to_index];
        opening -= captured_pst[0];
        endgame -= captured_pst[1];
        uint64_t captured_key = key_row_of_piece(captured_index)[to_index];
        key ^= captured_key;
        if (captured_pawn) {
            toggle_pawn_row(board, opp, to);
            board->pawn_set[opp] ^= uint64_t(1) << to_index;
            board->pawn_key ^= captured_key;
        }
        board->material_key ^= key_of_count(captured_index, count);
        clock = 0;
        recapture = to;
    }

    board->position_key = key;
    board->pst_opening = opening;
    board->pst_endgame = endgame;
    board->halfmove_clock = clock;
    board->recapture_square = recapture;

    if (NnueEntry* entry = nnue_push()) {
        entry->key = key;
        entry->removed[0] = static_cast<uint16_t>(nnue_man(index, static_cast<int>(from_index)));
        entry->added[0] = static_cast<uint16_t>(nnue_man(index, static_cast<int>(to_index)));
        entry->removed_count = 1;
        entry->added_count = 1;
        if (captured != EMPTY) {
            entry->removed[1] =
                static_cast<uint16_t>(nnue_man(piece_index[captured], static_cast<int>(to_index)));
            entry->removed_count = 2;
        }
    }
}

}  // namespace makemove_detail

inline void board_make_move(Board* board, UndoRecord* undo, Move move) {
    using namespace makemove_detail;
    if (move_is_special(move)) {
        board_make_special(board, undo, move);
        return;
    }
    if (board->side_to_move == WHITE)
        make_plain<WHITE>(board, undo, move);
    else
        make_plain<BLACK>(board, undo, move);
}

// Takes back castling, en passant and promotions, out of line like their making.
void board_unmake_special(Board* board, const UndoRecord* undo, Move move);

inline void board_unmake_move(Board* board, const UndoRecord* undo, Move move) {
    using namespace makemove_detail;
    nnue_pop();
    if (move_is_special(move)) {
        board_unmake_special(board, undo, move);
        return;
    }
    unsigned bits = move;
    Square from = square_from_index[(bits >> 6) & 63];
    Square to = square_from_index[bits & 63];
    int* squares = board->squares;
    Piece piece = squares[to];
    int mover = undo->side_to_move;
    const uint64_t move_bits = (uint64_t(1) << ((bits >> 6) & 63)) ^ (uint64_t(1) << (bits & 63));
    board->occupied[mover] ^= move_bits;

    int slot = board->list_slot[to];
    squares[from] = piece;
    board->list_slot[from] = slot;
    if (piece_is_pawn(piece)) {
        board->pawn_list[mover][slot] = from;
        toggle_pawn_row(board, mover, from);
        toggle_pawn_row(board, mover, to);
        board->pawn_set[mover] ^= move_bits;
    } else {
        board->piece_list[mover][slot] = from;
    }
    if (undo->captured) {
        add_man<false>(board, undo->capture_piece, to, undo->capture_slot);
    } else {
        squares[to] = EMPTY;
        board->list_slot[to] = -1;
    }

    restore_state(board, undo);
}

void board_make_null(Board* board, NullUndo* undo);
void board_unmake_null(Board* board, const NullUndo* undo);
