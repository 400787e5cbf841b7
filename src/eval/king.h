// King safety: pawn shelter, pawn storms and attackers near the king.
#pragma once

#include "board/board.h"

struct MaterialEntry;

// By piece code: knight 1, bishop 1, rook 2, queen 4, every other code 0.
extern int king_attack_weight[256];
// By the number of attacking pieces, 0..15, in 256ths.
extern const int king_attack_scale[16];

// Builds king_attack_weight.
void king_attack_init();

// Adds the king-safety penalties of both kings, white minus black and weighted,
// to the opening accumulator.
void eval_king(const Board* board, const MaterialEntry* material, int& opening);

// From a shelter penalty of the three files around `file`: the magnified form
// while the opponent keeps much material (when the variant is on), the floor of
// 11, and the storms on those files.
int king_shelter_value(const Board* board, const MaterialEntry* material, int colour, int shelter, int file);
// The penalty for the enemy pawn most advanced toward colour's king on one file.
int king_storm_value(const Board* board, int file, int colour);
