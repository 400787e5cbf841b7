// Static exchange evaluation on one square, without playing any move.
#pragma once

#include "board/board.h"
#include "board/tables.h"

struct AttackerList {
    int size;
    int square[16];  // a colour has at most 16 men, each listed once
};

int see_move(const Board* board, Move move);
// Whether see_move(board, move) >= 0, without the mover's side's attackers
// where the other side's decide it.
bool see_move_sign(const Board* board, Move move);
// Whether see_move(board, move) >= 0, settled early where a defending pawn
// decides it.
inline bool see_move_nonnegative(const Board* board, Move move) {
    const int* squares = board->squares;
    Square to = move_to(move);
    if (!square_on_end_row[to]) {
        // An enemy pawn that attacks the target is the first to take back,
        // and the mover's side wins at most that pawn in return: when even
        // that leaves the capture short, it loses, whatever else attacks.
        Square from = move_from(move);
        Piece piece = squares[from];
        int opp = piece_is_colour(piece, BLACK) ? WHITE : BLACK;
        Piece pawn = pawn_of_colour[opp];
        Square behind = to - pawn_step[opp];
        if (squares[behind + 1] == pawn || squares[behind - 1] == pawn) {
            int gain = move_is_en_passant(move) ? piece_value[WHITE_PAWN] : piece_value[squares[to]];
            if (gain - piece_value[piece] + piece_value[WHITE_PAWN] < 0) return false;
        }
    }
    return see_move_sign(board, move);
}

void see_gen_attackers(AttackerList* list, const Board* board, Square sq, int colour);
void see_add_attacker(AttackerList* list, const Board* board, Square sq);
void see_remove_attacker(AttackerList* list, int index);
void see_add_xray(Square target, AttackerList lists[2], const Board* board, Square vacated);
