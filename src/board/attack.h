// Geometry tables by square difference, row-set tables for the pawn rows, and
// the attack queries built on them.
#pragma once

#include "board/board.h"

// Tables indexed by square difference d = to - from (-119..119) at d + 119.
extern int delta_mask_table[239];
extern int delta_step_table[239];
extern int delta_line_step_table[239];
extern int step_mask_table[35];  // indexed by step + 17
extern int approach_kind[256];   // knight 0, bishop 1, rook 2, queen 3, -1 otherwise
extern int king_approach_table[4][239][4];  // 0-terminated lists of at most two displacements

inline int delta_mask(int d) { return delta_mask_table[d + 119]; }
inline int delta_step(int d) { return delta_step_table[d + 119]; }
inline int delta_line_step(int d) { return delta_line_step_table[d + 119]; }
inline int step_mask(int s) { return step_mask_table[s + 17]; }
inline const int* king_approach(int kind, int d) { return king_approach_table[kind][d + 119]; }

// Row sets: bit b stands for row b + 4, seen from the owning side.
extern int row_bit[16];
extern int rows_below[16];
extern int rows_up_to[16];
extern int rows_above[16];
extern int rows_from[16];
extern int row_next[16];
extern int rows_next_two[16];
extern int rows_next_three[16];
extern int rowset_lowest[256];
extern int rowset_highest[256];
extern int rowset_count[256];
extern int rowset_mirror[256];

void rowset_tables_init();
void attack_tables_init();  // needs the distance table

// The men giving check to the side to move. Play never gives more than a
// double check, but a position set up from a FEN text can have every enemy man
// checking; the arrays hold all of them and the terminator.
constexpr int ATTACK_SET_SIZE = 16;

struct AttackSet {
    int count;
    int checker_square[ATTACK_SET_SIZE];
    int checker_step[ATTACK_SET_SIZE];
};

bool square_is_attacked(const Board* board, int colour, Square target);
bool square_is_pinned(const Board* board, Square sq, int colour);
bool line_is_clear(const Board* board, Square from, Square to);
void board_find_checkers(const Board* board, AttackSet* attacks);

inline bool board_in_check(const Board* board) {
    int me = board->side_to_move;
    return square_is_attacked(board, me ^ 1, board_king(board, me));
}
