// Static exchange evaluation on one square, without playing any move.
#pragma once

#include "board/board.h"

struct AttackerList {
    int size;
    int square[16];  // a colour has at most 16 men, each listed once
};

int see_move(const Board* board, Move move);
// Whether see_move(board, move) >= 0, settled early where a defending pawn
// decides it.
bool see_move_nonnegative(const Board* board, Move move);
int see_exchange(AttackerList lists[2], const Board* board, int colour, Square sq, int value);
void see_gen_attackers(AttackerList* list, const Board* board, Square sq, int colour);
void see_add_attacker(AttackerList* list, const Board* board, Square sq);
void see_remove_attacker(AttackerList* list, int index);
void see_add_xray(Square target, AttackerList lists[2], const Board* board, Square vacated);
