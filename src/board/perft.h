// Move-path enumeration for testing the generator and make/unmake.
#pragma once

#include <cstdint>

#include "board/board.h"

// Deep enough for any count that can finish, and well inside the key
// history's reserve and the stack.
constexpr int PERFT_MAX_DEPTH = 64;

uint64_t perft(Board* board, int depth);
// The lines of "vorn perft": each legal move with its count, then the total
// (returned too); the board is left as it was. The UCI loop's "go perft"
// prints through it too.
uint64_t perft_divide(Board* board, int depth);
// A depth text of 1..PERFT_MAX_DEPTH and nothing else.
bool perft_read_depth(const char* text, int* depth);
// "vorn perft DEPTH [FEN]": returns the process exit status.
int perft_command(int argc, char** argv);
