// Move-path enumeration for testing the generator and make/unmake.
#pragma once

#include <cstdint>

#include "board/board.h"

uint64_t perft(Board* board, int depth);
// "vorn perft DEPTH [FEN]": returns the process exit status.
int perft_command(int argc, char** argv);
