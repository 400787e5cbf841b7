// Read-only lookup tables built once at start-up from the basic encodings:
// square and piece index maps, step lists, piece values, king distances and
// castling masks.
#pragma once

#include "board/types.h"

extern int square_from_index[64];    // 64-square index -> Square
extern int square_index[256];        // Square -> 64-square index, -1 off the board
extern int square_on_end_row[256];   // 1 on ranks 1 and 8
extern const int row_flip[2];        // {0, 15}
extern const int promotion_row[2];   // {0xB0, 0x40}
extern const int pawn_of_colour[2];  // {WHITE_PAWN, BLACK_PAWN}
extern const int pawn_step[2];       // {+16, -16}

extern int piece_from_index[12];  // piece index -> code
extern int piece_index[256];      // code -> piece index, -1 for non-pieces
extern int piece_kind[256];       // code -> kind 0..5, -1 for non-pieces
extern const char piece_letters[13];  // "PpNnBbRrQqKk"

extern const int knight_steps[9];
extern const int bishop_steps[5];
extern const int rook_steps[5];
extern const int queen_steps[9];
extern const int king_steps[9];
extern const int* piece_steps[256];  // step list per code, nullptr for pawns and non-pieces

extern int piece_value[256];       // EMPTY/BORDER 0, P 100, N/B 325, R 500, Q 1000, K 10000, -1 other
extern int square_distance_table[239];  // indexed by (to - from) + 119
extern int castle_mask[256];

// Start-up builders, run once each by tables_init in this order.
void square_tables_init();
void piece_tables_init();
void piece_values_init();
void square_distance_init();
void castle_masks_init();

// Builds every fixed table of the board subsystem, in dependency order:
// squares, pieces, row sets, piece values, distances, attack tables,
// castling masks, castling keys.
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
    static constexpr int kinds[4] = {FLAG_KNIGHT, FLAG_DIAGONAL, FLAG_STRAIGHT, FLAG_DIAGONAL | FLAG_STRAIGHT};
    return kinds[(m >> 12) & 3] | (square_row(move_to(m)) == 11 ? FLAG_WHITE : FLAG_BLACK);
}
