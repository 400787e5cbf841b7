// The chances of win, draw and loss shown with a score ("UCI_ShowWDL"): a
// model of the score and the material fitted to Vorn's own games
// (tools/strength/wdl_fit.py writes its constants into shell/wdl_model.h).
#pragma once

#include "board/board.h"

// Per mille, from the side to move's view; the three always sum to 1000.
struct Wdl {
    int win;
    int draw;
    int loss;
};

// The material count the model reads: 1 a pawn, 3 a knight or bishop, 5 a
// rook, 9 a queen, both sides together (78 at the start).
int wdl_material(const Board* board);

// The chances for a reported score (centipawns, or the mate range) with the
// given material: a mate for the side to move, or a table win, is 1000/0/0, a
// mate against it or a table loss 0/0/1000; any other score goes through the
// model, whose win share never falls and whose loss share never rises as the
// score grows.
Wdl wdl_from_value(int value, int material);

// " wdl W D L" for the score when "UCI_ShowWDL" is on (report_show_wdl), else
// "": the text to add to an info line. The buffer holds at least 24 bytes.
const char* wdl_text(int value, int material, char* buffer, int size);

// "UCI_ShowWDL", published by the option table.
extern bool report_show_wdl;
