// The correction of the static evaluation by what the search found in
// positions of the same pawn structure: the evaluation errs alike wherever
// the pawns stand alike (a weakness it misjudges, a blockade it does not
// see), and the search's results teach each structure its error.
#pragma once

#include <cstdint>

#include "board/board.h"

// Per thread and side to move, by the low bits of the pawn key.
constexpr int CORRECTION_SIZE = 16384;
// The entries hold an average error in 1/CORRECTION_GRAIN of a centipawn.
constexpr int CORRECTION_GRAIN = 256;
// No correction goes beyond this many centipawns either way.
constexpr int CORRECTION_MAX = 64;

extern thread_local int32_t correction_table[2][CORRECTION_SIZE];

inline int32_t* correction_entry(const Board* board) {
    return &correction_table[board->side_to_move][board->pawn_key & (CORRECTION_SIZE - 1)];
}

// The static evaluation with the pawn structure's error taken off; a value
// in the range of won endings or beyond, or without pawns, stays as it is.
int correction_apply(const Board* board, int raw_eval);

// After a node's search: the error of the raw evaluation, best - raw_eval,
// moves the entry towards itself, weighed by the depth. A bound that does
// not contradict the evaluation (a fail-high above it, a fail-low below it)
// says nothing about the error and teaches nothing.
void correction_learn(const Board* board, int raw_eval, int best, bool fail_low, bool fail_high, int depth);

// Every entry zero: at a new game and with the other ordering tables.
void correction_clear();
