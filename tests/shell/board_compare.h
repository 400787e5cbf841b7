// Board checks shared by the shell tests: a board is internally consistent,
// and two boards describe the same position.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/tables.h"

// Every man stands in its colour's list at its list_slot, and every list entry
// names a square holding a man of that colour.
inline void expect_board_consistent(const Board& board, const std::string& where) {
    SCOPED_TRACE(where);
    for (int colour = WHITE; colour <= BLACK; colour++) {
        ASSERT_LE(board.piece_list_size[colour], 16);
        ASSERT_LE(board.pawn_list_size[colour], 8);
        EXPECT_EQ(board.piece_list[colour][board.piece_list_size[colour]], NO_SQUARE);
        EXPECT_EQ(board.pawn_list[colour][board.pawn_list_size[colour]], NO_SQUARE);
        EXPECT_TRUE(piece_is_king(board.squares[board.piece_list[colour][0]]));
        for (int i = 0; i < board.piece_list_size[colour]; i++) {
            Square sq = board.piece_list[colour][i];
            EXPECT_TRUE(piece_is_colour(board.squares[sq], colour)) << "square " << sq;
            EXPECT_FALSE(piece_is_pawn(board.squares[sq])) << "square " << sq;
            EXPECT_EQ(board.list_slot[sq], i) << "square " << sq;
        }
        for (int i = 0; i < board.pawn_list_size[colour]; i++) {
            Square sq = board.pawn_list[colour][i];
            EXPECT_EQ(board.squares[sq], pawn_of_colour[colour]) << "square " << sq;
            EXPECT_EQ(board.list_slot[sq], i) << "square " << sq;
        }
    }
    int men = 0;
    for (int index = 0; index < 64; index++)
        if (board.squares[square_from_index[index]] != EMPTY) men++;
    EXPECT_EQ(board.total_count, men);
    EXPECT_GE(board.key_history_size, 0);
    EXPECT_LT(board.key_history_size, HISTORY_LIMIT);
}

inline std::vector<int> sorted_squares(const int* list, int size) {
    std::vector<int> squares(list, list + size);
    std::sort(squares.begin(), squares.end());
    return squares;
}

// The same men on the same squares with the same state, counts, sums and keys.
// List order and the key history are left to the caller: they depend on how
// the position was reached.
inline void expect_same_position(const Board& actual, const Board& expected, const std::string& where) {
    SCOPED_TRACE(where);
    for (int sq = 0; sq < 256; sq++) ASSERT_EQ(actual.squares[sq], expected.squares[sq]) << "square " << sq;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        EXPECT_EQ(sorted_squares(actual.piece_list[colour], actual.piece_list_size[colour]),
                  sorted_squares(expected.piece_list[colour], expected.piece_list_size[colour]));
        EXPECT_EQ(sorted_squares(actual.pawn_list[colour], actual.pawn_list_size[colour]),
                  sorted_squares(expected.pawn_list[colour], expected.pawn_list_size[colour]));
        for (int column = 4; column < 12; column++)
            EXPECT_EQ(actual.pawn_rows[colour][column], expected.pawn_rows[colour][column]);
    }
    for (int index = 0; index < 12; index++)
        EXPECT_EQ(actual.count_by_index[index], expected.count_by_index[index]);
    EXPECT_EQ(actual.total_count, expected.total_count);
    EXPECT_EQ(actual.side_to_move, expected.side_to_move);
    EXPECT_EQ(actual.castling, expected.castling);
    EXPECT_EQ(actual.en_passant, expected.en_passant);
    EXPECT_EQ(actual.halfmove_clock, expected.halfmove_clock);
    EXPECT_EQ(actual.pst_opening, expected.pst_opening);
    EXPECT_EQ(actual.pst_endgame, expected.pst_endgame);
    EXPECT_EQ(actual.position_key, expected.position_key);
    EXPECT_EQ(actual.pawn_key, expected.pawn_key);
    EXPECT_EQ(actual.material_key, expected.material_key);
}
