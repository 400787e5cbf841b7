// Pawn structure and the pawn table.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/tables.h"

struct PawnEntry {
    uint32_t key_check;  // upper half of the pawn key
    int16_t opening;     // weighted structure score, white minus black
    int16_t endgame;
    uint8_t pawn_on_second[2];     // 1 when the colour has a pawn on its own second rank
    uint8_t passed_files[2];       // bit 0 file a .. bit 7 file h
    uint8_t single_file_front[2];  // board square of the front pawn of a one-file formation, else 0
};
static_assert(sizeof(PawnEntry) == 16, "PawnEntry layout");

constexpr int PAWN_TABLE_SIZE = 16384;

extern thread_local PawnEntry* pawn_table;  // nullptr until pawn_table_init
extern thread_local int pawn_table_mask;
extern int pawn_structure_weight;

// By relative rank 1..8 (index 0 unused): how far a bonus has grown from its
// minimum toward its maximum, in 256ths.
extern int rank_bonus[9];

// Rank of a square counted from the colour's own side, 1..8.
inline int relative_rank(Square sq, int colour) { return (square_row(sq) ^ row_flip[colour]) - 3; }

void pawn_read_options();
void pawn_init();
void pawn_table_init();
void pawn_compute(const Board* board, PawnEntry* entry);

// The table entry of the board's pawn key, computed and stored on a miss. It
// stays valid until the next lookup of another pawn structure.
inline const PawnEntry* pawn_lookup(const Board* board) {
    uint32_t check = static_cast<uint32_t>(board->pawn_key >> 32);
    PawnEntry* slot = &pawn_table[static_cast<uint32_t>(board->pawn_key) & pawn_table_mask];
    if (slot->key_check == check) return slot;
    pawn_compute(board, slot);
    slot->key_check = check;
    return slot;
}

// Fills the caller's entry with the table entry of the board's pawn key,
// computing and storing it on a miss.
inline void pawn_probe(const Board* board, PawnEntry* entry) { *entry = *pawn_lookup(board); }
