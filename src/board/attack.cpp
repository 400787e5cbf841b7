// Geometry tables by square difference, the row-set tables, and the attack
// queries: attacked squares, pins, clear lines and the checkers of a king.

#include "board/attack.h"

#include <cstddef>

#include "board/tables.h"

// Fills the run-time tables that tell which displacements bring a piece next to a king or a knight
// to a checking square, and scans a position for the men giving check. attack_tables_init fills
// the tables once square_index, square_from_index and the distances exist; its two builders are
// independent of each other. board_find_checkers uses none of these tables: it works from the
// board and the compile-time masks.
int approach_kind[256];
int king_approach_table[4][239][4];
int8_t knight_check_table[239][9];

static bool on_board(Square sq) { return sq >= 0 && sq < 256 && square_index[sq] >= 0; }

// Many square pairs share one difference, so repeats are skipped. The first two distinct
// displacements found are kept, and the list stays 0-terminated.
static void approach_add(int kind, int diff, int displacement, int counts[4][239]) {
    int* list = king_approach_table[kind][diff + 119];
    int& count = counts[kind][diff + 119];
    for (int i = 0; i < count; i++)
        if (list[i] == displacement) return;
    if (count >= 2) return;
    list[count++] = displacement;
    list[count] = 0;
}

// For every (king, piece) pair: the displacements by which a piece of each
// kind reaches a square next to the king in one move, blockers ignored.
static void king_approach_init() {
    // The order must match the numbers in approach_kind, which index the same table.
    static const int* const KIND_STEPS[4] = {knight_steps, bishop_steps, rook_steps, queen_steps};
    static int counts[4][239];
    for (int kind = 0; kind < 4; kind++) {
        for (int d = 0; d < 239; d++) {
            counts[kind][d] = 0;
            for (int i = 0; i < 4; i++) king_approach_table[kind][d][i] = 0;
        }
    }
    for (int king_index = 0; king_index < 64; king_index++) {
        Square king = square_from_index[king_index];
        for (int piece_index_64 = 0; piece_index_64 < 64; piece_index_64++) {
            Square piece = square_from_index[piece_index_64];
            int diff = king - piece;
            for (int kind = 0; kind < 4; kind++) {
                for (const int* step = KIND_STEPS[kind]; *step != 0; step++) {
                    if (kind == 0) {
                        Square to = piece + *step;
                        if (on_board(to) && square_distance(to, king) == 1)
                            approach_add(kind, diff, *step, counts);
                        continue;
                    }
                    // Only the first square of a ray beside the king counts. With diff 48, a
                    // rook's step 16 leaves 32, then 16, so 32 is stored. The entry serves every
                    // pair with that difference, so for some pairs it may lead off the board.
                    for (Square to = piece + *step; on_board(to); to += *step) {
                        if (square_distance(to, king) == 1) {
                            approach_add(kind, diff, to - piece, counts);
                            break;
                        }
                    }
                }
            }
        }
    }
}

static void knight_check_init() {
    for (int d = -119; d <= 119; d++) {
        int count = 0;
        for (const int* step = knight_steps; *step != 0; step++) {
            int rest = d - *step;
            // rest is the way from the landing square to the king; the range test keeps the mask
            // lookup inside its table. For d = 32, step 14 leaves 18, another knight jump, so 14
            // is listed.
            if (rest >= -119 && rest <= 119 && (delta_mask(rest) & FLAG_KNIGHT))
                knight_check_table[d + 119][count++] = static_cast<int8_t>(*step);
        }
        knight_check_table[d + 119][count] = 0;
    }
}

void attack_tables_init() {
    knight_check_init();
    // Kings and pawns keep -1, which must not be used as a table index.
    for (int code = 0; code < 256; code++) approach_kind[code] = -1;
    approach_kind[WHITE_KNIGHT] = approach_kind[BLACK_KNIGHT] = 0;
    approach_kind[WHITE_BISHOP] = approach_kind[BLACK_BISHOP] = 1;
    approach_kind[WHITE_ROOK] = approach_kind[BLACK_ROOK] = 2;
    approach_kind[WHITE_QUEEN] = approach_kind[BLACK_QUEEN] = 3;
    king_approach_init();
}

// Pawns come first, then the other men in list order; board_find_checkers_after reproduces this
// order.
void board_find_checkers(const Board* board, AttackSet* attacks) {
    const int* squares = board->squares;
    int me = board->side_to_move;
    int opp = me ^ 1;
    Square king = board_king(board, me);
    int count = 0;

    Square behind = king - pawn_step[opp];
    Piece pawn = pawn_of_colour[opp];
    if (squares[behind + 1] == pawn) {
        attacks->checker_square[count] = behind + 1;
        attacks->checker_step[count++] = 0;
    }
    if (squares[behind - 1] == pawn) {
        attacks->checker_square[count] = behind - 1;
        attacks->checker_step[count++] = 0;
    }

    // The first entry of the list is the enemy king, which never gives check.
    ptrdiff_t base = 119 - static_cast<ptrdiff_t>(king);  // full width: no extension per man
    uint64_t occupied = board_occupied(board);
    for (const int* list = board->piece_list[opp] + 1; *list != NO_SQUARE; list++) {
        Square from = *list;
        Piece piece = squares[from];
        int diff = king - from;
        // A piece code carries its movement flags, so a zero result means it cannot reach the king
        // even on an empty board.
        if ((piece & delta_mask_from_table[base + from]) == 0) continue;
        if (piece_is_slider(piece)) {
            if ((squares_between(from, king) & occupied) != 0) continue;
            attacks->checker_square[count] = from;
            // The step points from the king towards the checker: diff 48 stores -16. Pawns and
            // knights store 0, having no line to block.
            attacks->checker_step[count++] = -delta_line_step(diff);
        } else {
            attacks->checker_square[count] = from;
            attacks->checker_step[count++] = 0;
        }
    }
    attacks->checker_square[count] = NO_SQUARE;
    attacks->checker_step[count] = 0;
    attacks->count = count;
}
