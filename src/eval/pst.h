// Piece-square tables, scaled by three options; the board keeps their sums.
#pragma once

#include <cstdint>

// pst_table[piece index][64-square index][0 opening, 1 endgame], white-positive:
// black men carry the negated value of the mirrored square.
extern int16_t pst_table[12][64][2];

extern int pst_pawn_weight;      // "Pawn Structure"
extern int pst_activity_weight;  // "Piece Activity"
extern int pst_king_weight;      // "King Safety"

struct Board;

void pst_read_options();
// Reads the weights, rebuilds every value and brings the game board's sums up
// to date with the new values.
void pst_init();
// Recomputes a board's piece-square sums from its squares. A board set up
// before the tables last changed needs this before moves are made on it, since
// making a move adds and subtracts values of the current tables.
void pst_refresh_sums(Board* board);
