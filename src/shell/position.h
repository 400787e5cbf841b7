// The "position" command and move text in both directions.
#pragma once

#include "board/types.h"

constexpr int LINE_TEXT_SIZE = 512;

void parse_position(char* line);
Square square_from_string(const char* text);
Move move_from_string(const char* text);  // read against position_board; 0 when malformed
bool move_to_string(int move, char* text, int size);
void line_to_string(const Move* line, char* text, int size);
bool move_is_ok(int move);
