// The board record: squares, piece and pawn lists, counts, pawn rows, state
// fields, incremental piece-square sums, the three keys and the key history.
// A Board holds only fixed-size arrays, so copying it is one block copy.
#pragma once

#include <cstdint>

#include "board/types.h"

// Capacity of the key history. Positions set up from outside keep their
// history below HISTORY_LIMIT so that a search always has HISTORY_RESERVE
// free entries for the moves it plays (its height is bounded by 255).
constexpr int HISTORY_SIZE = 4096;
constexpr int HISTORY_RESERVE = 512;
constexpr int HISTORY_LIMIT = HISTORY_SIZE - HISTORY_RESERVE;

// The repetition test never looks further back than the half-move clock, and
// it is only asked while the clock is below 100: older keys are never read.
constexpr int HISTORY_USEFUL = 100;

// One castling right as the position it was read from fixed it (the same for a
// whole game): the king's and the rook's squares before and after, the squares
// that must be empty, the squares the king passes over strictly between its
// two squares, and the square on the back rank beyond the rook whose enemy
// rook or queen would reach the king's destination once the rook has left
// (a rook on b1 with the king going to c1; NO_SQUARE for every other start).
struct CastleRule {
    int king_from;  // NO_SQUARE when the position granted no such right
    int king_to;
    int rook_from;
    int rook_to;
    int uncovered;
    int unused;
    uint64_t empty;   // 64-square set
    uint64_t passed;  // 64-square set
};
static_assert(sizeof(CastleRule) == 6 * 4 + 2 * 8, "CastleRule layout");

// The right's number (0..3, the bit of its castling flag) of a castling move
// by the king's destination.
inline int castle_right_of(int king_to_index) {
    return (king_to_index == 6 ? 0 : king_to_index == 2 ? 1 : king_to_index == 62 ? 2 : 3);
}

// Whether FENs, castling and move text follow Chess960 (the "UCI_Chess960"
// option; perft's --chess960 switch).
extern bool board_chess960;

struct Board {
    int squares[256];
    int list_slot[256];
    int piece_list[2][32];
    int piece_list_size[2];
    int pawn_list[2][16];
    int pawn_list_size[2];
    int total_count;
    int count_by_index[12];
    int pawn_rows[2][16];
    int side_to_move;
    int castling;
    int en_passant;
    int halfmove_clock;
    int key_history_size;
    int recapture_square;
    int pst_opening;
    int pst_endgame;
    uint64_t position_key;
    uint64_t pawn_key;
    uint64_t material_key;
    // The squares of each side's men as 64-square sets (bit i for square
    // index i), kept beside the squares so that a slider finds the first man
    // on a ray with one mask and one bit scan instead of a walk.
    uint64_t occupied[2];
    uint64_t pawn_set[2];  // the pawns among them, kept with the pawn rows
    // Castling as the set-up position defined it: the rules by right, and by
    // 64-square index the rights that a move from or to that square keeps.
    CastleRule castle_rule[4];
    int castle_mask[64];
    uint64_t key_history[HISTORY_SIZE];
};

// 665 ints, 4 bytes of alignment before the keys, 3 keys, 4 sets, 4 castling
// rules, 64 castling masks, 4096 keys.
static_assert(sizeof(Board) == 665 * 4 + 4 + (3 + 4) * 8 + 4 * sizeof(CastleRule) + 64 * 4 + HISTORY_SIZE * 8,
              "Board layout");

extern Board position_board;

extern const char START_FEN[];  // "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"

void board_reset(Board* board);
// Sets the board from a FEN text. False on a malformed text or an impossible
// position, with the message ("board_from_fen(): bad FEN (pos=N)" or
// "board_init_list(): illegal position", no newline) in message; the board
// is then not usable, so callers read into a scratch board.
bool board_read_fen(Board* board, const char* fen, char* message, int size);
// The same for texts that must be good (start-up, tools): a bad one ends the
// program with status 1 and the message on standard error.
void board_from_fen(Board* board, const char* fen);
// Derives lists, counts, sums and keys from the squares; false when the
// position is impossible (the king count, too many men, pawns on an end row,
// the side not to move in check).
[[nodiscard]] bool board_init_list(Board* board);
// Grants castling right (0..3) with the king and the rook on these squares.
void board_add_castling(Board* board, int right, Square king, Square rook);
bool board_other_king_safe(const Board* board);

// Drops the keys that the repetition test can no longer reach, so that a game
// of any length keeps its history below HISTORY_LIMIT.
void board_trim_history(Board* board);

inline int board_king(const Board* board, int colour) { return board->piece_list[colour][0]; }
