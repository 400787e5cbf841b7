// Move generation. Every generator appends in a fixed order (pieces in list
// order with their step lists, then pawns in list order), because the picker's
// stable sorts let this order break every tie between equal scores.

#include "board/movegen.h"

#include <cstring>
#include <initializer_list>

#include "board/legal.h"
#include "board/tables.h"

namespace {

// Origin bits of a move, computed once per man.
inline int movegen_origin(Square from) { return square_index[from] << 6; }

inline void movegen_add(MoveList* list, int origin, Square to) {
    list->move[list->size++] = static_cast<Move>(origin | square_index[to]);
}

inline int pawn_relative_row(Square sq, int colour) { return square_row(sq) ^ row_flip[colour]; }

constexpr int ROW_SECOND = 5;    // a pawn's starting rank, seen from its own side
constexpr int ROW_FOURTH = 7;    // where a double push lands
constexpr int ROW_SEVENTH = 10;  // the rank before promotion

// Appends moves through a local cursor: the board's squares are ints like the
// list's size, so writing through list->size would force a reload after every
// store.
struct MoveWriter {
    Move* out;
    int origin;
    inline void add(Square to) { *out++ = static_cast<Move>(origin | square_index[to]); }
    inline void add_index(int to_index) { *out++ = static_cast<Move>(origin | to_index); }
};

// One ray or one jump with its step known at compile time. A ray is walked
// with a pointer into the squares: an empty square then costs one add, one
// compare and one branch, and the square itself is only worked out for the
// squares that become moves.
template <bool QUIETS, bool CAPTURES, int STEP>
inline void movegen_ray(const int* squares, MoveWriter* writer, Square from, int opp_bit) {
    const int* at = squares + from + STEP;
    for (; *at == EMPTY; at += STEP)
        if (QUIETS) writer->add(static_cast<Square>(at - squares));
    if (CAPTURES && (*at & opp_bit)) writer->add(static_cast<Square>(at - squares));
}

template <bool QUIETS, bool CAPTURES, int STEP>
inline void movegen_jump(const int* squares, MoveWriter* writer, Square from, int opp_bit) {
    Square to = from + STEP;
    if (QUIETS && squares[to] == EMPTY) writer->add(to);
    if (CAPTURES && (squares[to] & opp_bit)) writer->add(to);
}

template <bool QUIETS, bool CAPTURES, int... STEPS>
inline void movegen_rays(const int* squares, MoveWriter* writer, Square from, int opp_bit) {
    (movegen_ray<QUIETS, CAPTURES, STEPS>(squares, writer, from, opp_bit), ...);
}

template <bool QUIETS, bool CAPTURES, int... STEPS>
inline void movegen_jumps(const int* squares, MoveWriter* writer, Square from, int opp_bit) {
    (movegen_jump<QUIETS, CAPTURES, STEPS>(squares, writer, from, opp_bit), ...);
}

// For a slider of kind k = (code >> 5) & 3 (bishop 1, rook 2, queen 3) at
// d = king - from, at [d + 119][k]: byte i for its ray along king_steps[i]
// (0 for a ray it does not move along), bit t - 1 of it set when the square
// t steps out lies on a line of the slider's kind through the king. Only
// those squares can give check: the other squares of a ray are merely passed
// over, and a slider with no such square at all is skipped.
struct CheckDistances {
    uint64_t bits[239][4];
};

constexpr CheckDistances check_distances_build() {
    CheckDistances t{};
    for (int kind = 1; kind <= 3; kind++) {
        int flags = kind << 5;  // FLAG_DIAGONAL, FLAG_STRAIGHT or both
        for (int d = -119; d <= 119; d++) {
            for (int i = 0; i < 8; i++) {
                int step = king_steps[i];
                if ((step_mask_table[step + 17] & flags) == 0) continue;
                for (int distance = 1; distance <= 7; distance++) {
                    int rest = d - distance * step;  // from the square reached to the king
                    if (rest >= -119 && rest <= 119 && (delta_mask_table[rest + 119] & flags))
                        t.bits[d + 119][kind] |= uint64_t(1) << (8 * i + distance - 1);
                }
            }
        }
    }
    return t;
}

constexpr CheckDistances check_distances = check_distances_build();

// The number of squares of a ray, by king step (in king_steps order) and
// 64-square index.
struct RayLengths {
    int8_t length[8][64];
};

constexpr RayLengths ray_lengths_build() {
    RayLengths t{};
    for (int ray = 0; ray < 8; ray++)
        for (int index = 0; index < 64; index++)
            for (uint64_t m = ray_masks.mask[ray][index]; m != 0; m &= m - 1) t.length[ray][index]++;
    return t;
}

constexpr RayLengths ray_lengths = ray_lengths_build();

// The step of a ray in 64-square indices.
constexpr int index_step(int step) {
    return step == 1 || step == -1 ? 1 : step == 16 || step == -16 ? 8 : step == 15 || step == -15 ? 7 : 9;
}

// The number of empty squares a slider on from_index passes along the ray
// before the first man or the edge.
template <int STEP>
inline int ray_empty_count(int from_index, uint64_t occupied) {
    constexpr int ray = ray_number(STEP);
    uint64_t men = ray_masks.mask[ray][from_index] & occupied;
    int first = STEP > 0 ? __builtin_ctzll(men | (uint64_t(1) << 63)) : 63 ^ __builtin_clzll(men | 1);
    unsigned distance = static_cast<unsigned>(STEP > 0 ? first - from_index : from_index - first) /
                        static_cast<unsigned>(index_step(STEP));
    return men != 0 ? static_cast<int>(distance) - 1 : ray_lengths.length[ray][from_index];
}

// The direct checks of a slider along one ray: of the empty squares the
// slider passes, only those on a line to the king are tested further.
template <int STEP>
inline void movegen_checks_on_ray(const Board* board, MoveWriter* writer, Square from, Square king,
                                  uint64_t bits, uint64_t occupied) {
    int at_distance = static_cast<int>(bits >> (8 * ray_number(STEP))) & 255;
    if (at_distance == 0) return;
    at_distance &= (1 << ray_empty_count<STEP>(square_index[from], occupied)) - 1;
    for (; at_distance != 0; at_distance &= at_distance - 1) {
        Square to = from + STEP * (__builtin_ctz(at_distance) + 1);
        if (line_is_clear(board, to, king)) writer->add(to);
    }
}

template <int... STEPS>
inline void movegen_checks_on_rays(const Board* board, MoveWriter* writer, Square from, Square king,
                                   uint64_t bits, uint64_t occupied) {
    (movegen_checks_on_ray<STEPS>(board, writer, from, king, bits, occupied), ...);
}

// The direct checks of a run of count sliders of one kind (k = 1 bishop,
// 2 rook, 3 queen: the column of check_distances) starting at p, whose rays
// are STEPS; candidates for a discovered check are skipped, their moves being
// in already. Returns the position after the run.
template <int KIND, int... STEPS>
inline const int* movegen_slider_checks(const Board* board, MoveWriter* writer, const int* p, int count,
                                        Square king, uint64_t candidate_set, uint64_t occupied) {
    for (; count > 0; count--, p++) {
        Square from = *p;
        uint64_t bits = check_distances.bits[king - from + 119][KIND];
        if (bits == 0 || (candidate_set & square_bit(from))) continue;
        writer->origin = movegen_origin(from);
        movegen_checks_on_rays<STEPS...>(board, writer, from, king, bits, occupied);
    }
    return p;
}

// The capture along one ray of a slider on from_index: the first man on the
// ray, found from the occupied squares with one mask and one bit scan (the
// lowest bit on a ray of rising index, the highest on a falling one), taken
// when it is the enemy's. No walk, so no branch on each square passed.
template <int STEP>
inline void movegen_ray_capture(MoveWriter* writer, int from_index, uint64_t occupied, uint64_t enemy) {
    uint64_t men = ray_masks.mask[ray_number(STEP)][from_index] & occupied;
    uint64_t first = STEP > 0 ? men & (0 - men) : (uint64_t(1) << (63 ^ __builtin_clzll(men | 1))) & men;
    if (first & enemy) writer->add_index(__builtin_ctzll(first));
}

template <int... STEPS>
inline void movegen_ray_captures(MoveWriter* writer, int from_index, uint64_t occupied, uint64_t enemy) {
    (movegen_ray_capture<STEPS>(writer, from_index, occupied, enemy), ...);
}

// The captures among a knight's or king's targets. The steps of both lists
// rise, and so do the indices they reach, so lowest bit first is list order.
inline void movegen_jump_captures(MoveWriter* writer, uint64_t targets) {
    for (; targets != 0; targets &= targets - 1) writer->add_index(__builtin_ctzll(targets));
}

// Knights and kings: one step each. Sliders: every square of every ray.
// Captures are added when the target holds a man of opp_bit's colour. The
// steps are those of the step lists in tables.cpp, in the same order, spelt
// out as constants so that every ray and jump is unrolled. Always inlined:
// the capture generator of each side has its own copy, with the enemy's
// colour bit a constant.
template <bool QUIETS, bool CAPTURES>
[[gnu::always_inline]] inline void movegen_piece_moves_to(const int* squares, MoveWriter* writer, Square from,
                                                          int opp_bit) {
    writer->origin = movegen_origin(from);
    switch (squares[from] & (FLAG_KNIGHT | FLAG_DIAGONAL | FLAG_STRAIGHT | FLAG_KING)) {
        case FLAG_KNIGHT:
            movegen_jumps<QUIETS, CAPTURES, -33, -31, -18, -14, 14, 18, 31, 33>(squares, writer, from,
                                                                                opp_bit);
            break;
        case FLAG_DIAGONAL:
            movegen_rays<QUIETS, CAPTURES, -17, -15, 15, 17>(squares, writer, from, opp_bit);
            break;
        case FLAG_STRAIGHT:
            movegen_rays<QUIETS, CAPTURES, -16, -1, 1, 16>(squares, writer, from, opp_bit);
            break;
        case FLAG_DIAGONAL | FLAG_STRAIGHT:
            movegen_rays<QUIETS, CAPTURES, -17, -16, -15, -1, 1, 15, 16, 17>(squares, writer, from, opp_bit);
            break;
        case FLAG_KING:
            movegen_jumps<QUIETS, CAPTURES, -17, -16, -15, -1, 1, 15, 16, 17>(squares, writer, from, opp_bit);
            break;
        default:
            break;
    }
}

template <bool QUIETS, bool CAPTURES>
inline void movegen_piece_moves(const Board* board, MoveList* list, Square from, int opp_bit) {
    MoveWriter writer{list->move + list->size, 0};
    movegen_piece_moves_to<QUIETS, CAPTURES>(board->squares, &writer, from, opp_bit);
    list->size = static_cast<int>(writer.out - list->move);
}

// For each king step, 64-square index and k = 0..7, the index of the square
// k + 1 steps out along the ray (0 beyond the edge, never served as a move).
struct RayTargets {
    uint16_t to[8][64][8];
};

constexpr RayTargets ray_targets_build() {
    RayTargets t{};
    for (int ray = 0; ray < 8; ray++) {
        for (int index = 0; index < 64; index++) {
            int k = 0;
            for (int sq = square_tables.from_index[index] + king_steps[ray]; square_tables.index[sq] >= 0;
                 sq += king_steps[ray])
                t.to[ray][index][k++] = static_cast<uint16_t>(square_tables.index[sq]);
        }
    }
    return t;
}

constexpr RayTargets ray_targets = ray_targets_build();

// The quiet moves of a slider along one ray, nearest square first: all eight
// slots of the ray are written at once (the list has room to spare) and the
// cursor advances past the empty ones, so no branch depends on the ray's length.
template <int STEP>
inline void movegen_ray_quiets(MoveWriter* writer, int from_index, uint64_t occupied) {
    const uint16_t* targets = ray_targets.to[ray_number(STEP)][from_index];
    // Four moves per 64-bit word: the targets with the origin in every lane.
    const uint64_t origins = static_cast<uint64_t>(writer->origin) * 0x0001000100010001;
    uint64_t words[2];
    std::memcpy(words, targets, sizeof words);
    words[0] |= origins;
    words[1] |= origins;
    std::memcpy(writer->out, words, sizeof words);
    writer->out += ray_empty_count<STEP>(from_index, occupied);
}

template <int... STEPS>
inline void movegen_ray_quiets_all(MoveWriter* writer, int from_index, uint64_t occupied) {
    (movegen_ray_quiets<STEPS>(writer, from_index, occupied), ...);
}

// The empty squares among a knight's or king's targets, in list order.
inline void movegen_jump_quiets(MoveWriter* writer, uint64_t targets) {
    for (; targets != 0; targets &= targets - 1) writer->add_index(__builtin_ctzll(targets));
}

// The quiet moves of the king and pieces of one side, in list order. The
// list holds the pieces by kind, queens first and knights last, so the counts
// of the kinds split it without a test of each man's code.
template <int ME>
void movegen_list_quiets(const Board* board, MoveList* list) {
    MoveWriter writer{list->move + list->size, 0};
    const uint64_t occupied = board->occupied[WHITE] | board->occupied[BLACK];
    const int* p = board->piece_list[ME];
    const int* counts = board->count_by_index;
    int king_index = square_index[*p++];
    writer.origin = king_index << 6;
    movegen_jump_quiets(&writer, jump_masks.king[king_index] & ~occupied);
    for (int n = counts[2 * KIND_QUEEN + ME]; n > 0; n--, p++) {
        int from_index = square_index[*p];
        writer.origin = from_index << 6;
        movegen_ray_quiets_all<-17, -16, -15, -1, 1, 15, 16, 17>(&writer, from_index, occupied);
    }
    for (int n = counts[2 * KIND_ROOK + ME]; n > 0; n--, p++) {
        int from_index = square_index[*p];
        writer.origin = from_index << 6;
        movegen_ray_quiets_all<-16, -1, 1, 16>(&writer, from_index, occupied);
    }
    for (int n = counts[2 * KIND_BISHOP + ME]; n > 0; n--, p++) {
        int from_index = square_index[*p];
        writer.origin = from_index << 6;
        movegen_ray_quiets_all<-17, -15, 15, 17>(&writer, from_index, occupied);
    }
    for (int n = counts[2 * KIND_KNIGHT + ME]; n > 0; n--, p++) {
        int from_index = square_index[*p];
        writer.origin = from_index << 6;
        movegen_jump_quiets(&writer, jump_masks.knight[from_index] & ~occupied);
    }
    list->size = static_cast<int>(writer.out - list->move);
}

// Every piece of the list (ending in NO_SQUARE), in list order.
template <bool QUIETS, bool CAPTURES>
inline void movegen_list_moves(const Board* board, MoveList* list, const int* pieces, int opp_bit) {
    MoveWriter writer{list->move + list->size, 0};
    for (const int* p = pieces; *p != NO_SQUARE; p++)
        movegen_piece_moves_to<QUIETS, CAPTURES>(board->squares, &writer, *p, opp_bit);
    list->size = static_cast<int>(writer.out - list->move);
}

// Evasion generation: with stop set nothing is stored and the first move
// found ends the search; with legal set pinned men do not move and the king
// only steps onto squares the opponent does not attack.
struct EvasionGen {
    const Board* board;
    MoveList* list;
    int me;
    bool legal;
    bool stop;
};

// Returns true when the generator must stop (a move was found with stop set).
inline bool evasion_add(EvasionGen* gen, Move move) {
    if (gen->stop) return true;
    movelist_add(gen->list, move);
    return false;
}

inline bool evasion_add_pawn(EvasionGen* gen, Square from, Square to) {
    if (gen->stop) return true;
    movegen_add_pawn_move(gen->list, from, to);
    return false;
}

inline bool evasion_may_move(const EvasionGen* gen, Square sq) {
    return !gen->legal || !square_is_pinned(gen->board, sq, gen->me);
}

// For a man with kind bits k = code >> 4 (knight 1, bishop 2, rook 4, queen 6,
// king 8) standing at d = king - from: the squares beside the king that it
// reaches in one move on an empty board, bit i for the square at king_steps[i].
struct NeighbourReach {
    uint8_t bits[9][239];
};

constexpr NeighbourReach neighbour_reach_build() {
    NeighbourReach t{};
    for (int kind = 1; kind <= 8; kind++) {
        for (int d = -119; d <= 119; d++) {
            for (int i = 0; i < 8; i++) {
                int reach = d + king_steps[i];  // from the man to the square beside the king
                if (reach >= -119 && reach <= 119 && (delta_mask_table[reach + 119] & (kind << 4)))
                    t.bits[kind][d + 119] |= static_cast<uint8_t>(1 << i);
            }
        }
    }
    return t;
}

constexpr NeighbourReach neighbour_reach = neighbour_reach_build();

// The squares that the pawns of the set attack.
inline uint64_t pawn_attacks(uint64_t pawns, int colour) {
    constexpr uint64_t FILE_A = 0x0101010101010101;
    constexpr uint64_t FILE_H = FILE_A << 7;
    return colour == WHITE ? ((pawns & ~FILE_A) << 7) | ((pawns & ~FILE_H) << 9)
                           : ((pawns & ~FILE_A) >> 9) | ((pawns & ~FILE_H) >> 7);
}

// The squares of a set beside the square of index king_index as bits in
// king_steps order: rotated so that the neighbour a row down and a file
// left lands on bit 0, the neighbours sit at bits 0-2, 8, 10 and 16-18.
// The rotation wraps no neighbour onto another: the set holds only
// squares of the board beside the king.
inline int neighbour_bits(uint64_t set, int king_index) {
    uint64_t x = rotate_left(set, 9 - king_index);
    return static_cast<int>((x & 7) | ((x >> 5) & 8) | ((x >> 6) & 16) | ((x >> 11) & 0xE0));
}

// Bit i for king_steps[i], indexed by step + 17; 0 for a step that is none of them.
struct KingStepBits {
    int bit[35];
};

constexpr KingStepBits king_step_bits_build() {
    KingStepBits t{};
    for (int i = 0; i < 8; i++) t.bit[king_steps[i] + 17] = 1 << i;
    return t;
}

constexpr KingStepBits king_step_bits = king_step_bits_build();

// The squares beside the king among wanted (bits as in king_steps) that one
// of the opponent's pieces attacks on the current board, where the king
// itself still blocks its lines. Enemy pawns are left to the caller. One
// table look-up tells, for most men, that they reach none of those squares.
int evasion_attacked_neighbours(const Board* board, int opp, Square king, int wanted) {
    const int* squares = board->squares;
    int attacked = 0;
    for (const int* p = board->piece_list[opp]; *p != NO_SQUARE; p++) {
        Square from = *p;
        Piece piece = squares[from];
        int reach = neighbour_reach.bits[piece >> 4][king - from + 119] & wanted & ~attacked;
        if (reach == 0) continue;
        if (!piece_is_slider(piece)) {
            attacked |= reach;
            continue;
        }
        for (; reach != 0; reach &= reach - 1) {
            int i = __builtin_ctz(reach);
            if (line_is_clear(board, from, king + king_steps[i])) attacked |= 1 << i;
        }
    }
    return attacked;
}

// Every piece except the king that reaches q in one move. Always inlined:
// the walk is short (often the king stands alone), and a call would cost
// more in saved registers than the walk itself. The mask index is formed at
// full width, so that the walk needs no sign extension per man.
[[gnu::always_inline]] inline bool movegen_pieces_to(EvasionGen* gen, Square q) {
    const Board* board = gen->board;
    const int* squares = board->squares;
    ptrdiff_t base = static_cast<ptrdiff_t>(q) + 119;
    for (const int* p = board->piece_list[gen->me] + 1; *p != NO_SQUARE; p++) {
        Square sq = *p;
        if ((squares[sq] & delta_mask_table[base - sq]) == 0) continue;
        if (!line_is_clear(board, sq, q) || !evasion_may_move(gen, sq)) continue;
        if (evasion_add(gen, move_make(sq, q))) return true;
    }
    return false;
}

// A single or double pawn push onto the empty square q.
bool movegen_pawn_pushes_to(EvasionGen* gen, Square q) {
    const int* squares = gen->board->squares;
    int s = pawn_step[gen->me];
    Piece pawn = pawn_of_colour[gen->me];
    if (squares[q - s] == pawn) {
        if (evasion_may_move(gen, q - s)) return evasion_add_pawn(gen, q - s, q);
        return false;
    }
    if (squares[q - s] == EMPTY && pawn_relative_row(q, gen->me) == ROW_FOURTH &&
        squares[q - 2 * s] == pawn) {
        if (evasion_may_move(gen, q - 2 * s)) return evasion_add(gen, move_make(q - 2 * s, q));
    }
    return false;
}

// The captures of the pawn on from, left before right, once a test on both
// targets has found an enemy man on one of them.
template <int ME>
inline void movegen_pawn_capture_pair(const int* squares, MoveList* list, Square from) {
    constexpr int s = pawn_step[ME];
    if (squares[from + s - 1] & colour_bit(ME ^ 1)) movegen_add_pawn_move(list, from, from + s - 1);
    if (squares[from + s + 1] & colour_bit(ME ^ 1)) movegen_add_pawn_move(list, from, from + s + 1);
}

// Pawn captures in list order, a push to the last rank following a pawn's
// captures. The pawn sets tell at once which pawns have something to do,
// an enemy man on a square they take or an empty square to promote on, and
// the walk of the list handles those and stops after the last of them:
// most positions have none or one.
template <int ME>
void movegen_pawn_captures(const Board* board, MoveList* list, uint64_t occupied, uint64_t enemy) {
    constexpr int s = pawn_step[ME];
    constexpr uint64_t FILE_A = 0x0101010101010101;
    constexpr uint64_t FILE_H = FILE_A << 7;
    constexpr uint64_t LAST_BUT_ONE = ME == WHITE ? uint64_t(0xFF) << 48 : uint64_t(0xFF) << 8;
    const uint64_t pawns = board->pawn_set[ME];
    // Towards file a (the mailbox step s - 1), then towards file h (s + 1).
    const uint64_t takers = ME == WHITE ? (pawns & ~FILE_A & (enemy >> 7)) | (pawns & ~FILE_H & (enemy >> 9))
                                        : (pawns & ~FILE_A & (enemy << 9)) | (pawns & ~FILE_H & (enemy << 7));
    const uint64_t pushers = pawns & LAST_BUT_ONE & (ME == WHITE ? ~occupied >> 8 : ~occupied << 8);
    const int* squares = board->squares;
    // The slots of those pawns in their list, as a set: taken lowest first,
    // they come in list order with no walk over the pawns that have nothing to do.
    uint32_t slots = 0;
    for (uint64_t todo = takers | pushers; todo != 0; todo &= todo - 1)
        slots |= uint32_t(1) << board->list_slot[square_from_index[__builtin_ctzll(todo)]];
    for (; slots != 0; slots &= slots - 1) {
        Square from = board->pawn_list[ME][__builtin_ctz(slots)];
        uint64_t bit = square_bit(from);
        if (takers & bit) movegen_pawn_capture_pair<ME>(squares, list, from);
        if (pushers & bit) movegen_add_pawn_move(list, from, from + s);
    }
}

// With the side known at compile time, the sets and lists are read at
// constant offsets.
template <int ME>
void movegen_captures_side(const Board* board, MoveList* list) {
    const int* pieces = board->piece_list[ME];
    MoveWriter writer{list->move + list->size, 0};

    // The king heads the list. It seldom stands beside an enemy man.
    const uint64_t enemy = board->occupied[ME ^ 1];
    const uint64_t occupied = board->occupied[ME] | enemy;
    int king_index = square_index[pieces[0]];
    if (uint64_t targets = jump_masks.king[king_index] & enemy) {
        writer.origin = king_index << 6;
        movegen_jump_captures(&writer, targets);
    }
    // The list holds the pieces by kind, queens first and knights last, so
    // the counts of the kinds split it without a test of each man's code.
    const int* p = pieces + 1;
    const int* counts = board->count_by_index;
    for (int n = counts[2 * KIND_QUEEN + ME]; n > 0; n--, p++) {
        int from_index = square_index[*p];
        writer.origin = from_index << 6;
        movegen_ray_captures<-17, -16, -15, -1, 1, 15, 16, 17>(&writer, from_index, occupied, enemy);
    }
    for (int n = counts[2 * KIND_ROOK + ME]; n > 0; n--, p++) {
        int from_index = square_index[*p];
        writer.origin = from_index << 6;
        movegen_ray_captures<-16, -1, 1, 16>(&writer, from_index, occupied, enemy);
    }
    for (int n = counts[2 * KIND_BISHOP + ME]; n > 0; n--, p++) {
        int from_index = square_index[*p];
        writer.origin = from_index << 6;
        movegen_ray_captures<-17, -15, 15, 17>(&writer, from_index, occupied, enemy);
    }
    for (int n = counts[2 * KIND_KNIGHT + ME]; n > 0; n--, p++) {
        int from_index = square_index[*p];
        writer.origin = from_index << 6;
        movegen_jump_captures(&writer, jump_masks.knight[from_index] & enemy);
    }
    list->size = static_cast<int>(writer.out - list->move);

    movegen_pawn_captures<ME>(board, list, occupied, enemy);
}

}  // namespace

void movegen_add_pawn_move(MoveList* list, Square from, Square to) {
    Move move = move_make(from, to);
    if (!square_on_end_row[to]) {
        movelist_add(list, move);
        return;
    }
    movelist_add(list, static_cast<Move>(move | MOVE_PROMOTE_QUEEN));
    movelist_add(list, static_cast<Move>(move | MOVE_PROMOTE_KNIGHT));
    movelist_add(list, static_cast<Move>(move | MOVE_PROMOTE_ROOK));
    movelist_add(list, static_cast<Move>(move | MOVE_PROMOTE_BISHOP));
}

void movegen_moves(const Board* board, MoveList* list) {
    int me = board->side_to_move;
    int opp_bit = colour_bit(me ^ 1);
    const int* squares = board->squares;
    movegen_list_moves<true, true>(board, list, board->piece_list[me], opp_bit);

    int s = pawn_step[me];
    for (const int* p = board->pawn_list[me]; *p != NO_SQUARE; p++) {
        Square from = *p;
        if (squares[from + s - 1] & opp_bit) movegen_add_pawn_move(list, from, from + s - 1);
        if (squares[from + s + 1] & opp_bit) movegen_add_pawn_move(list, from, from + s + 1);
        if (squares[from + s] != EMPTY) continue;
        movegen_add_pawn_move(list, from, from + s);
        if (pawn_relative_row(from, me) == ROW_SECOND && squares[from + 2 * s] == EMPTY)
            movelist_add(list, move_make(from, from + 2 * s));
    }
}

void movegen_captures(const Board* board, MoveList* list) {
    if (board->side_to_move == WHITE)
        movegen_captures_side<WHITE>(board, list);
    else
        movegen_captures_side<BLACK>(board, list);
}

void movegen_quiet(const Board* board, MoveList* list) {
    int me = board->side_to_move;
    const int* squares = board->squares;
    if (me == WHITE)
        movegen_list_quiets<WHITE>(board, list);
    else
        movegen_list_quiets<BLACK>(board, list);

    int s = pawn_step[me];
    for (const int* p = board->pawn_list[me]; *p != NO_SQUARE; p++) {
        Square from = *p;
        if (pawn_relative_row(from, me) == ROW_SEVENTH || squares[from + s] != EMPTY) continue;
        movelist_add(list, move_make(from, from + s));
        if (pawn_relative_row(from, me) == ROW_SECOND && squares[from + 2 * s] == EMPTY)
            movelist_add(list, move_make(from, from + 2 * s));
    }
}

void movegen_en_passant(const Board* board, MoveList* list) {
    Square ep = board->en_passant;
    if (ep == NO_SQUARE) return;
    int me = board->side_to_move;
    Square t = ep - pawn_step[me];  // the pawn that has just advanced two squares
    Piece pawn = pawn_of_colour[me];
    if (board->squares[t + 1] == pawn)
        movelist_add(list, static_cast<Move>(move_make(t + 1, ep) | MOVE_EN_PASSANT));
    if (board->squares[t - 1] == pawn)
        movelist_add(list, static_cast<Move>(move_make(t - 1, ep) | MOVE_EN_PASSANT));
}

// The king's own square is not attacked (precondition) and the squares it
// passes over are tested here; its destination is left to the legality test,
// which reads it on the board before the move. Neither the king nor its rook
// hides an attack on a passed square there, and the king none on its
// destination; the rook does where a slider stands beyond it on the rank
// (rook b1, king to c1), which is tested here.
void movegen_castling(const Board* board, MoveList* list) {
    int me = board->side_to_move;
    int rights = (board->castling >> (2 * me)) & 3;
    if (rights == 0) return;
    uint64_t occupied = board_occupied(board);
    for (int right = 2 * me; right <= 2 * me + 1; right++) {
        if ((rights & (1 << (right & 1))) == 0) continue;
        const CastleRule& rule = board->castle_rule[right];
        if ((occupied & rule.empty) != 0) continue;
        bool attacked = false;
        for (uint64_t passed = rule.passed; passed != 0 && !attacked; passed &= passed - 1)
            attacked = square_is_attacked(board, me ^ 1, square_from_index[__builtin_ctzll(passed)]);
        if (attacked) continue;
        if (rule.uncovered != NO_SQUARE) {
            Piece beyond = board->squares[rule.uncovered];
            if (piece_is_colour(beyond, me ^ 1) && (beyond & FLAG_STRAIGHT) != 0) continue;
        }
        movelist_add(list, static_cast<Move>(move_make(rule.king_from, rule.king_to) | MOVE_CASTLE));
    }
}

void movegen_all(const Board* board, MoveList* list) {
    list->size = 0;
    movegen_moves(board, list);
    movegen_en_passant(board, list);
    movegen_castling(board, list);
}

void movelist_keep_legal(MoveList* list, Board* board) {
    int kept = 0;
    for (int i = 0; i < list->size; i++) {
        if (!move_is_legal(list->move[i], board)) continue;
        list->move[kept] = list->move[i];
        list->value[kept] = list->value[i];
        kept++;
    }
    list->size = kept;
}

void movegen_legal(const Board* board, MoveList* list) {
    AttackSet attacks;
    board_find_checkers(board, &attacks);
    if (attacks.count > 0) {
        movegen_evasions(board, list, &attacks, true, false);
        return;
    }
    movegen_all(board, list);
    // The legality test plays and takes back en-passant captures; the board
    // comes back field for field, so to the caller it is left unchanged.
    movelist_keep_legal(list, const_cast<Board*>(board));
}

bool movegen_evasions(const Board* board, MoveList* list, const AttackSet* attacks, bool legal, bool stop) {
    EvasionGen gen = {board, list, board->side_to_move, legal, stop};
    int me = gen.me;
    int opp = me ^ 1;
    const int* squares = board->squares;
    Square king = board_king(board, me);
    list->size = 0;

    // 1. King moves. A step straight away from a sliding checker stays on its
    // line, which the king still shadows on the current board: skip it. A
    // checker that is no slider has step 0, which matches no king step.
    int away = 0;
    for (int i = 0; i < attacks->count; i++) away |= king_step_bits.bit[17 - attacks->checker_step[i]];
    // The empty or enemy squares beside the king, not straight away from a
    // checker and, when legal, not attacked by an enemy pawn.
    const int king_index = square_index[king];
    uint64_t near = jump_masks.king[king_index] & ~board->occupied[me];
    if (legal) near &= ~pawn_attacks(board->pawn_set[opp], opp);
    int open = neighbour_bits(near, king_index) & ~away;
    if (legal && open != 0) open &= ~evasion_attacked_neighbours(board, opp, king, open);
    if (stop && open != 0) return true;
    int king_origin = movegen_origin(king);
    for (; open != 0; open &= open - 1)
        movegen_add(list, king_origin, king + king_steps[__builtin_ctz(open)]);

    // 2. Double check: only the king can answer.
    if (attacks->count >= 2) return false;

    // 3. Pawn captures of the checker, en passant included when the checker
    // is the pawn that has just advanced two squares.
    Square checker = attacks->checker_square[0];
    int s = pawn_step[me];
    Piece pawn = pawn_of_colour[me];
    Square t = checker - s;
    if (squares[t + 1] == pawn && evasion_may_move(&gen, t + 1) && evasion_add_pawn(&gen, t + 1, checker))
        return true;
    if (squares[t - 1] == pawn && evasion_may_move(&gen, t - 1) && evasion_add_pawn(&gen, t - 1, checker))
        return true;
    Square ep = board->en_passant;
    if (ep != NO_SQUARE && checker == (ep ^ 16)) {
        for (Square from : {ep - s + 1, ep - s - 1}) {
            if (squares[from] != pawn || !evasion_may_move(&gen, from)) continue;
            if (evasion_add(&gen, static_cast<Move>(move_make(from, ep) | MOVE_EN_PASSANT))) return true;
        }
    }

    // 4. Piece captures of the checker.
    if (movegen_pieces_to(&gen, checker)) return true;

    // 5. Blocks on the squares between the king and a sliding checker.
    int line = attacks->checker_step[0];
    if (line == 0) return false;
    for (Square q = king + line; q != checker; q += line) {
        if (movegen_pawn_pushes_to(&gen, q)) return true;
        if (movegen_pieces_to(&gen, q)) return true;
    }
    // An en-passant capture that lands between them (only from a set-up
    // position: the double step cannot have uncovered this check). It empties
    // a second square, so its legality is found by playing it.
    if (ep != NO_SQUARE && (squares_between(king, checker) & square_bit(ep)) != 0) {
        for (Square from : {ep - s + 1, ep - s - 1}) {
            if (squares[from] != pawn) continue;
            Move move = static_cast<Move>(move_make(from, ep) | MOVE_EN_PASSANT);
            if (legal && !move_is_legal_en_passant(move, const_cast<Board*>(board))) continue;
            if (evasion_add(&gen, move)) return true;
        }
    }
    return false;
}

bool board_is_checkmated(const Board* board) {
    AttackSet attacks;
    board_find_checkers(board, &attacks);
    if (attacks.count == 0) return false;
    MoveList list;
    return !movegen_evasions(board, &list, &attacks, true, true);
}

void movegen_quiet_checks(const Board* board, MoveList* list) {
    int me = board->side_to_move;
    const int* squares = board->squares;
    Square king = board_king(board, me ^ 1);
    int s = pawn_step[me];
    Piece pawn = pawn_of_colour[me];

    // 1. Discovered-check candidates: the only man of ours between one of our
    // sliders and the enemy king. Each line through the king holds at most
    // one, so there are at most eight.
    // The sliders, queens, rooks and bishops, follow the king in the list; a
    // slider's code meets the line mask only along its own kind of line.
    // The man between it and the king is then read off the occupied set.
    Square candidates[8];
    int candidate_count = 0;
    uint64_t candidate_set = 0;
    const uint64_t occupied = board->occupied[WHITE] | board->occupied[BLACK];
    const uint64_t ours = board->occupied[me];
    const int* counts = board->count_by_index;
    const int* slider = board->piece_list[me] + 1;
    for (int n = counts[2 * KIND_QUEEN + me] + counts[2 * KIND_ROOK + me] + counts[2 * KIND_BISHOP + me];
         n > 0; n--, slider++) {
        Square sq = *slider;
        if ((squares[sq] & delta_mask(king - sq)) == 0) continue;
        uint64_t between = squares_between(sq, king) & occupied;
        // Exactly one man between them, and one of ours.
        if (!(((between & (between - 1)) == 0) & ((between & ours) != 0))) continue;
        candidates[candidate_count++] = square_from_index[__builtin_ctzll(between)];
        candidate_set |= between;
    }

    // 2. Every quiet move of a candidate that leaves its line checks; a slider
    // that stays on the line checks directly along it.
    for (int i = 0; i < candidate_count; i++) {
        Square c = candidates[i];
        Piece piece = squares[c];
        int line = delta_line_step(king - c);
        int origin = movegen_origin(c);
        if (piece_is_pawn(piece)) {
            int row = pawn_relative_row(c, me);
            if (row == ROW_SEVENTH || squares[c + s] != EMPTY || delta_line_step(king - (c + s)) == line)
                continue;
            movegen_add(list, origin, c + s);
            if (row == ROW_SECOND && squares[c + 2 * s] == EMPTY) movegen_add(list, origin, c + 2 * s);
        } else if (piece_is_slider(piece)) {
            movegen_piece_moves<true, false>(board, list, c, 0);
        } else {
            for (const int* step = piece_steps[piece]; *step != 0; step++) {
                Square to = c + *step;
                if (squares[to] == EMPTY && delta_line_step(king - to) != line) movegen_add(list, origin, to);
            }
        }
    }

    // 3. Direct checks by the other pieces, appended through one cursor. The
    // list holds the pieces by kind, queens first and knights last, so the
    // counts of the kinds split it without a test of each man's code.
    MoveWriter writer{list->move + list->size, 0};
    const int* p = board->piece_list[me] + 1;
    p = movegen_slider_checks<3, -17, -16, -15, -1, 1, 15, 16, 17>(
        board, &writer, p, counts[2 * KIND_QUEEN + me], king, candidate_set, occupied);
    p = movegen_slider_checks<2, -16, -1, 1, 16>(board, &writer, p, counts[2 * KIND_ROOK + me], king,
                                                 candidate_set, occupied);
    p = movegen_slider_checks<1, -17, -15, 15, 17>(board, &writer, p, counts[2 * KIND_BISHOP + me], king,
                                                   candidate_set, occupied);
    // A knight checks from the empty squares a jump away from both it and the
    // king (none for a candidate, whose moves are in already); lowest index
    // first is the order of the knight's steps.
    const uint64_t king_jumps = jump_masks.knight[square_index[king]] & ~occupied;
    for (int n = counts[2 * KIND_KNIGHT + me]; n > 0; n--, p++) {
        Square from = *p;
        int from_index = square_index[from];
        uint64_t targets =
            jump_masks.knight[from_index] & king_jumps & (((candidate_set >> from_index) & 1) - 1);
        writer.origin = from_index << 6;
        movegen_jump_quiets(&writer, targets);
    }
    list->size = static_cast<int>(writer.out - list->move);

    // 4. Pawn pushes onto the two squares from which a pawn attacks the king.
    for (Square to : {king - s + 1, king - s - 1}) {
        if (squares[to] != EMPTY) continue;
        if (squares[to - s] == pawn) {
            movelist_add(list, move_make(to - s, to));
        } else if (squares[to - s] == EMPTY && squares[to - 2 * s] == pawn &&
                   pawn_relative_row(to - 2 * s, me) == ROW_SECOND) {
            movelist_add(list, move_make(to - 2 * s, to));
        }
    }
}
