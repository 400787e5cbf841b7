// Move-path enumeration for testing the generator and make/unmake.
#pragma once

#include <cstdint>

#include "board/board.h"

uint64_t perft(Board* board, int depth);

// A count that its caller can break off: about every PERFT_CHECK_INTERVAL
// move lists the count asks `stop`, and once it says yes the count ends with
// the leaves counted so far, `stopped` set and the board as it was.
constexpr int PERFT_CHECK_INTERVAL = 4096;
struct PerftCheck {
    bool (*stop)();
    int countdown;
    bool stopped;
};
uint64_t perft_checked(Board* board, int depth, PerftCheck* check);
