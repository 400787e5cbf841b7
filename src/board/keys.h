// Position, pawn and material keys: the 781 fixed random numbers and the
// formation of the three keys from scratch.
#pragma once

#include <cstdint>

#include "board/tables.h"

struct Board;

extern const uint64_t RandomKeys[781];
extern uint64_t castling_key_table[16];

void castling_keys_init();

// The key of a man by piece index and 64-square index, and by piece index and square.
inline uint64_t key_of_piece_index(int index, int square_64) {
    return RandomKeys[64 * (index ^ 1) + square_64];
}
// The 64 keys of one piece index, by 64-square index.
inline const uint64_t* key_row_of_piece(int index) { return &RandomKeys[64 * (index ^ 1)]; }
inline uint64_t key_of_piece(int index, Square sq) { return key_of_piece_index(index, square_index[sq]); }
inline uint64_t key_of_castling(int flags) {
    uint64_t key = 0;
    for (int i = 0; i < 4; i++)
        if (flags & (1 << i)) key ^= RandomKeys[768 + i];
    return key;
}
inline uint64_t key_of_en_passant(Square sq) { return RandomKeys[772 + (square_file(sq) - 4)]; }
inline uint64_t key_of_turn(int colour) { return colour == WHITE ? RandomKeys[780] : 0; }
inline uint64_t key_of_count(int index, int k) { return RandomKeys[16 * index + k]; }

uint64_t key_of_position(const Board* board);
uint64_t key_of_pawns(const Board* board);
uint64_t key_of_material(const Board* board);
