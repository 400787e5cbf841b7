// The material table: per material configuration, balance, phase, ending code,
// scale factors and flags.
#pragma once

#include <cstdint>

#include "board/board.h"

// Recognised few-piece endings; white's men are named first, and each code means
// exactly these men besides the two kings.
enum EndingCode : uint8_t {
    ENDING_NONE = 0,
    ENDING_KK = 1,
    ENDING_KBK = 2,
    ENDING_KKB = 3,
    ENDING_KNK = 4,
    ENDING_KKN = 5,
    ENDING_KPK = 6,
    ENDING_KKP = 7,
    ENDING_KQKQ = 8,
    ENDING_KQKP = 9,
    ENDING_KPKQ = 10,
    ENDING_KRKR = 11,
    ENDING_KRKP = 12,
    ENDING_KPKR = 13,
    ENDING_KBKB = 14,
    ENDING_KBKP = 15,
    ENDING_KPKB = 16,
    ENDING_KBPK = 17,
    ENDING_KKBP = 18,
    ENDING_KNKN = 19,
    ENDING_KNKP = 20,
    ENDING_KPKN = 21,
    ENDING_KNPK = 22,
    ENDING_KKNP = 23,
    ENDING_KRPKR = 24,
    ENDING_KRKRP = 25,
    ENDING_KBPKB = 26,
    ENDING_KBKBP = 27,
};

// draw_flags
constexpr uint8_t DRAW_RECOGNISABLE = 1;
constexpr uint8_t DRAW_OPPOSITE_BISHOPS = 2;

// side_flags[colour]
constexpr uint8_t SIDE_PAWNS_BISHOPS = 1;     // pawns and bishops only, at least one pawn
constexpr uint8_t SIDE_PAWNS_ONE_BISHOP = 2;  // pawns and at most one bishop, opponent has a piece
constexpr uint8_t SIDE_KNIGHT_PAWN = 4;       // exactly a knight and a pawn, opponent has a piece
constexpr uint8_t SIDE_KING_DANGER = 8;       // opponent has a queen and another piece

struct MaterialEntry {
    uint32_t key_check;  // upper half of the material key; 0 marks a never-used slot
    uint8_t ending;      // EndingCode
    uint8_t draw_flags;
    uint8_t side_flags[2];
    uint8_t scale[2];  // sixteenths, applied when that colour is ahead
    int16_t phase;     // 0 (all pieces) .. 256 (no pieces)
    int16_t opening;   // weighted balance, white minus black
    int16_t endgame;
    int32_t piece_material[2];  // unweighted value of the pieces without pawns
};
static_assert(sizeof(MaterialEntry) == 24, "MaterialEntry layout");

constexpr int MATERIAL_TABLE_SIZE = 256;

extern thread_local MaterialEntry* material_table;  // nullptr until material_init
extern thread_local int material_table_mask;
extern int material_weight;

void material_init();
void material_read_options();
void material_compute(const Board* board, MaterialEntry* entry);

// The table entry of the board's material key, computed and stored on a miss.
// It stays valid until the next lookup of another material configuration.
inline const MaterialEntry* material_lookup(const Board* board) {
    uint32_t check = static_cast<uint32_t>(board->material_key >> 32);
    MaterialEntry* slot = &material_table[static_cast<uint32_t>(board->material_key) & material_table_mask];
    if (slot->key_check == check && check != 0) return slot;
    material_compute(board, slot);
    slot->key_check = check;
    return slot;
}

// Fills the caller's entry with the table entry of the board's material key,
// computing and storing it on a miss.
inline void material_probe(const Board* board, MaterialEntry* entry) { *entry = *material_lookup(board); }
