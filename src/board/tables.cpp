// Read-only lookup tables of the basic encodings, built once at start-up.

#include "board/tables.h"

#include "board/attack.h"
#include "board/keys.h"

const char piece_letters[13] = "PpNnBbRrQqKk";

const int* piece_steps[256];

int square_distance_table[239];

void piece_tables_init() {
    for (int code = 0; code < 256; code++) piece_steps[code] = nullptr;
    piece_steps[WHITE_KNIGHT] = piece_steps[BLACK_KNIGHT] = knight_steps;
    piece_steps[WHITE_BISHOP] = piece_steps[BLACK_BISHOP] = bishop_steps;
    piece_steps[WHITE_ROOK] = piece_steps[BLACK_ROOK] = rook_steps;
    piece_steps[WHITE_QUEEN] = piece_steps[BLACK_QUEEN] = queen_steps;
    piece_steps[WHITE_KING] = piece_steps[BLACK_KING] = king_steps;
}

void square_distance_init() {
    // Entry r * 16 + c is the distance for row difference r - 7 and column
    // difference c - 7; column 15 (difference +8) never occurs on the board.
    for (int r = 0; r < 15; r++) {
        for (int c = 0; c < 16; c++) {
            int entry = r * 16 + c;
            if (entry >= 239) break;
            int dr = r - 7 < 0 ? 7 - r : r - 7;
            int dc = c - 7 < 0 ? 7 - c : c - 7;
            square_distance_table[entry] = c == 15 ? -1 : (dr > dc ? dr : dc);
        }
    }
}

void tables_init() {
    piece_tables_init();
    square_distance_init();
    attack_tables_init();
    castling_keys_init();
}
