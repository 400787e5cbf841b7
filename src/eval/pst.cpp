// Piece-square tables: a fixed bonus or penalty for each man on each square,
// built from a few eight-entry shape lines and scaled by the options.

#include "eval/pst.h"

#include <cstring>
#include <initializer_list>

#include "board/board.h"
#include "board/tables.h"
#include "board/types.h"
#include "eval/eval.h"

int16_t pst_table[12][64][2];

int pst_pawn_weight = 256;
int pst_activity_weight = 256;
int pst_king_weight = 256;

namespace {

constexpr int OPENING = 0;
constexpr int ENDGAME = 1;

constexpr int PAWN_FILE_LINE[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int KNIGHT_LINE[8] = {-4, -2, 0, 1, 1, 0, -2, -4};
constexpr int KNIGHT_RANK_LINE[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
constexpr int BISHOP_LINE[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int ROOK_FILE_LINE[8] = {-2, -1, 0, 1, 1, 0, -1, -2};
constexpr int QUEEN_LINE[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int KING_LINE[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int KING_FILE_LINE[8] = {3, 4, 2, 0, 0, 2, 4, 3};
constexpr int KING_RANK_LINE[8] = {1, 0, -2, -3, -4, -5, -6, -7};

// 64-square index from file and rank (both 0..7).
constexpr int sq64(int file, int rank) { return rank * 8 + file; }
constexpr int D3 = sq64(3, 2), E3 = sq64(4, 2), D4 = sq64(3, 3), E4 = sq64(4, 3);
constexpr int D5 = sq64(3, 4), E5 = sq64(4, 4), A8 = sq64(0, 7), H8 = sq64(7, 7);

// Working values of the white tables, by kind, square and half; kept in int so
// that weighting truncates each value once.
int white_value[6][64][2];

void scale_half(int kind, int half, int weight) {
    for (int s = 0; s < 64; s++) white_value[kind][s][half] = white_value[kind][s][half] * weight / 256;
}

void scale_kind(int kind, int weight) {
    scale_half(kind, OPENING, weight);
    scale_half(kind, ENDGAME, weight);
}

void build_pawn() {
    for (int s = 0; s < 64; s++) white_value[KIND_PAWN][s][OPENING] += 5 * PAWN_FILE_LINE[s & 7];
    for (int s : {D3, E3, D5, E5}) white_value[KIND_PAWN][s][OPENING] += 10;
    for (int s : {D4, E4}) white_value[KIND_PAWN][s][OPENING] += 20;
    scale_kind(KIND_PAWN, pst_pawn_weight);
}

void build_knight() {
    for (int s = 0; s < 64; s++) {
        int f = s & 7, r = s >> 3;
        white_value[KIND_KNIGHT][s][OPENING] += 5 * (KNIGHT_LINE[r] + KNIGHT_LINE[f]);
        white_value[KIND_KNIGHT][s][ENDGAME] += 5 * (KNIGHT_LINE[r] + KNIGHT_LINE[f]);
        white_value[KIND_KNIGHT][s][OPENING] += 5 * KNIGHT_RANK_LINE[r];
    }
    white_value[KIND_KNIGHT][A8][OPENING] -= 100;
    white_value[KIND_KNIGHT][H8][OPENING] -= 100;
    scale_kind(KIND_KNIGHT, pst_activity_weight);
}

void build_bishop() {
    for (int s = 0; s < 64; s++) {
        int f = s & 7, r = s >> 3;
        white_value[KIND_BISHOP][s][OPENING] += 2 * (BISHOP_LINE[r] + BISHOP_LINE[f]);
        white_value[KIND_BISHOP][s][ENDGAME] += 3 * (BISHOP_LINE[r] + BISHOP_LINE[f]);
    }
    for (int s = 0; s < 8; s++) white_value[KIND_BISHOP][s][OPENING] -= 10;
    for (int s = 0; s < 64; s++) {
        int f = s & 7, r = s >> 3;
        if (f == r || f + r == 7) white_value[KIND_BISHOP][s][OPENING] += 4;
    }
    scale_kind(KIND_BISHOP, pst_activity_weight);
}

void build_rook() {
    for (int s = 0; s < 64; s++) white_value[KIND_ROOK][s][OPENING] += 3 * ROOK_FILE_LINE[s & 7];
    scale_kind(KIND_ROOK, pst_activity_weight);
}

void build_queen() {
    for (int s = 0; s < 64; s++)
        white_value[KIND_QUEEN][s][ENDGAME] += 4 * (QUEEN_LINE[s & 7] + QUEEN_LINE[s >> 3]);
    for (int s = 0; s < 8; s++) white_value[KIND_QUEEN][s][OPENING] -= 5;
    scale_kind(KIND_QUEEN, pst_activity_weight);
}

void build_king() {
    for (int s = 0; s < 64; s++) {
        int f = s & 7, r = s >> 3;
        white_value[KIND_KING][s][ENDGAME] += 12 * (KING_LINE[f] + KING_LINE[r]);
        white_value[KIND_KING][s][OPENING] += 10 * KING_FILE_LINE[f];
        white_value[KIND_KING][s][OPENING] += 10 * KING_RANK_LINE[r];
    }
    scale_half(KIND_KING, OPENING, pst_king_weight);
    scale_half(KIND_KING, ENDGAME, pst_activity_weight);
}

}  // namespace

void pst_read_options() {
    pst_pawn_weight = option_weight(eval_options.pawn_structure);
    pst_activity_weight = option_weight(eval_options.piece_activity);
    pst_king_weight = option_weight(eval_options.king_safety);
}

void pst_init() {
    pst_read_options();
    memset(white_value, 0, sizeof(white_value));
    memset(pst_table, 0, sizeof(pst_table));

    build_pawn();
    build_knight();
    build_bishop();
    build_rook();
    build_queen();
    build_king();

    // Piece index 2 * kind is white, 2 * kind + 1 black; a black man on s is
    // worth to black what a white man on the mirrored square is worth to white.
    for (int kind = 0; kind < 6; kind++) {
        for (int s = 0; s < 64; s++) {
            for (int half = 0; half < 2; half++) {
                pst_table[2 * kind][s][half] = static_cast<int16_t>(white_value[kind][s][half]);
                pst_table[2 * kind + 1][s][half] = static_cast<int16_t>(-white_value[kind][s ^ 56][half]);
            }
        }
    }

    // The game board may already hold a position (set up under the old values,
    // or before the first build, when every value was 0).
    pst_refresh_sums(&position_board);
}

void pst_refresh_sums(Board* board) {
    int opening = 0, endgame = 0;
    for (int index = 0; index < 64; index++) {
        int piece = piece_index[board->squares[square_from_index[index]]];
        if (piece < 0) continue;
        opening += pst_table[piece][index][OPENING];
        endgame += pst_table[piece][index][ENDGAME];
    }
    board->pst_opening = opening;
    board->pst_endgame = endgame;
}
