// The static evaluation: material, piece-square sums, pawn structure, piece
// activity, king safety, passed pawns, endgame rules and patterns.
#pragma once

struct Board;

extern int activity_weight;
extern int king_safety_weight;
extern int passer_weight;
extern bool lazy_eval_enabled;
extern int lazy_eval_margin;
extern int king_safety_margin;
extern bool king_safety_variant;

// Converts a percentage option into a weight in 256ths: (p * 256 + 50) / 100.
int option_weight(const char* name);

int eval_position(const Board* board, int alpha, int beta);
void eval_read_options();

// "vorn eval [FEN]": prints the terms of the evaluation; returns the exit status.
int eval_command(int argc, char** argv);
