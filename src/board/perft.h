// Move-path enumeration for testing the generator and make/unmake.
#pragma once

#include <cstdint>

#include "board/board.h"

uint64_t perft(Board* board, int depth);
