// Piece activity: mobility by ray stepping over the mailbox, supported knight
// outposts, rook files, rooks on files near an exposed king, queen proximity to
// the enemy king, and rooks and queens on the seventh rank.

#include "eval/pieces.h"

#include <cstdlib>

#include "board/tables.h"
#include "eval/eval.h"
#include "eval/material.h"
#include "eval/pawn.h"

int mobility_value[2][256];

namespace {

// By 64-square index; black's table is white's mirrored top to bottom.
constexpr int OUTPOST_WHITE[64] = {
    0, 0, 0, 0,  0,  0, 0, 0,  //
    0, 0, 0, 0,  0,  0, 0, 0,  //
    0, 0, 0, 0,  0,  0, 0, 0,  //
    0, 2, 5, 10, 10, 5, 2, 0,  // rank 4
    0, 2, 5, 10, 10, 5, 2, 0,  // rank 5
    0, 0, 4, 5,  5,  4, 0, 0,  // rank 6
    0, 0, 0, 0,  0,  0, 0, 0,  //
    0, 0, 0, 0,  0,  0, 0, 0,  //
};

inline int outpost_bonus(int colour, Square sq) {
    int index = square_index[sq];
    return OUTPOST_WHITE[colour == WHITE ? index : index ^ 56];
}

// Empty squares along one ray, plus one when the ray ends on an enemy man.
inline int ray_count(const Board* board, const int* mobility, Square from, int step) {
    int count = 0;
    Square sq = from + step;
    for (; board->squares[sq] == EMPTY; sq += step) count++;
    return count + mobility[board->squares[sq]];
}

struct SideSums {
    int opening;
    int endgame;
};

// The seventh-rank bonus applies while the enemy still has pawns to attack
// there or its king is confined to its last rank.
inline bool on_seventh(Square sq, int us, const PawnEntry* pawns, Square enemy_king) {
    return relative_rank(sq, us) == 7 && (pawns->pawn_on_second[us ^ 1] || relative_rank(enemy_king, us) == 8);
}

void side_pieces(const Board* board, int us, const MaterialEntry* material, const PawnEntry* pawns,
                 SideSums* sums) {
    int them = us ^ 1;
    const int* mobility = mobility_value[us];
    Square enemy_king = board_king(board, them);
    int own_pawn = pawn_of_colour[us];
    int back = -pawn_step[us];

    for (const int* list = board->piece_list[us] + 1; *list != NO_SQUARE; list++) {
        Square sq = *list;
        int kind = piece_kind[board->squares[sq]];
        if (kind == KIND_KNIGHT) {
            int m = 0;
            for (const int* step = knight_steps; *step != 0; step++) m += mobility[board->squares[sq + *step]];
            sums->opening += 4 * (m - 4);
            sums->endgame += 4 * (m - 4);
            // Outpost: once for each own pawn defending the square.
            if (board->squares[sq + back - 1] == own_pawn) sums->opening += outpost_bonus(us, sq);
            if (board->squares[sq + back + 1] == own_pawn) sums->opening += outpost_bonus(us, sq);
        } else if (kind == KIND_BISHOP) {
            int m = -6;
            for (const int* step = bishop_steps; *step != 0; step++) m += ray_count(board, mobility, sq, *step);
            sums->opening += 5 * m;
            sums->endgame += 5 * m;
        } else if (kind == KIND_ROOK) {
            int m = -7;
            for (const int* step = rook_steps; *step != 0; step++) m += ray_count(board, mobility, sq, *step);
            sums->opening += 2 * m;
            sums->endgame += 4 * m;

            int file = square_file(sq);
            int file_bonus = -10;
            bool own_pawn_on_file = board->pawn_rows[us][file] != 0;
            if (!own_pawn_on_file) {
                file_bonus += 10;
                if (board->pawn_rows[them][file] == 0) file_bonus += 10;
            }
            sums->opening += file_bonus;
            sums->endgame += file_bonus;

            if (!own_pawn_on_file && (material->side_flags[them] & SIDE_KING_DANGER)) {
                int king_file = square_file(enemy_king);
                if (abs(file - king_file) <= 1) sums->opening += 10;
                if (file == king_file) sums->opening += 10;
            }
            if (on_seventh(sq, us, pawns, enemy_king)) {
                sums->opening += 20;
                sums->endgame += 40;
            }
        } else if (kind == KIND_QUEEN) {
            int d = abs(square_file(sq) - square_file(enemy_king)) + abs(square_row(sq) - square_row(enemy_king));
            sums->opening += 10 - d;
            sums->endgame += 10 - d;
            if (on_seventh(sq, us, pawns, enemy_king)) {
                sums->opening += 10;
                sums->endgame += 20;
            }
        }
    }
}

}  // namespace

void mobility_init() {
    for (int colour = WHITE; colour <= BLACK; colour++) {
        for (int code = 0; code < 256; code++) {
            bool enemy = piece_index[code] >= 0 && !piece_is_colour(code, colour);
            mobility_value[colour][code] = (code == EMPTY || enemy) ? 1 : 0;
        }
    }
}

void eval_pieces(const Board* board, const MaterialEntry* material, const PawnEntry* pawns, int& opening,
                 int& endgame) {
    SideSums sums[2] = {{0, 0}, {0, 0}};
    side_pieces(board, WHITE, material, pawns, &sums[WHITE]);
    side_pieces(board, BLACK, material, pawns, &sums[BLACK]);
    opening += (sums[WHITE].opening - sums[BLACK].opening) * activity_weight / 256;
    endgame += (sums[WHITE].endgame - sums[BLACK].endgame) * activity_weight / 256;
}
