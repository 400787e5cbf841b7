// Helpers shared by the board tests: independent from-scratch checks of a
// board record, the perft cases, and short names for the support library's
// square and move text helpers.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/board.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "eval/pst.h"
#include "support/board_text.h"
#include "support/tree_walk.h"

namespace board_test {

// Short names for the board tests' case tables; the helpers themselves live
// in the support library.
inline Square sq(const char* text) { return square_of(text); }
inline bool play(Board* board, const std::string& text) { return play_text(board, text); }

// Whether the side that has the move after m is in check, found by playing m.
inline bool gives_check_by_play(Board* board, Move m) {
    int me = board->side_to_move;
    UndoRecord undo;
    board_make_move(board, &undo, m);
    bool check = square_is_attacked(board, me, board_king(board, me ^ 1));
    board_unmake_move(board, &undo, m);
    return check;
}

// All pseudo-legal moves: the full generator when not in check, the evasion
// generator without its legality filter otherwise.
inline void pseudo_legal_moves(const Board* board, MoveList* list) {
    AttackSet attacks;
    board_find_checkers(board, &attacks);
    if (attacks.count > 0) {
        movegen_evasions(board, list, &attacks, false, false);
    } else {
        movegen_all(board, list);
    }
}

// Checks the record against its squares alone, without using the lists to
// derive anything. Returns the first disagreement, or an empty text.
inline std::string board_fault(const Board& b) {
    uint64_t position_key = 0, pawn_key = 0, material_key = 0;
    int counts[12] = {};
    int total = 0, opening = 0, endgame = 0;
    int pawn_rows[2][16] = {};
    uint64_t occupied[2] = {}, pawn_set[2] = {};
    for (int index = 0; index < 64; index++) {
        Square s = square_from_index[index];
        Piece p = b.squares[s];
        if (p == EMPTY) {
            if (b.list_slot[s] != -1) return "list_slot set on empty " + square_text(s);
            continue;
        }
        int pi = piece_index[p];
        if (pi < 0) return "bad code on " + square_text(s);
        int colour = pi & 1;
        occupied[colour] |= uint64_t(1) << index;
        uint64_t key = RandomKeys[64 * (pi ^ 1) + index];
        position_key ^= key;
        if (piece_is_pawn(p)) {
            pawn_set[colour] |= uint64_t(1) << index;
            pawn_key ^= key;
            pawn_rows[colour][square_file(s)] |= 1 << ((square_row(s) ^ row_flip[colour]) - 4);
        }
        material_key ^= RandomKeys[16 * pi + counts[pi]];
        counts[pi]++;
        total++;
        opening += pst_table[pi][index][0];
        endgame += pst_table[pi][index][1];
        const int* list = piece_is_pawn(p) ? b.pawn_list[colour] : b.piece_list[colour];
        int slot = b.list_slot[s];
        if (slot < 0 || slot >= 16 || list[slot] != s)
            return "man on " + square_text(s) + " not at its list_slot";
    }
    for (int sq = 0; sq < 256; sq++) {
        if (square_index[sq] >= 0) continue;
        if (b.squares[sq] != BORDER) return "border cell overwritten";
        if (b.list_slot[sq] != -1) return "list_slot set on a border cell";
    }
    for (int i = 0; i < 4; i++)
        if (b.castling & (1 << i)) position_key ^= RandomKeys[768 + i];
    if (b.en_passant != NO_SQUARE) position_key ^= RandomKeys[772 + square_file(b.en_passant) - 4];
    if (b.side_to_move == WHITE) position_key ^= RandomKeys[780];

    for (int colour = WHITE; colour <= BLACK; colour++) {
        int pieces = b.piece_list_size[colour], pawns = b.pawn_list_size[colour];
        if (pieces < 1 || pieces > 16 || pawns < 0 || pawns > 8) return "list size out of range";
        if (b.piece_list[colour][pieces] != NO_SQUARE) return "piece list not terminated";
        if (b.pawn_list[colour][pawns] != NO_SQUARE) return "pawn list not terminated";
        int expected_pieces = 0, expected_pawns = counts[colour];
        for (int kind = 1; kind < 6; kind++) expected_pieces += counts[2 * kind + colour];
        if (pieces != expected_pieces || pawns != expected_pawns) return "list sizes disagree with squares";
        if (!piece_is_king(b.squares[b.piece_list[colour][0]]))
            return "piece list does not start with the king";
        for (int i = 1; i < pieces; i++) {
            if (piece_kind[b.squares[b.piece_list[colour][i]]] >
                piece_kind[b.squares[b.piece_list[colour][i - 1]]])
                return "piece list not in descending kind";
        }
        for (int column = 0; column < 16; column++)
            if (b.pawn_rows[colour][column] != pawn_rows[colour][column]) return "pawn_rows disagree";
        if (b.occupied[colour] != occupied[colour]) return "occupied sets disagree with squares";
        if (b.pawn_set[colour] != pawn_set[colour]) return "pawn sets disagree with squares";
    }
    for (int i = 0; i < 12; i++)
        if (b.count_by_index[i] != counts[i]) return "count_by_index disagrees";
    if (b.total_count != total) return "total_count disagrees";
    if (b.pst_opening != opening || b.pst_endgame != endgame) return "piece-square sums disagree";
    if (b.position_key != position_key) return "position_key disagrees";
    if (b.pawn_key != pawn_key) return "pawn_key disagrees";
    if (b.material_key != material_key) return "material_key disagrees";
    if (b.en_passant != NO_SQUARE) {
        // Only kept when the side to move has a pawn beside the pawn that advanced.
        Square advanced = b.en_passant ^ 16;
        Piece mine = pawn_of_colour[b.side_to_move];
        if (b.squares[b.en_passant] != EMPTY || b.squares[advanced] != pawn_of_colour[b.side_to_move ^ 1] ||
            (b.squares[advanced - 1] != mine && b.squares[advanced + 1] != mine))
            return "en-passant square without a capture";
    }
    return "";
}

// Number of bytes of the record before the key history.
constexpr size_t BOARD_STATE_BYTES = offsetof(Board, key_history);

// The perft positions, one row each: the reference leaf count of the tree at
// depth, and the depths of the slower walks that check every node (the
// make/take-back walk and the stage-generator walk), chosen per position so
// that each walk stays quick.
struct PerftCase {
    const char* name;
    const char* fen;
    int depth;
    uint64_t nodes;
    int make_walk_depth;
    int stage_walk_depth;
};

inline const std::vector<PerftCase>& perft_cases() {
    static const std::vector<PerftCase> cases = {
        {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609, 4, 3},
        {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603, 3,
         3},
        {"rook_endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624, 4, 4},
        {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333, 3, 3},
        {"checks", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487, 3, 3},
        {"middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/3P1N1P/PPP1NPP1/R4RK1 w - - 0 10", 4, 3386147,
         3, 3},
    };
    return cases;
}

}  // namespace board_test
