// Shared set-up for unit tests: the start-up tables and boards from FEN.
#pragma once

#include <string>

#include "board/board.h"

// Runs the engine's start-up steps once (options, fixed tables, empty
// transposition table) and the first-use initialisation with default options.
void test_engine_init();
// Runs a "setoption ..." command line through the shell's parser.
void run_setoption(const std::string& command);
// Sets the board from a FEN text (the test process ends on a bad FEN).
Board board_of(const std::string& fen);
// The legal move of the board written as this coordinate text ("e2e4",
// "a7a8q"); a test failure and NO_MOVE when the board has no such move.
Move legal_move(const Board& board, const char* text);
