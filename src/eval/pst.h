// Piece-square tables, scaled by three options; the board keeps their sums.
#pragma once

#include <cstdint>

// pst_table[piece index][64-square index][0 opening, 1 endgame], white-positive.
extern int16_t pst_table[12][64][2];

void pst_read_options();
void pst_init();
