// Piece activity: mobility, outposts, rook files, seventh rank, queen proximity.
#pragma once

#include "board/board.h"

struct MaterialEntry;
struct PawnEntry;

// mobility_value[colour][code]: 1 for an empty square or a man of the other
// colour, 0 for the colour's own men and the border.
extern int mobility_value[2][256];

// Builds mobility_value.
void mobility_init();

// Adds the activity of both sides' knights, bishops, rooks and queens, white
// minus black and weighted, to the two accumulators.
void eval_pieces(const Board* board, const MaterialEntry* material, const PawnEntry* pawns, int& opening,
                 int& endgame);

// eval_pieces that also counts, in the same pass over the pieces, the
// king-attack penalty of each king in danger (attack[colour]: the penalty of
// colour's king, 0 when that king is not in danger), for
// eval_king_with_attacks.
void eval_pieces_and_attacks(const Board* board, const MaterialEntry* material, const PawnEntry* pawns,
                             int& opening, int& endgame, int attack[2]);
