// The three keys of a position formed from scratch, and the table that changes
// the key by a set of castling flags in one exclusive-or.

#include "board/keys.h"

#include <initializer_list>

#include "board/board.h"

// These functions read the lists, counts and state fields, so board_init_list fills those first;
// the table must be filled before board_make_special uses it.
uint64_t castling_key_table[16];

void castling_keys_init() {
    // Flag keys combine by exclusive-or, so entry old ^ new turns one key into the other: from 15
    // to 12, entry 3 removes bits 0 and 1.
    for (int flags = 0; flags < 16; flags++) castling_key_table[flags] = key_of_castling(flags);
}

uint64_t key_of_position(const Board* board) {
    uint64_t key = 0;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        for (const int* list : {board->piece_list[colour], board->pawn_list[colour]}) {
            for (; *list != NO_SQUARE; list++) key ^= key_of_piece(piece_index[board->squares[*list]], *list);
        }
    }
    key ^= key_of_castling(board->castling);
    if (board->en_passant != NO_SQUARE) key ^= key_of_en_passant(board->en_passant);
    key ^= key_of_turn(board->side_to_move);
    return key;
}

uint64_t key_of_pawns(const Board* board) {
    uint64_t key = 0;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        for (const int* list = board->pawn_list[colour]; *list != NO_SQUARE; list++) {
            key ^= key_of_piece(piece_index[board->squares[*list]], *list);
        }
    }
    return key;
}

uint64_t key_of_material(const Board* board) {
    uint64_t key = 0;
    for (int index = 0; index < 12; index++) {
        // Using the ordinal k keeps equal men from cancelling out: a count of 2 takes entries 0
        // and 1, a third man adds entry 2.
        for (int k = 0; k < board->count_by_index[index]; k++) key ^= key_of_count(index, k);
    }
    return key;
}
