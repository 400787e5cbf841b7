// The developer commands of the UCI loop: "d" (the board), "eval" (the
// evaluation's terms), "go perft N" (move-path counts) and "bench [DEPTH]".
#pragma once

struct Board;

// Runs the line when it is one of these commands and tells whether it was.
// The caller offers lines only while no search runs or holds its answer.
bool debug_command(const char* line);

// The FEN text of the board. The board keeps no move number: it is given as 1.
void board_to_fen(const Board* board, char* text, int size);
