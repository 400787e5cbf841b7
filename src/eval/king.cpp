// King safety: a king whose pawn shelter is thin, whose files are stormed by
// enemy pawns, or whose surroundings enemy pieces can reach, is penalised in the
// opening half while the opponent has a queen and another piece.

#include "eval/king.h"

#include <cstdint>

#include "board/attack.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/material.h"

int king_attack_weight[256];
int king_attack_penalty_table[16 * KING_ATTACKER];
KingReach king_reach[8][239];
const int king_attack_scale[16] = {0,   0,   128, 192, 224, 240, 248, 252,
                                   254, 255, 256, 256, 256, 256, 256, 256};

namespace {

constexpr int FILE_A = 4, FILE_B = 5, FILE_G = 10, FILE_H = 11;

// shelter_table[row][rows]: the shelter penalty of one file whose own pawns
// (seen from their side) are `rows`, counting pawns from relative row `row`
// upward: 36 - (8 - rank)^2 for the lowest of them, 36 with none.
int8_t shelter_table[16][256];
// storm_table[rows]: the storm penalty of one file whose enemy pawns (seen
// from the enemy's side) are `rows`: 60, 30 or 10 for a most advanced pawn on
// our third, fourth or fifth rank, else 0 (also for a file without pawns).
int8_t storm_table[256];

void king_reach_init() {
    constexpr int KIND_ROW[4] = {FLAG_KNIGHT >> 4, FLAG_DIAGONAL >> 4, FLAG_STRAIGHT >> 4,
                                 (FLAG_DIAGONAL | FLAG_STRAIGHT) >> 4};
    constexpr Square CENTRE = 0x77;
    for (int kind = 0; kind < 4; kind++) {
        for (int d = -119; d <= 119; d++) {
            KingReach& reach = king_reach[KIND_ROW[kind]][d + 119];
            reach = KingReach{0, {0, 0}, {0, 0}, {0, 0}, 0};
            for (const int* displacement = king_approach(kind, d); *displacement != 0; displacement++) {
                int i = reach.count++;
                if (kind == 0) {
                    reach.jump[i] = static_cast<int8_t>(*displacement);
                    continue;
                }
                // The walk from the piece stops at the first square within
                // distance 2 of the king; every square before it must be empty.
                int step = delta_line_step(*displacement);
                int gap = 0;
                for (int offset = step; square_distance_table[d - offset + 119] > 2; offset += step) gap++;
                int ray = 0;
                while (king_steps[ray] != step) ray++;
                int index_step = square_index[CENTRE + step] - square_index[CENTRE];
                reach.ray[i] = static_cast<int8_t>(ray);
                reach.last[i] = static_cast<int8_t>(gap * index_step);
            }
            if (reach.count == 1) {
                reach.ray[1] = reach.ray[0];
                reach.last[1] = reach.last[0];
                reach.jump[1] = reach.jump[0];
            }
        }
    }
}

}  // namespace

void king_attack_init() {
    shelter_cache[0].key = 1;
    for (int code = 0; code < 256; code++) king_attack_weight[code] = 0;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        king_attack_weight[WHITE_KNIGHT + colour] = 1;
        king_attack_weight[WHITE_BISHOP + colour] = 1;
        king_attack_weight[WHITE_ROOK + colour] = 2;
        king_attack_weight[WHITE_QUEEN + colour] = 4;
    }
    for (int n = 0; n < 16; n++)
        for (int w = 0; w < KING_ATTACKER; w++)
            king_attack_penalty_table[n * KING_ATTACKER + w] = king_attack_penalty(n, w);
    for (int row = 0; row < 16; row++) {
        for (int rows = 0; rows < 256; rows++) {
            int rank = rowset_lowest[rows & rows_from[row]] - 3;
            shelter_table[row][rows] = static_cast<int8_t>(36 - (8 - rank) * (8 - rank));
        }
    }
    for (int rows = 0; rows < 256; rows++) {
        // The enemy's most advanced pawn on the file, as a rank counted from our side.
        int rank = 12 - rowset_highest[rows];
        storm_table[rows] = static_cast<int8_t>(rank == 3 ? 60 : rank == 4 ? 30 : rank == 5 ? 10 : 0);
    }
    king_reach_init();
}

namespace {

// Penalty for the shelter of one file: our lowest pawn at relative row `row`
// or above, 36 - (8 - rank)^2; no such pawn counts as rank 8 (36).
inline int shelter_penalty(const Board* board, int colour, int file, int row) {
    return shelter_table[row][board->pawn_rows[colour][file]];
}

inline int storm_penalty(const Board* board, int file, int colour) {
    return storm_table[board->pawn_rows[colour ^ 1][file]];
}

// king_shelter_value for the evaluation. The storm terms need no test for
// the edge files: the columns beside the a- and h-files never hold pawns.
inline int shelter_value(const Board* board, const MaterialEntry* material, int colour, int shelter,
                         int file) {
    if (king_safety_variant) {
        int enemy_material = material->piece_material[colour ^ 1];
        if (shelter > 22 && enemy_material > king_safety_margin) {
            // The margin is stored unchecked; one below 100 would divide by zero.
            int divisor = king_safety_margin / 100;
            if (divisor < 1) divisor = 1;
            shelter = shelter * (enemy_material / divisor) / 100;
        }
    }
    if (shelter == 0) shelter = 11;
    return shelter + storm_penalty(board, file - 1, colour) + storm_penalty(board, file, colour) +
           storm_penalty(board, file + 1, colour);
}

// Shelter and storms for a king on central file `file`, counting own pawns from
// relative row `row` upward.
int shelter_and_storm(const Board* board, const MaterialEntry* material, int colour, int file, int row) {
    int shelter = 2 * shelter_penalty(board, colour, file, row);
    if (file != FILE_A) shelter += shelter_penalty(board, colour, file - 1, row);
    if (file != FILE_H) shelter += shelter_penalty(board, colour, file + 1, row);
    return shelter_value(board, material, colour, shelter, file);
}

inline bool pawn_on(const Board* board, int colour, Square sq) {
    return board->squares[sq] == pawn_of_colour[colour];
}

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

int shelter_compute(const Board* board, const MaterialEntry* material, int colour) {
    if (king_safety_variant && castled_pattern(board, colour)) return 0;
    Square king = board_king(board, colour);
    int current =
        shelter_and_storm(board, material, colour, square_file(king), square_row(king) ^ row_flip[colour]);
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

int attack_part(const Board* board, int colour) {
    Square king = board_king(board, colour);
    uint64_t occupied = board->occupied[WHITE] | board->occupied[BLACK];
    int n = 0, w = 0;
    for (const int* list = board->piece_list[colour ^ 1] + 1; *list != NO_SQUARE; list++) {
        const int* at = board->squares + *list;
        int d = king - *list;
        int index = square_index[*list];
        bool reached;
        switch (*at >> 4) {
            case FLAG_KNIGHT >> 4:
                reached = king_reached<REACH_KNIGHT>(at, d, index, occupied);
                break;
            case FLAG_DIAGONAL >> 4:
                reached = king_reached<REACH_BISHOP>(at, d, index, occupied);
                break;
            case FLAG_STRAIGHT >> 4:
                reached = king_reached<REACH_ROOK>(at, d, index, occupied);
                break;
            case (FLAG_DIAGONAL | FLAG_STRAIGHT) >> 4:
                reached = king_reached<REACH_QUEEN>(at, d, index, occupied);
                break;
            default:
                reached = false;
                break;
        }
        if (reached) {
            n++;
            w += king_attack_weight[*at];
        }
    }
    return king_attack_penalty(n, w);
}

}  // namespace

thread_local ShelterEntry shelter_cache[SHELTER_CACHE_SIZE];

int king_shelter_miss(const Board* board, const MaterialEntry* material, int colour, uint64_t key) {
    int value = shelter_compute(board, material, colour);
    if (!king_safety_variant) {
        ShelterEntry& entry = shelter_cache[static_cast<uint32_t>(key) & (SHELTER_CACHE_SIZE - 1)];
        entry.key = key;
        entry.value = value;
    }
    return value;
}

int king_storm_value(const Board* board, int file, int colour) { return storm_penalty(board, file, colour); }

int king_shelter_value(const Board* board, const MaterialEntry* material, int colour, int shelter, int file) {
    return shelter_value(board, material, colour, shelter, file);
}

void eval_king(const Board* board, const MaterialEntry* material, int& opening) {
    int attack[2] = {0, 0};
    for (int colour = WHITE; colour <= BLACK; colour++)
        if (material->side_flags[colour] & SIDE_KING_DANGER) attack[colour] = attack_part(board, colour);
    eval_king_with_attacks(board, material, attack, opening);
}
