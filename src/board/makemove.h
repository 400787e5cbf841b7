// Playing and taking back moves and the null move, keeping every field of the
// board record in step.
#pragma once

#include <cstdint>

#include "board/board.h"

struct UndoRecord {
    bool captured;
    int capture_square;
    int capture_piece;
    int capture_slot;
    int pawn_slot;
    int side_to_move;
    int castling;
    int en_passant;
    int halfmove_clock;
    int recapture_square;
    int pst_opening;
    int pst_endgame;
    uint64_t position_key;
    uint64_t pawn_key;
    uint64_t material_key;
};
static_assert(sizeof(UndoRecord) == 72, "UndoRecord layout");

struct NullUndo {
    int side_to_move;
    int halfmove_clock;
    int recapture_square;
    uint64_t position_key;
    int en_passant;
};
static_assert(sizeof(NullUndo) == 32, "NullUndo layout");

// Man operations; with update the piece-square sums and the keys follow.
void board_remove_man(Board* board, Piece piece, Square sq, bool update);
void board_add_man(Board* board, Piece piece, Square sq, int slot, bool update);
void board_relocate_man(Board* board, Square from, Square to, Piece piece, bool update);

void board_make_move(Board* board, UndoRecord* undo, Move move);
void board_unmake_move(Board* board, const UndoRecord* undo, Move move);
void board_make_null(Board* board, NullUndo* undo);
void board_unmake_null(Board* board, const NullUndo* undo);
