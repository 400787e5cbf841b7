// King safety: pawn shelter, pawn storms and attackers near the king.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/board.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/material.h"

// By piece code: knight 1, bishop 1, rook 2, queen 4, every other code 0.
extern int king_attack_weight[256];
// By the number of attacking pieces, 0..15, in 256ths.
extern const int king_attack_scale[16];

// Builds king_attack_weight, the penalty table and the reach table below.
void king_attack_init();

// How an enemy piece reaches the squares next to a king, by piece kind and
// square difference king - piece: for a knight up to two jumps, for a slider
// up to two rays, each given by its ray number (in king_steps order, the order
// of the ray masks) and the 64-square index distance from the piece to the
// last of the squares that must be empty before the ray comes within distance
// 2 of the king (0 when none must). Those squares are always on the board: a
// listed ray passes a square next to the king, and only that square can lie
// beyond the edge. With one way, the second repeats the first. Indexed by
// piece code >> 4 (knight 1, bishop 2, rook 4, queen 6) so that no kind lookup
// is needed; the other rows stay empty.
struct KingReach {
    int8_t count;
    int8_t ray[2];
    int8_t last[2];
    int8_t jump[2];
    int8_t unused;
};
static_assert(sizeof(KingReach) == 8, "KingReach layout");
extern KingReach king_reach[8][239];

// The rows of king_reach by kind.
constexpr int REACH_KNIGHT = FLAG_KNIGHT >> 4;
constexpr int REACH_BISHOP = FLAG_DIAGONAL >> 4;
constexpr int REACH_ROOK = FLAG_STRAIGHT >> 4;
constexpr int REACH_QUEEN = (FLAG_DIAGONAL | FLAG_STRAIGHT) >> 4;

// Whether a piece of kind row `Row` (code >> 4) whose board entry is `at` and
// whose 64-square index is `index` can reach the surroundings of the king `d`
// squares away (king - piece): a knight by a listed jump that stays on the
// board, a slider along a listed ray whose squares up to the given one hold no
// man of `occupied` (both sides' men). Those squares are the ray's mask from
// the piece less its mask from the last of them. Both entries are always
// tested (a single way is listed twice). king_reached_at takes the entry by
// its index d + 119, which a caller may keep in the width of a pointer offset.
template <int Row>
inline bool king_reached_at(const int* at, ptrdiff_t reach_index, int index, uint64_t occupied) {
    const KingReach& reach = king_reach[Row][reach_index];
    if (reach.count == 0) return false;
    if (Row == REACH_KNIGHT) return (at[reach.jump[0]] != BORDER) | (at[reach.jump[1]] != BORDER);
    const uint64_t* first = ray_masks.mask[reach.ray[0]];
    const uint64_t* second = ray_masks.mask[reach.ray[1]];
    uint64_t way0 = first[index] ^ first[index + reach.last[0]];
    uint64_t way1 = second[index] ^ second[index + reach.last[1]];
    return ((way0 & occupied) == 0) | ((way1 & occupied) == 0);
}

template <int Row>
inline bool king_reached(const int* at, int d, int index, uint64_t occupied) {
    return king_reached_at<Row>(at, d + 119, index, occupied);
}

// The attack penalty of a king reached by n enemy pieces of total weight w.
inline int king_attack_penalty(int n, int w) { return -(king_attack_scale[n] * w * 20 / 256); }

// king_attack_penalty by n * KING_ATTACKER + w (a weight is at most 4, so w
// stays below KING_ATTACKER), so that a piece that reaches the king adds
// KING_ATTACKER plus its weight to one sum.
constexpr int KING_ATTACKER = 64;
extern int king_attack_penalty_table[16 * KING_ATTACKER];

// Without the variant, the shelter part of a king follows from the pawns of
// both colours, the king's square and the colour's castling rights alone, and
// these change far less often than the rest of the position: the values are
// kept by a key made of the pawn key and a fixed random number for the colour,
// the king's square and the rights. A key is kept only in the slot of its low
// bits, so an empty slot holds a key that cannot belong there: 0, except in
// slot 0, which king_attack_init sets to 1. With the variant on, the value
// also depends on the material and the settings, and is always computed.
struct ShelterEntry {
    uint64_t key;
    int32_t value;
    int32_t unused;
};
static_assert(sizeof(ShelterEntry) == 16, "ShelterEntry layout");

constexpr int SHELTER_CACHE_SIZE = 1 << 16;
extern thread_local ShelterEntry shelter_cache[SHELTER_CACHE_SIZE];

namespace king_detail {

constexpr uint64_t mix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// By colour, 64-square index of the king and the colour's two castling rights.
struct ShelterSalt {
    uint64_t value[2][64][4];
    constexpr ShelterSalt() : value() {
        for (int colour = 0; colour < 2; colour++)
            for (int sq = 0; sq < 64; sq++)
                for (int rights = 0; rights < 4; rights++)
                    value[colour][sq][rights] =
                        mix64((static_cast<uint64_t>(colour) << 8) | (sq << 2) | rights);
    }
};

inline constexpr ShelterSalt SHELTER_SALT{};

}  // namespace king_detail

// Computes the shelter part of colour's king and, without the variant, keeps
// it under `key`.
int king_shelter_miss(const Board* board, const MaterialEntry* material, int colour, uint64_t key);

// The shelter part of colour's king: shelter and storms, at its square and where it may still castle.
inline int king_shelter_part(const Board* board, const MaterialEntry* material, int colour) {
    if (king_safety_variant) return king_shelter_miss(board, material, colour, 0);
    int rights = (board->castling >> (2 * colour)) & 3;
    uint64_t key = board->pawn_key ^
                   king_detail::SHELTER_SALT.value[colour][square_index[board_king(board, colour)]][rights];
    const ShelterEntry& entry = shelter_cache[static_cast<uint32_t>(key) & (SHELTER_CACHE_SIZE - 1)];
    if (entry.key == key) return entry.value;
    return king_shelter_miss(board, material, colour, key);
}

// Adds the king-safety penalties of both kings, white minus black and weighted,
// to the opening accumulator.
void eval_king(const Board* board, const MaterialEntry* material, int& opening);

// eval_king with the attack penalties already counted (by colour of the king
// attacked; 0 for a king not in danger), as eval_pieces_and_attacks gives them.
inline void eval_king_with_attacks(const Board* board, const MaterialEntry* material, const int attack[2],
                                   int& opening) {
    int white = attack[WHITE], black = attack[BLACK];
    if (material->side_flags[WHITE] & SIDE_KING_DANGER) white += king_shelter_part(board, material, WHITE);
    if (material->side_flags[BLACK] & SIDE_KING_DANGER) black += king_shelter_part(board, material, BLACK);
    opening += (white - black) * king_safety_weight / 256;
}

// From a shelter penalty of the three files around `file`: the magnified form
// while the opponent keeps much material (when the variant is on), the floor of
// 11, and the storms on those files.
int king_shelter_value(const Board* board, const MaterialEntry* material, int colour, int shelter, int file);
// The penalty for the enemy pawn most advanced toward colour's king on one file.
int king_storm_value(const Board* board, int file, int colour);
