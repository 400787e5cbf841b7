// Helpers shared by the command-line tools (perft, eval, bench).
#pragma once

// The engine's start-up steps and the first-use initialisation with default
// options, without the UCI banner.
void cli_startup();
// The FEN given from argument `first` on: one quoted argument or several
// joined by blanks; the start position when there is none.
const char* cli_fen(int argc, char** argv, int first, char* buffer, int size);
