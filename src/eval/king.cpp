// King safety: a king whose pawn shelter is thin, whose files are stormed by
// enemy pawns, or whose surroundings enemy pieces can reach, is penalised in the
// opening half while the opponent has a queen and another piece.

#include "eval/king.h"

#include "board/attack.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/material.h"

int king_attack_weight[256];
const int king_attack_scale[16] = {0, 0, 128, 192, 224, 240, 248, 252, 254, 255, 256, 256, 256, 256, 256, 256};

void king_attack_init() {
    for (int code = 0; code < 256; code++) king_attack_weight[code] = 0;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        king_attack_weight[WHITE_KNIGHT + colour] = 1;
        king_attack_weight[WHITE_BISHOP + colour] = 1;
        king_attack_weight[WHITE_ROOK + colour] = 2;
        king_attack_weight[WHITE_QUEEN + colour] = 4;
    }
}

namespace {

constexpr int FILE_A = 4, FILE_B = 5, FILE_G = 10, FILE_H = 11;

// Penalty for the shelter of one file: our lowest pawn at relative row `row`
// or above, 36 - (8 - rank)^2; no such pawn counts as rank 8 (36).
inline int shelter_penalty(const Board* board, int colour, int file, int row) {
    int rank = rowset_lowest[board->pawn_rows[colour][file] & rows_from[row]] - 3;
    return 36 - (8 - rank) * (8 - rank);
}

// Shelter and storms for a king on central file `file`, counting own pawns from
// relative row `row` upward.
int shelter_and_storm(const Board* board, const MaterialEntry* material, int colour, int file, int row) {
    int shelter = 2 * shelter_penalty(board, colour, file, row);
    if (file != FILE_A) shelter += shelter_penalty(board, colour, file - 1, row);
    if (file != FILE_H) shelter += shelter_penalty(board, colour, file + 1, row);
    return king_shelter_value(board, material, colour, shelter, file);
}

inline bool pawn_on(const Board* board, int colour, Square sq) { return board->squares[sq] == pawn_of_colour[colour]; }

// A king castled behind an intact pawn pattern; squares are mirrored for black.
bool castled_pattern(const Board* board, int colour) {
    int flip = colour == WHITE ? 0 : 0xF0;  // rank 1 <-> 8, rank 2 <-> 7, rank 3 <-> 6
    auto at = [flip](Square sq) { return sq ^ flip; };
    auto pawn = [&](Square sq) { return pawn_on(board, colour, at(sq)); };
    Square king = board_king(board, colour);
    constexpr Square A2 = A1 + 16, B2 = B1 + 16, C2 = C1 + 16, F2 = F1 + 16, G2 = G1 + 16, H2 = H1 + 16;
    constexpr Square A3 = A2 + 16, B3 = B2 + 16, G3 = G2 + 16, H3 = H2 + 16;
    if (king == at(G1) || king == at(H1))
        return (pawn(G2) && (pawn(H2) || pawn(H3))) || (pawn(F2) && pawn(G3) && pawn(H2));
    if (king == at(A1) || king == at(B1))
        return (pawn(B2) && (pawn(A2) || pawn(A3))) || (pawn(C2) && pawn(B3) && pawn(A2));
    return false;
}

int shelter_part(const Board* board, const MaterialEntry* material, int colour) {
    if (king_safety_variant && castled_pattern(board, colour)) return 0;
    Square king = board_king(board, colour);
    int current = shelter_and_storm(board, material, colour, square_file(king), square_row(king) ^ row_flip[colour]);
    int best = current;
    // Where the king could still castle to, every own pawn counts.
    int short_flag = colour == WHITE ? CASTLE_WHITE_SHORT : CASTLE_BLACK_SHORT;
    int long_flag = colour == WHITE ? CASTLE_WHITE_LONG : CASTLE_BLACK_LONG;
    if (board->castling & short_flag) {
        int value = shelter_and_storm(board, material, colour, FILE_G, 4);
        if (value < best) best = value;
    }
    if (board->castling & long_flag) {
        int value = shelter_and_storm(board, material, colour, FILE_B, 4);
        if (value < best) best = value;
    }
    return -((current + best) / 2);
}

// Whether an enemy piece on `from` can reach the king's surroundings: a knight
// by a listed jump that stays on the board, a slider along a listed ray that
// comes within distance 2 of the king before or at its first blocker.
bool reaches_king(const Board* board, Square from, int code, Square king) {
    const int* displacement = king_approach(approach_kind[code], king - from);
    if (code & FLAG_KNIGHT) {
        for (; *displacement != 0; displacement++)
            if (board->squares[from + *displacement] != BORDER) return true;
        return false;
    }
    for (; *displacement != 0; displacement++) {
        int step = delta_line_step(*displacement);
        for (Square sq = from + step;; sq += step) {
            if (square_distance(sq, king) <= 2) return true;
            if (board->squares[sq] != EMPTY) break;
        }
    }
    return false;
}

int attack_part(const Board* board, int colour) {
    Square king = board_king(board, colour);
    int n = 0, w = 0;
    for (const int* list = board->piece_list[colour ^ 1] + 1; *list != NO_SQUARE; list++) {
        int code = board->squares[*list];
        if (reaches_king(board, *list, code, king)) {
            n++;
            w += king_attack_weight[code];
        }
    }
    return -(king_attack_scale[n] * w * 20 / 256);
}

}  // namespace

int king_storm_value(const Board* board, int file, int colour) {
    // The enemy's most advanced pawn on the file, as a rank counted from our side.
    int rank = 12 - rowset_highest[board->pawn_rows[colour ^ 1][file]];
    if (rank == 3) return 60;
    if (rank == 4) return 30;
    if (rank == 5) return 10;
    return 0;
}

int king_shelter_value(const Board* board, const MaterialEntry* material, int colour, int shelter, int file) {
    int enemy_material = material->piece_material[colour ^ 1];
    if (king_safety_variant && shelter > 22 && enemy_material > king_safety_margin) {
        // The margin is stored unchecked; one below 100 would divide by zero.
        int divisor = king_safety_margin / 100;
        if (divisor < 1) divisor = 1;
        shelter = shelter * (enemy_material / divisor) / 100;
    }
    if (shelter == 0) shelter = 11;
    int value = shelter + king_storm_value(board, file, colour);
    if (file != FILE_A) value += king_storm_value(board, file - 1, colour);
    if (file != FILE_H) value += king_storm_value(board, file + 1, colour);
    return value;
}

void eval_king(const Board* board, const MaterialEntry* material, int& opening) {
    int ks[2] = {0, 0};
    for (int colour = WHITE; colour <= BLACK; colour++)
        if (material->side_flags[colour] & SIDE_KING_DANGER) ks[colour] += shelter_part(board, material, colour);
    for (int colour = WHITE; colour <= BLACK; colour++)
        if (material->side_flags[colour] & SIDE_KING_DANGER) ks[colour] += attack_part(board, colour);
    opening += (ks[WHITE] - ks[BLACK]) * king_safety_weight / 256;
}
