// The "info" and "bestmove" lines of a search.
#pragma once

#include <cstdint>

#include "shell/position.h"

struct ReportLine {
    int line;  // the index of the line the row reports
    int mate;
    int depth;
    int seldepth;
    int value;
    double time;
    uint64_t nodes;
    char text[LINE_TEXT_SIZE];
};

extern ReportLine report_lines[10];

void send_pv();
// The line of a root without a legal move: mated or stalemate.
void send_no_move();
void send_currmove();
void send_info();
void send_hashfull();
// The move of the line reported as "multipv 1", with its ponder move.
void send_best_move();
// Forgets the reports of the last search (at the start of each search).
void report_clear();
int value_to_mate(int value);
