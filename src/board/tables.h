// Read-only lookup tables built once at start-up from the basic encodings:
// square and piece index maps, step lists, piece values and king distances.
#pragma once

#include "board/types.h"

// The square and piece maps are compile-time constants: the compiler folds
// or reuses their entries across stores, which it cannot do for tables that
// are filled at start-up.
struct SquareTables {
    int from_index[64];
    int index[256];
    int end_row[256];
};

constexpr SquareTables square_tables_build() {
    SquareTables t{};
    // Rows 4..11, columns 4..11: a1 = 0x44 up to h8 = 0xBB.
    for (int index = 0; index < 64; index++) t.from_index[index] = square_make(index / 8 + 4, index % 8 + 4);
    for (int sq = 0; sq < 256; sq++) t.index[sq] = -1;
    for (int index = 0; index < 64; index++) t.index[t.from_index[index]] = index;
    for (int column = 4; column <= 11; column++) {
        t.end_row[square_make(4, column)] = 1;
        t.end_row[square_make(11, column)] = 1;
    }
    return t;
}

inline constexpr SquareTables square_tables = square_tables_build();
inline constexpr const int (&square_from_index)[64] = square_tables.from_index;  // 64-square index -> Square
inline constexpr const int (&square_index)[256] =
    square_tables.index;  // Square -> 64-square index, -1 off the board
inline constexpr const int (&square_on_end_row)[256] = square_tables.end_row;  // 1 on ranks 1 and 8
// The square's bit in a 64-square set.
inline uint64_t square_bit(Square sq) { return uint64_t(1) << square_index[sq]; }
inline constexpr int row_flip[2] = {0, 15};
inline constexpr int promotion_row[2] = {0xB0, 0x40};
inline constexpr int pawn_of_colour[2] = {WHITE_PAWN, BLACK_PAWN};
inline constexpr int pawn_step[2] = {+16, -16};

struct PieceTables {
    int from_index[12];
    int index[256];
    int kind[256];
    int value[256];
};

constexpr PieceTables piece_tables_build() {
    constexpr int codes[12] = {
        WHITE_PAWN, BLACK_PAWN, WHITE_KNIGHT, BLACK_KNIGHT, WHITE_BISHOP, BLACK_BISHOP,
        WHITE_ROOK, BLACK_ROOK, WHITE_QUEEN,  BLACK_QUEEN,  WHITE_KING,   BLACK_KING,
    };
    constexpr int kind_values[6] = {100, 325, 325, 500, 1000, 10000};
    PieceTables t{};
    for (int code = 0; code < 256; code++) t.index[code] = t.kind[code] = t.value[code] = -1;
    t.value[EMPTY] = 0;
    t.value[BORDER] = 0;
    for (int index = 0; index < 12; index++) {
        int code = codes[index];
        t.from_index[index] = code;
        t.index[code] = index;
        t.kind[code] = index >> 1;
        t.value[code] = kind_values[index >> 1];
    }
    return t;
}

inline constexpr PieceTables piece_tables = piece_tables_build();
inline constexpr const int (&piece_from_index)[12] = piece_tables.from_index;  // piece index -> code
inline constexpr const int (&piece_index)[256] =
    piece_tables.index;                                             // code -> piece index, -1 for non-pieces
inline constexpr const int (&piece_kind)[256] = piece_tables.kind;  // code -> kind 0..5, -1 for non-pieces
extern const char piece_letters[13];                                // "PpNnBbRrQqKk"

// The order of each list is the order in which moves are generated.
inline constexpr int knight_steps[9] = {-33, -31, -18, -14, 14, 18, 31, 33, 0};
inline constexpr int bishop_steps[5] = {-17, -15, 15, 17, 0};
inline constexpr int rook_steps[5] = {-16, -1, 1, 16, 0};
inline constexpr int queen_steps[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};
inline constexpr int king_steps[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};

// The position of a step in king_steps, the order of the ray tables below.
constexpr int ray_number(int step) {
    int i = 0;
    while (king_steps[i] != step) i++;
    return i;
}

// For each king step (in king_steps order) and 64-square index, the set of
// the squares the ray from that square along the step passes over, up to
// the edge of the board.
struct RayMasks {
    uint64_t mask[8][64];
};

constexpr RayMasks ray_masks_build() {
    RayMasks t{};
    for (int ray = 0; ray < 8; ray++) {
        for (int index = 0; index < 64; index++) {
            for (int sq = square_tables.from_index[index] + king_steps[ray]; square_tables.index[sq] >= 0;
                 sq += king_steps[ray])
                t.mask[ray][index] |= uint64_t(1) << square_tables.index[sq];
        }
    }
    return t;
}

inline constexpr RayMasks ray_masks = ray_masks_build();

// For each 64-square index, the squares a knight and a king reach from it.
struct JumpMasks {
    uint64_t knight[64];
    uint64_t king[64];
};

constexpr JumpMasks jump_masks_build() {
    JumpMasks t{};
    for (int index = 0; index < 64; index++) {
        int from = square_tables.from_index[index];
        for (int i = 0; i < 8; i++) {
            int knight = square_tables.index[from + knight_steps[i]];
            int king = square_tables.index[from + king_steps[i]];
            if (knight >= 0) t.knight[index] |= uint64_t(1) << knight;
            if (king >= 0) t.king[index] |= uint64_t(1) << king;
        }
    }
    return t;
}

inline constexpr JumpMasks jump_masks = jump_masks_build();

extern const int* piece_steps[256];  // step list per code, nullptr for pawns and non-pieces

inline constexpr const int (&piece_value)[256] =
    piece_tables.value;                 // EMPTY/BORDER 0, P 100, N/B 325, R 500, Q 1000, K 10000, -1 other
extern int square_distance_table[239];  // indexed by (to - from) + 119

// Start-up builders, run once each by tables_init in this order. The square
// and piece maps, the row sets and the piece values are constants built at
// compile time and need no builder.
void piece_tables_init();
void square_distance_init();

// Builds every fixed table of the board subsystem, in dependency order:
// piece steps, distances, attack tables, castling keys.
void tables_init();

inline int square_distance(Square from, Square to) { return square_distance_table[to - from + 119]; }

inline Move move_make(Square from, Square to) {
    return static_cast<Move>((square_index[from] << 6) | square_index[to]);
}
inline Square move_from(Move m) { return square_from_index[(m >> 6) & 63]; }
inline Square move_to(Move m) { return square_from_index[m & 63]; }

// Piece code created by a promotion: kind from bits 12-13, colour from the
// rank of the destination (rank 8: white, rank 1: black).
inline Piece move_promote(Move m) {
    static constexpr int kinds[4] = {FLAG_KNIGHT, FLAG_DIAGONAL, FLAG_STRAIGHT,
                                     FLAG_DIAGONAL | FLAG_STRAIGHT};
    return kinds[(m >> 12) & 3] | (square_row(move_to(m)) == 11 ? FLAG_WHITE : FLAG_BLACK);
}
