// Draw recognisers, endgame scaling rules and fixed patterns.
#pragma once

struct Board;

bool recog_draw(const Board* board);
