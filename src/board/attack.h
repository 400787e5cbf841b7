// Geometry tables by square difference, row-set tables for the pawn rows, and
// the attack queries built on them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/board.h"
#include "board/tables.h"

// Tables indexed by square difference d = to - from (-119..119) at d + 119,
// built at compile time so that the compiler may reuse their entries.
struct DeltaTables {
    int mask[239];
    int mask_from[239];  // the mask by from - to: mask_from[from - to + 119] = mask[to - from + 119]
    int reach[512];  // the mask by from - to at from - to + 256, zero beyond the differences of two squares
    int step[239];
    int line_step[239];
    int step_mask[35];  // indexed by step + 17
};

constexpr DeltaTables delta_tables_build() {
    DeltaTables t{};
    t.mask[119 + 15] |= FLAG_WHITE_PAWN;
    t.mask[119 + 17] |= FLAG_WHITE_PAWN;
    t.mask[119 - 15] |= FLAG_BLACK_PAWN;
    t.mask[119 - 17] |= FLAG_BLACK_PAWN;
    for (int i = 0; knight_steps[i] != 0; i++) {
        t.mask[119 + knight_steps[i]] |= FLAG_KNIGHT;
        t.step[119 + knight_steps[i]] = knight_steps[i];
    }
    for (int kind = 0; kind < 2; kind++) {
        const int* steps = kind == 0 ? bishop_steps : rook_steps;
        int flag = kind == 0 ? FLAG_DIAGONAL : FLAG_STRAIGHT;
        for (int i = 0; steps[i] != 0; i++) {
            t.step_mask[17 + steps[i]] |= flag;
            for (int k = 1; k <= 7; k++) {
                int d = 119 + k * steps[i];
                t.mask[d] |= flag;
                t.step[d] = steps[i];
                t.line_step[d] = steps[i];
            }
        }
    }
    for (int i = 0; king_steps[i] != 0; i++) t.mask[119 + king_steps[i]] |= FLAG_KING;
    for (int d = 0; d < 239; d++) t.mask_from[d] = t.mask[238 - d];
    for (int d = 0; d < 239; d++) t.reach[256 - 119 + d] = t.mask_from[d];
    return t;
}

inline constexpr DeltaTables delta_tables = delta_tables_build();
inline constexpr const int (&delta_mask_table)[239] = delta_tables.mask;
// Indexed by from - to: a walk over a piece list towards one target adds each
// man's square to a fixed base, with no subtraction per man.
inline constexpr const int (&delta_mask_from_table)[239] = delta_tables.mask_from;
inline constexpr const int (&delta_step_table)[239] = delta_tables.step;
inline constexpr const int (&delta_line_step_table)[239] = delta_tables.line_step;
inline constexpr const int (&step_mask_table)[35] = delta_tables.step_mask;
extern int approach_kind[256];              // knight 0, bishop 1, rook 2, queen 3, -1 otherwise
extern int king_approach_table[4][239][4];  // 0-terminated lists of at most two displacements

// The mask row of one target: reach_toward(to)[from] is delta_mask(to - from)
// for any two squares, so a walk over a piece list indexes the squares and
// this row with the same register.
inline const int* reach_toward(Square to) { return delta_tables.reach + 256 - to; }

// The squares strictly between two squares a and b of one line, as 64-square
// sets indexed by d = b - a at d + 119, each square at its index relative to
// a's, taken modulo 64. Rotated left by a's index, the set gives the squares
// between that pair: their indices lie between a's and b's, so no square
// wraps round. Neighbours, a knight jump and a square with itself have none
// between them; two squares on no line have every square, so that the kings
// alone already block the way between them.
struct LineBetween {
    uint64_t set[239];
};

constexpr LineBetween line_between_build() {
    LineBetween t{};
    for (int d = -119; d <= 119; d++) {
        int step = delta_tables.line_step[d + 119];
        if (step == 0) {
            if (d != 0 && delta_tables.step[d + 119] == 0) t.set[d + 119] = ~uint64_t(0);
            continue;
        }
        for (int index = 0; index < 64; index++) {
            Square a = square_tables.from_index[index];
            if (a + d < 0 || a + d > 255 || square_tables.index[a + d] < 0) continue;
            for (Square sq = a + step; sq != a + d; sq += step)
                t.set[d + 119] |= uint64_t(1) << ((square_tables.index[sq] - index) & 63);
            break;
        }
    }
    return t;
}

inline constexpr LineBetween line_between = line_between_build();

inline uint64_t rotate_left(uint64_t set, int n) { return (set << (n & 63)) | (set >> (-n & 63)); }

// The ray number (the step's place in king_steps) of each king step, indexed
// by step + 17.
struct StepRays {
    int ray[35];
};

constexpr StepRays step_rays_build() {
    StepRays t{};
    for (int i = 0; i < 8; i++) t.ray[king_steps[i] + 17] = i;
    return t;
}

inline constexpr StepRays step_rays = step_rays_build();

// Both sides' men as one 64-square set.
inline uint64_t board_occupied(const Board* board) { return board->occupied[WHITE] | board->occupied[BLACK]; }

// The squares strictly between a and b: see LineBetween.
inline uint64_t squares_between(Square a, Square b) {
    return rotate_left(line_between.set[b - a + 119], square_index[a]);
}

// The square of the first man of occupied that a slider on sq meets along
// step, one of the king steps; NO_SQUARE when the ray reaches the edge.
inline Square ray_first_man(Square sq, int step, uint64_t occupied) {
    int ray = step_rays.ray[step + 17];
    uint64_t men = ray_masks.mask[ray][square_index[sq]] & occupied;
    if (men == 0) return NO_SQUARE;
    // A ray of rising index meets its lowest man first, a falling one its highest.
    int index = step > 0 ? __builtin_ctzll(men) : 63 ^ __builtin_clzll(men);
    return square_from_index[index];
}

inline int delta_mask(int d) { return delta_mask_table[d + 119]; }
inline int delta_step(int d) { return delta_step_table[d + 119]; }
inline int delta_line_step(int d) { return delta_line_step_table[d + 119]; }
inline int step_mask(int s) { return step_mask_table[s + 17]; }
inline const int* king_approach(int kind, int d) { return king_approach_table[kind][d + 119]; }

// The knight steps (in knight_steps order, 0-terminated) that take a knight
// at d = king - from onto a square a knight jump away from the king.
extern int8_t knight_check_table[239][9];
inline const int8_t* knight_check_steps(int d) { return knight_check_table[d + 119]; }

// Row sets: bit b stands for row b + 4, seen from the owning side. Built at
// compile time.
struct RowsetTables {
    int row_bit[16];
    int rows_below[16];
    int rows_up_to[16];
    int rows_above[16];
    int rows_from[16];
    int row_next[16];
    int rows_next_two[16];
    int rows_next_three[16];
    int lowest[256];
    int highest[256];
    int count[256];
    int mirror[256];
};

constexpr RowsetTables rowset_tables_build() {
    RowsetTables t{};
    for (int r = 4; r <= 11; r++) {
        int m = 1 << (r - 4);
        t.rows_below[r] = m - 1;
        t.rows_up_to[r] = 2 * m - 1;
        t.rows_above[r] = (2 * m - 1) ^ 255;
        t.row_bit[r] = m;
        t.rows_from[r] = t.rows_above[r] | m;
    }
    // row_bit is 0 beyond row 11, so the sets stop at the last rank.
    for (int r = 4; r <= 11; r++) {
        t.row_next[r] = t.row_bit[r + 1];
        t.rows_next_two[r] = t.row_bit[r + 1] | t.row_bit[r + 2];
        t.rows_next_three[r] = t.row_bit[r + 1] | t.row_bit[r + 2] | t.row_bit[r + 3];
    }
    for (int j = 0; j < 256; j++) {
        int lowest = 11, highest = 4, count = 0, mirror = 0;
        for (int r = 11; r >= 4; r--) {
            if ((j & t.row_bit[r]) == 0) continue;
            if (r < lowest) lowest = r;
            if (r > highest) highest = r;
            count++;
            mirror |= t.row_bit[r ^ 15];
        }
        t.lowest[j] = lowest;
        t.highest[j] = highest;
        t.count[j] = count;
        t.mirror[j] = mirror;
    }
    return t;
}

inline constexpr RowsetTables rowset_tables = rowset_tables_build();
inline constexpr const int (&row_bit)[16] = rowset_tables.row_bit;
inline constexpr const int (&rows_below)[16] = rowset_tables.rows_below;
inline constexpr const int (&rows_up_to)[16] = rowset_tables.rows_up_to;
inline constexpr const int (&rows_above)[16] = rowset_tables.rows_above;
inline constexpr const int (&rows_from)[16] = rowset_tables.rows_from;
inline constexpr const int (&row_next)[16] = rowset_tables.row_next;
inline constexpr const int (&rows_next_two)[16] = rowset_tables.rows_next_two;
inline constexpr const int (&rows_next_three)[16] = rowset_tables.rows_next_three;
inline constexpr const int (&rowset_lowest)[256] = rowset_tables.lowest;
inline constexpr const int (&rowset_highest)[256] = rowset_tables.highest;
inline constexpr const int (&rowset_count)[256] = rowset_tables.count;
inline constexpr const int (&rowset_mirror)[256] = rowset_tables.mirror;

void attack_tables_init();  // needs the distance table

// The men giving check to the side to move. Play never gives more than a
// double check, but a position set up from a FEN text can have every enemy man
// checking; the arrays hold all of them and the terminator.
constexpr int ATTACK_SET_SIZE = 16;

struct AttackSet {
    int count;
    int checker_square[ATTACK_SET_SIZE];
    int checker_step[ATTACK_SET_SIZE];
};

// The attack queries are small and asked at every node: inline, so that the
// generators and legality tests pay no call for them.
inline bool square_is_attacked(const Board* board, int colour, Square target) {
    const int* squares = board->squares;
    Square behind = target - pawn_step[colour];
    Piece pawn = pawn_of_colour[colour];
    if (squares[behind + 1] == pawn || squares[behind - 1] == pawn) return true;

    // The mask index is formed at full width: the walk over the list then
    // needs no sign extension per man.
    ptrdiff_t base = 119 - static_cast<ptrdiff_t>(target);
    // The king, first in the list, attacks only its neighbours.
    const int* list = board->piece_list[colour];
    if (square_distance(list[0], target) == 1) return true;
    uint64_t occupied = board_occupied(board);
    for (list++; *list != NO_SQUARE; list++) {
        Square from = *list;
        if ((squares[from] & delta_mask_from_table[base + from]) == 0) continue;
        if ((squares_between(from, target) & occupied) == 0) return true;
    }
    return false;
}

inline bool square_is_pinned(const Board* board, Square sq, int colour) {
    const int* squares = board->squares;
    Square king = board_king(board, colour);
    int step = delta_line_step(king - sq);
    if (step == 0) return false;

    uint64_t occupied = board_occupied(board);
    if ((squares_between(sq, king) & occupied) != 0) return false;
    Piece piece = squares[ray_first_man(sq, -step, occupied)];
    return piece_is_colour(piece, colour ^ 1) && (piece & step_mask(step)) != 0;
}

// Whether no man stands between the two squares, on a line or a knight jump
// apart (true for a square and itself, false for squares on no line).
inline bool line_is_clear(const Board* board, Square from, Square to) {
    return (squares_between(from, to) & board_occupied(board)) == 0;
}

void board_find_checkers(const Board* board, AttackSet* attacks);
// The same checkers, found faster on the position that move (NO_MOVE: not
// known) has just reached from a legal position: only the man that moved and
// a slider behind the square it left can give check.
inline void board_find_checkers_after(const Board* board, Move move, AttackSet* attacks) {
    // Castling, en passant and promotions change more than one square of a
    // line: they take the full scan.
    if (move == NO_MOVE || move_is_special(move)) {
        board_find_checkers(board, attacks);
        return;
    }
    const int* squares = board->squares;
    int me = board->side_to_move;
    Square king = board_king(board, me);
    Square from = move_from(move);
    Square to = move_to(move);
    uint64_t occupied = board_occupied(board);
    int count = 0;

    // The king was not in check before the move, so a checker either is the
    // man that moved or stands behind the square it left, on a line to the king.
    // A king gives no check: its flag is left out of the mask. A pawn and a
    // knight have no squares between them and the king they reach.
    Piece piece = squares[to];
    int diff = king - to;
    if ((piece & delta_mask(diff) & ~FLAG_KING) && (squares_between(to, king) & occupied) == 0) {
        attacks->checker_square[count] = to;
        attacks->checker_step[count++] = piece_is_slider(piece) ? -delta_line_step(diff) : 0;
    }

    int line = delta_line_step(king - from);
    if (line != 0) {
        if ((squares_between(from, king) & occupied) == 0) {
            Square y = ray_first_man(from, -line, occupied);
            Piece behind = squares[y];  // NO_SQUARE is a border cell
            if (y != to && piece_is_colour(behind, me ^ 1) && (behind & step_mask(line))) {
                // Men of the list in list order, after a pawn, as the full scan finds them.
                if (count == 1 && !piece_is_pawn(piece) && board->list_slot[y] < board->list_slot[to]) {
                    attacks->checker_square[1] = attacks->checker_square[0];
                    attacks->checker_step[1] = attacks->checker_step[0];
                    attacks->checker_square[0] = y;
                    attacks->checker_step[0] = -line;
                } else {
                    attacks->checker_square[count] = y;
                    attacks->checker_step[count] = -line;
                }
                count++;
            }
        }
    }
    attacks->checker_square[count] = NO_SQUARE;
    attacks->checker_step[count] = 0;
    attacks->count = count;
}

inline bool board_in_check(const Board* board) {
    int me = board->side_to_move;
    return square_is_attacked(board, me ^ 1, board_king(board, me));
}
