// The "info" and "bestmove" lines of a search.
#pragma once

#include <cstdint>

#include "shell/position.h"

struct ReportLine {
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
void send_currmove();
void send_info();
void send_hashfull();
void send_best_move();
int value_to_mate(int value);
