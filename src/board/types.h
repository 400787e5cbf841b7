// Basic encodings shared by the whole engine: squares on a 16x16 mailbox,
// colours, one-byte piece codes, piece indices, castling flags and 16-bit moves.
#pragma once

#include <cstdint>

using Square = int;
using Piece = int;
using Move = uint16_t;

// Colours.
constexpr int WHITE = 0;
constexpr int BLACK = 1;
constexpr int colour_bit(int c) { return c + 1; }

// Squares: row * 16 + column; rows and columns 4..11 are the playing area.
constexpr Square NO_SQUARE = 0;
constexpr int square_file(Square sq) { return sq & 15; }
constexpr int square_row(Square sq) { return sq >> 4; }
constexpr Square square_make(int row, int column) { return row * 16 + column; }

constexpr Square A1 = 0x44, B1 = 0x45, C1 = 0x46, D1 = 0x47, E1 = 0x48, F1 = 0x49, G1 = 0x4A, H1 = 0x4B;
constexpr Square A8 = 0xB4, B8 = 0xB5, C8 = 0xB6, D8 = 0xB7, E8 = 0xB8, F8 = 0xB9, G8 = 0xBA, H8 = 0xBB;

// Piece code bits.
constexpr int FLAG_WHITE = 1;
constexpr int FLAG_BLACK = 2;
constexpr int FLAG_WHITE_PAWN = 4;
constexpr int FLAG_BLACK_PAWN = 8;
constexpr int FLAG_KNIGHT = 16;
constexpr int FLAG_DIAGONAL = 32;
constexpr int FLAG_STRAIGHT = 64;
constexpr int FLAG_KING = 128;

// Piece codes.
constexpr Piece EMPTY = 0;
constexpr Piece BORDER = 16;
constexpr Piece WHITE_PAWN = 5;
constexpr Piece BLACK_PAWN = 10;
constexpr Piece WHITE_KNIGHT = 17;
constexpr Piece BLACK_KNIGHT = 18;
constexpr Piece WHITE_BISHOP = 33;
constexpr Piece BLACK_BISHOP = 34;
constexpr Piece WHITE_ROOK = 65;
constexpr Piece BLACK_ROOK = 66;
constexpr Piece WHITE_QUEEN = 97;
constexpr Piece BLACK_QUEEN = 98;
constexpr Piece WHITE_KING = 129;
constexpr Piece BLACK_KING = 130;

constexpr bool piece_is_colour(Piece p, int c) { return (p & colour_bit(c)) != 0; }
constexpr bool piece_is_pawn(Piece p) { return (p & 12) != 0; }
constexpr bool piece_is_slider(Piece p) { return (p & 96) != 0; }
constexpr bool piece_is_king(Piece p) { return (p & 128) != 0; }

// Piece indices 0..11: index & 1 is the colour, index >> 1 the kind.
constexpr int INDEX_WHITE_PAWN = 0, INDEX_BLACK_PAWN = 1;
constexpr int INDEX_WHITE_KNIGHT = 2, INDEX_BLACK_KNIGHT = 3;
constexpr int INDEX_WHITE_BISHOP = 4, INDEX_BLACK_BISHOP = 5;
constexpr int INDEX_WHITE_ROOK = 6, INDEX_BLACK_ROOK = 7;
constexpr int INDEX_WHITE_QUEEN = 8, INDEX_BLACK_QUEEN = 9;
constexpr int INDEX_WHITE_KING = 10, INDEX_BLACK_KING = 11;

// Piece kinds.
constexpr int KIND_PAWN = 0, KIND_KNIGHT = 1, KIND_BISHOP = 2, KIND_ROOK = 3, KIND_QUEEN = 4, KIND_KING = 5;

// Castling flags.
constexpr int CASTLE_WHITE_SHORT = 1;
constexpr int CASTLE_WHITE_LONG = 2;
constexpr int CASTLE_BLACK_SHORT = 4;
constexpr int CASTLE_BLACK_LONG = 8;

// Moves: bits 0-5 destination index, 6-11 origin index, 12-13 promotion kind
// (0 knight .. 3 queen), 14-15 special kind.
constexpr Move NO_MOVE = 0;
constexpr Move NULL_MOVE = 11;
constexpr int MOVE_SPECIAL_MASK = 0xC000;
constexpr int MOVE_CASTLE = 0x4000;
constexpr int MOVE_PROMOTION = 0x8000;
constexpr int MOVE_EN_PASSANT = 0xC000;
constexpr int MOVE_PROMOTE_KNIGHT = 0x8000;
constexpr int MOVE_PROMOTE_BISHOP = 0x9000;
constexpr int MOVE_PROMOTE_ROOK = 0xA000;
constexpr int MOVE_PROMOTE_QUEEN = 0xB000;

constexpr int move_special(Move m) { return m & MOVE_SPECIAL_MASK; }
constexpr bool move_is_special(Move m) { return (m & MOVE_SPECIAL_MASK) != 0; }
constexpr bool move_is_castle(Move m) { return (m & MOVE_SPECIAL_MASK) == MOVE_CASTLE; }
constexpr bool move_is_promotion(Move m) { return (m & MOVE_SPECIAL_MASK) == MOVE_PROMOTION; }
constexpr bool move_is_en_passant(Move m) { return (m & MOVE_SPECIAL_MASK) == MOVE_EN_PASSANT; }
constexpr int move_promotion_kind(Move m) { return (m >> 12) & 3; }  // 0 knight .. 3 queen
constexpr int move_from_index(Move m) { return (m >> 6) & 63; }
constexpr int move_to_index(Move m) { return m & 63; }

// Scores.
constexpr int SCORE_MATE = 30000;
constexpr int SCORE_MATE_BOUND = 29744;
// A Syzygy tablebase win scores SCORE_TB_WIN less the height it was found at
// (see search/tablebase.h): above SCORE_TB_WIN_BOUND, below the mate range.
constexpr int SCORE_TB_WIN = 29000;
constexpr int SCORE_TB_WIN_BOUND = SCORE_TB_WIN - 256;
constexpr int SCORE_NONE = -32767;
