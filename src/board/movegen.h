// Move generation: all legal moves, and the pseudo-legal stages the picker and
// the quiescence search ask for.
#pragma once

#include <cstdint>

#include "board/attack.h"

// A side has at most 15 men besides its king; 15 queens with 27 moves each and
// a king with 8 give 413 pseudo-legal moves, so 512 entries can never overflow.
constexpr int MOVELIST_SIZE = 512;

struct MoveList {
    int size;
    Move move[MOVELIST_SIZE];
    int16_t value[MOVELIST_SIZE];
};

inline void movelist_add(MoveList* list, Move m) { list->move[list->size++] = m; }

void movegen_legal(const Board* board, MoveList* list);
void movegen_all(const Board* board, MoveList* list);
void movelist_keep_legal(MoveList* list, Board* board);
void movegen_moves(const Board* board, MoveList* list);
void movegen_captures(const Board* board, MoveList* list);
void movegen_quiet(const Board* board, MoveList* list);
void movegen_quiet_checks(const Board* board, MoveList* list);
void movegen_en_passant(const Board* board, MoveList* list);
void movegen_castling(const Board* board, MoveList* list);
bool movegen_evasions(const Board* board, MoveList* list, const AttackSet* attacks, bool legal, bool stop);
bool board_is_checkmated(const Board* board);
void movegen_add_pawn_move(MoveList* list, Square from, Square to);
