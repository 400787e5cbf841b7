// Piece-square tables, scaled by three options; the board keeps their sums.
#pragma once

#include <cstdint>

// pst_table[piece index][64-square index][0 opening, 1 endgame], white-positive:
// black men carry the negated value of the mirrored square.
extern int16_t pst_table[12][64][2];

extern int pst_pawn_weight;      // "Pawn Structure"
extern int pst_activity_weight;  // "Piece Activity"
extern int pst_king_weight;      // "King Safety"

void pst_read_options();
// Reads the weights and rebuilds every value.
void pst_init();
