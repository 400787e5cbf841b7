// Piece activity: mobility from the occupied sets, supported knight
// outposts, rook files, rooks on files near an exposed king, queen proximity to
// the enemy king, and rooks and queens on the seventh rank.

#include "eval/pieces.h"

#include <cstdint>
#include <cstdlib>

#include "board/tables.h"
#include "eval/eval.h"
#include "eval/king.h"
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

// |file difference| + |row difference| of two squares, by their difference
// (on the 16-column board a file difference is always within -7..7).
struct ManhattanTable {
    int8_t value[239];
    constexpr ManhattanTable() : value() {
        for (int d = -119; d <= 119; d++) {
            int file = ((d + 8 + 128) & 15) - 8;
            int row = (d - file) / 16;
            value[d + 119] = static_cast<int8_t>((file < 0 ? -file : file) + (row < 0 ? -row : row));
        }
    }
};
constexpr ManhattanTable MANHATTAN{};

// OUTPOST_WHITE and its mirror for black by board square (0 off the board).
struct OutpostTable {
    int8_t value[2][256];
    constexpr OutpostTable() : value() {
        for (int row = 4; row < 12; row++) {
            for (int file = 4; file < 12; file++) {
                int index = (row - 4) * 8 + (file - 4);
                value[WHITE][row * 16 + file] = static_cast<int8_t>(OUTPOST_WHITE[index]);
                value[BLACK][row * 16 + file] = static_cast<int8_t>(OUTPOST_WHITE[index ^ 56]);
            }
        }
    }
};
constexpr OutpostTable OUTPOST{};

// The mailbox steps, as constants so that the loops below unroll into fixed
// offsets (the same sets as the step lists of the board tables).
constexpr int KNIGHT_JUMPS[8] = {-33, -31, -18, -14, 14, 18, 31, 33};

// The squares on the board's edge. Every ray ends on the edge, and before its
// last square it passes no square of the edge it runs toward: a diagonal none
// of files a and h and ranks 1 and 8, a ray along a rank none of files a and
// h, a ray along a file none of ranks 1 and 8.
constexpr uint64_t FILES_AH = 0x8181818181818181ull;
constexpr uint64_t RANKS_18 = 0xFF000000000000FFull;

// The ray masks of the board tables, except that a ray without squares (its
// piece stands on the edge it points to) holds the piece's own square.
struct SliderRays {
    uint64_t mask[8][64];
    constexpr SliderRays() : mask() {
        for (int ray = 0; ray < 8; ray++)
            for (int index = 0; index < 64; index++)
                mask[ray][index] =
                    ray_masks.mask[ray][index] != 0 ? ray_masks.mask[ray][index] : uint64_t(1) << index;
    }
};
constexpr SliderRays SLIDER_RAYS{};

// Mobility of a slider along the line of the rays Step and -Step (a mailbox
// step): the empty squares up to the first man each way, plus one for each ray
// that ends on an enemy man. `stops` holds the men of both sides and the edge
// that ends the line's rays, so that the scan of a ray finds its first man,
// else its last square, else (a ray without squares) the piece itself, with no
// branch on the length of the ray; `own` holds the side's men but the piece.
// A ray whose scan stops k steps away holds k empty squares and an enemy man,
// or k - 1 and an own man, or k empty squares up to the edge, or none when k is
// 0: k less one for an own man in each case. The steps of both rays come at
// once from the index distance of the two stops, a multiple of the index step
// 1, 8, 7 or 9 that a shift or a multiplication and shift divides exactly (the
// line spans at most 7 steps).
template <int Step>
inline int line_mobility(int index, uint64_t stops, uint64_t own) {
    uint64_t above = SLIDER_RAYS.mask[ray_number(Step)][index] & stops;
    uint64_t below = SLIDER_RAYS.mask[ray_number(-Step)][index] & stops;
    int high = __builtin_ctzll(above);
    int low = 63 ^ __builtin_clzll(below);
    int distance = high - low;
    int steps = Step == 1    ? distance
                : Step == 16 ? distance >> 3
                : Step == 17 ? (distance * 29) >> 8   // 9k * 29 / 256 = k + 5k / 256
                             : (distance * 37) >> 8;  // 7k * 37 / 256 = k + 3k / 256
    return steps - ((own & (uint64_t(1) << high)) != 0) - ((own & (uint64_t(1) << low)) != 0);
}

struct SideSums {
    int opening;
    int endgame;
    int attack;  // the king-attack penalty of the enemy king (0 unless counted)
};

// The seventh-rank bonus (relative row 10) applies while the enemy still has pawns to attack
// there or its king is confined to its last rank (relative row 11).
template <int Us>
inline bool on_seventh(Square sq, const PawnEntry* pawns, Square enemy_king) {
    constexpr int FLIP = Us == WHITE ? 0 : 15;
    return (square_row(sq) ^ FLIP) == 10 &&
           (pawns->pawn_on_second[Us ^ 1] || (square_row(enemy_king) ^ FLIP) == 11);
}

// With Attack set, the same loop also counts the pieces that reach the
// surroundings of the enemy king, and their weights (knight and bishop 1, rook
// 2, queen 4), for the king-safety term: both in one sum, as the penalty table
// takes them.
template <int Us, bool Attack>
void side_pieces(const Board* board, const MaterialEntry* material, const PawnEntry* pawns, SideSums* sums) {
    constexpr int Them = Us ^ 1;
    constexpr int OWN_PAWN = Us == WHITE ? WHITE_PAWN : BLACK_PAWN;
    constexpr int BACK = Us == WHITE ? -16 : 16;
    const int* mobility = mobility_value[Us];
    const int* squares = board->squares;
    Square enemy_king = board_king(board, Them);
    int opening = 0, endgame = 0;
    int attack = 0;  // the pieces that reach the enemy king, n * KING_ATTACKER + w
    // The index of a piece's entry in the king_reach rows, enemy_king - sq + 119,
    // in the width of the square's own index into the board.
    const ptrdiff_t reach_base = enemy_king + 119;
    const uint64_t occupied = board->occupied[WHITE] | board->occupied[BLACK];
    const uint64_t diagonal_stops = occupied | FILES_AH | RANKS_18;
    const uint64_t rank_stops = occupied | FILES_AH;
    const uint64_t file_stops = occupied | RANKS_18;

    // The list holds the pieces by kind, queens first and knights last, so
    // the counts of the kinds split it without a test of each man's code.
    const int* list = board->piece_list[Us] + 1;
    const int* counts = board->count_by_index;
    for (int n = counts[2 * KIND_QUEEN + Us]; n > 0; n--, list++) {
        Square sq = *list;
        const int* at = squares + sq;
        const ptrdiff_t reach = reach_base - static_cast<ptrdiff_t>(sq);
        const int index = square_index[sq];
        if (Attack && king_reached_at<REACH_QUEEN>(at, reach, index, occupied)) attack += KING_ATTACKER + 4;
        int d = MANHATTAN.value[sq - enemy_king + 119];
        opening += 10 - d;
        endgame += 10 - d;
        if (on_seventh<Us>(sq, pawns, enemy_king)) {
            opening += 10;
            endgame += 20;
        }
    }
    for (int n = counts[2 * KIND_ROOK + Us]; n > 0; n--, list++) {
        Square sq = *list;
        const int* at = squares + sq;
        const ptrdiff_t reach = reach_base - static_cast<ptrdiff_t>(sq);
        const int index = square_index[sq];
        if (Attack && king_reached_at<REACH_ROOK>(at, reach, index, occupied)) attack += KING_ATTACKER + 2;
        uint64_t own = board->occupied[Us] & ~(uint64_t(1) << index);
        int m = -7 + line_mobility<1>(index, rank_stops, own) + line_mobility<16>(index, file_stops, own);
        opening += 2 * m;
        endgame += 4 * m;

        int file = square_file(sq);
        int file_bonus = -10;
        bool own_pawn_on_file = board->pawn_rows[Us][file] != 0;
        if (!own_pawn_on_file) {
            file_bonus += 10;
            if (board->pawn_rows[Them][file] == 0) file_bonus += 10;
        }
        opening += file_bonus;
        endgame += file_bonus;

        if (!own_pawn_on_file && (material->side_flags[Them] & SIDE_KING_DANGER)) {
            int king_file = square_file(enemy_king);
            if (abs(file - king_file) <= 1) opening += 10;
            if (file == king_file) opening += 10;
        }
        if (on_seventh<Us>(sq, pawns, enemy_king)) {
            opening += 20;
            endgame += 40;
        }
    }
    for (int n = counts[2 * KIND_BISHOP + Us]; n > 0; n--, list++) {
        Square sq = *list;
        const int* at = squares + sq;
        const ptrdiff_t reach = reach_base - static_cast<ptrdiff_t>(sq);
        const int index = square_index[sq];
        if (Attack && king_reached_at<REACH_BISHOP>(at, reach, index, occupied)) attack += KING_ATTACKER + 1;
        uint64_t own = board->occupied[Us] & ~(uint64_t(1) << index);
        int m = -6 + line_mobility<15>(index, diagonal_stops, own) +
                line_mobility<17>(index, diagonal_stops, own);
        opening += 5 * m;
        endgame += 5 * m;
    }
    for (int n = counts[2 * KIND_KNIGHT + Us]; n > 0; n--, list++) {
        Square sq = *list;
        const int* at = squares + sq;
        const ptrdiff_t reach = reach_base - static_cast<ptrdiff_t>(sq);
        const int index = square_index[sq];
        if (Attack && king_reached_at<REACH_KNIGHT>(at, reach, index, occupied)) attack += KING_ATTACKER + 1;
        int m = 0;
        for (int jump : KNIGHT_JUMPS) m += mobility[at[jump]];
        opening += 4 * (m - 4);
        endgame += 4 * (m - 4);
        // Outpost: once for each own pawn defending the square (most
        // squares carry no bonus, and then the pawns are not looked at).
        int outpost = OUTPOST.value[Us][sq];
        if (outpost != 0) opening += outpost * ((at[BACK - 1] == OWN_PAWN) + (at[BACK + 1] == OWN_PAWN));
    }
    sums->opening = opening;
    sums->endgame = endgame;
    sums->attack = Attack ? king_attack_penalty_table[attack] : 0;
}

template <int Us>
inline void side_pieces(const Board* board, const MaterialEntry* material, const PawnEntry* pawns,
                        SideSums* sums) {
    if (material->side_flags[Us ^ 1] & SIDE_KING_DANGER)
        side_pieces<Us, true>(board, material, pawns, sums);
    else
        side_pieces<Us, false>(board, material, pawns, sums);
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

void eval_pieces_and_attacks(const Board* board, const MaterialEntry* material, const PawnEntry* pawns,
                             int& opening, int& endgame, int attack[2]) {
    SideSums sums[2];
    side_pieces<WHITE>(board, material, pawns, &sums[WHITE]);
    side_pieces<BLACK>(board, material, pawns, &sums[BLACK]);
    opening += (sums[WHITE].opening - sums[BLACK].opening) * activity_weight / 256;
    endgame += (sums[WHITE].endgame - sums[BLACK].endgame) * activity_weight / 256;
    attack[WHITE] = sums[BLACK].attack;
    attack[BLACK] = sums[WHITE].attack;
}

void eval_pieces(const Board* board, const MaterialEntry* material, const PawnEntry* pawns, int& opening,
                 int& endgame) {
    int attack[2];
    eval_pieces_and_attacks(board, material, pawns, opening, endgame, attack);
}
