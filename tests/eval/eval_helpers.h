// Helpers shared by the evaluation tests: option changes with the re-reading
// that "setoption" triggers, square names and colour-flipped mirror positions.
// The tests of the terms are about the hand-written evaluation: every helper
// that sets or resets options or clears the tables also sets "Use NNUE" off.
#pragma once

#include <string>

#include "board/board.h"
#include "board/types.h"
#include "support/board_text.h"

// Sets an option and re-reads every evaluation setting in the order that
// follows "setoption".
void set_eval_option(const char* name, const char* value);
// Restores every evaluation option to its default (and re-reads them).
void reset_eval_options();

// The colour-flipped mirror: ranks mirrored, colours swapped, side to move
// swapped, castling rights and en-passant square mirrored.
std::string mirror_fen(const std::string& fen);

// Evaluation with the widest window.
int eval_of(const Board& board);
int eval_of(const std::string& fen);

// Sets every slot of the material and pawn tables to unused, so that a test
// sees fresh computations (with the hand-written evaluation).
void clear_eval_tables();

// The king-safety term of a position: the opening half, white minus black,
// weighted, with a freshly computed material entry.
int king_of(const char* fen);
