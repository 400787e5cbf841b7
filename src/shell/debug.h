// The developer commands of the UCI loop: "d" (the board), "eval" (the
// evaluation's terms), "go perft N" (move-path counts) and "bench [DEPTH]".
#pragma once

struct Board;

// Runs the line when it is one of these commands and tells whether it was.
// The caller offers lines only while no search runs or holds its answer.
bool debug_command(const char* line);

// The FEN text of the board with the given move number.
void board_to_fen(const Board* board, int move_number, char* text, int size);

// The game's move number, which the board does not keep: the position
// command reports the FEN it sets up (its sixth field, 1 when there is none)
// and each move it plays.
void debug_position_set(const char* fen);
void debug_move_played(const Board* board);
