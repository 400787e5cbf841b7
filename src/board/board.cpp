// The game board, emptying a board, deriving lists, counts, sums and keys from
// its squares, and keeping the key history within its capacity.

#include "board/board.h"

#include <cstring>
#include <initializer_list>

#include "base/io.h"
#include "board/attack.h"
#include "board/keys.h"
#include "board/tables.h"
// The one include upwards from the board: the board keeps the piece-square
// sums of the evaluation up to date as moves are made, from its tables.
#include "base/io.h"
#include "eval/pst.h"

Board position_board;
bool board_chess960 = false;

const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void board_reset(Board* board) {
    for (int sq = 0; sq < 256; sq++) board->squares[sq] = BORDER;
    for (int index = 0; index < 64; index++) board->squares[square_from_index[index]] = EMPTY;
    board->side_to_move = -1;
    board->castling = 0;
    board->en_passant = NO_SQUARE;
    board->halfmove_clock = 0;
    board->occupied[WHITE] = board->occupied[BLACK] = 0;
    board->pawn_set[WHITE] = board->pawn_set[BLACK] = 0;
    memset(board->castle_rule, 0, sizeof board->castle_rule);
    for (CastleRule& rule : board->castle_rule) rule.king_from = rule.rook_from = rule.uncovered = NO_SQUARE;
    for (int& mask : board->castle_mask) mask = 15;
}

// Every square from a to b, both included, on one rank, as a 64-square set.
static uint64_t rank_span(Square a, Square b) {
    if (a > b) {
        Square t = a;
        a = b;
        b = t;
    }
    uint64_t set = 0;
    for (Square sq = a; sq <= b; sq++) set |= uint64_t(1) << square_index[sq];
    return set;
}

void board_add_castling(Board* board, int right, Square king, Square rook) {
    int colour = right >> 1;
    bool short_side = (right & 1) == 0;
    Square base = colour == WHITE ? A1 : A8;
    CastleRule& rule = board->castle_rule[right];
    rule.king_from = king;
    rule.rook_from = rook;
    rule.king_to = base + (short_side ? 6 : 2);
    rule.rook_to = base + (short_side ? 5 : 3);
    uint64_t men = square_bit(king) | square_bit(rook);
    rule.empty = (rank_span(king, rule.king_to) | rank_span(rook, rule.rook_to)) & ~men;
    rule.passed = king == rule.king_to
                      ? 0
                      : rank_span(king, rule.king_to) & ~square_bit(king) & ~square_bit(rule.king_to);
    // Once the rook has left, a slider beyond it reaches the king's destination
    // along the rank; only a rook outside the destination that is not in the
    // corner has a square beyond it.
    int step = short_side ? 1 : -1;
    bool outside = short_side ? rook > rule.king_to : rook < rule.king_to;
    rule.uncovered = outside && board->squares[rook + step] != BORDER ? rook + step : NO_SQUARE;
    board->castle_mask[square_index[king]] &= ~(3 << (2 * colour));
    board->castle_mask[square_index[rook]] &= ~(1 << right);
    board->castling |= 1 << right;
}

// Stable insertion sort by descending kind, so the king comes first and men of
// one kind keep the order in which they were found.
static void sort_piece_list(Board* board, int colour) {
    int* list = board->piece_list[colour];
    int size = board->piece_list_size[colour];
    for (int i = 1; i < size; i++) {
        int sq = list[i];
        int kind = piece_kind[board->squares[sq]];
        int j = i;
        while (j > 0 && piece_kind[board->squares[list[j - 1]]] < kind) {
            list[j] = list[j - 1];
            j--;
        }
        list[j] = sq;
    }
    for (int i = 0; i < size; i++) board->list_slot[list[i]] = i;
}

// False when the colour's men cannot stand on a board: no single king, too
// many men, a pawn on an end row.
static bool init_colour_lists(Board* board, int colour) {
    int* pieces = board->piece_list[colour];
    int* pawns = board->pawn_list[colour];
    // The slots past the terminator are kept at NO_SQUARE so that two boards
    // holding the same position are equal byte for byte.
    for (int i = 0; i < 32; i++) pieces[i] = NO_SQUARE;
    for (int i = 0; i < 16; i++) pawns[i] = NO_SQUARE;

    int size = 0;
    for (int index = 0; index < 64; index++) {
        Square sq = square_from_index[index];
        Piece piece = board->squares[sq];
        if (piece != EMPTY && piece_index[piece] < 0) return false;
        if (piece == EMPTY || !piece_is_colour(piece, colour) || piece_is_pawn(piece)) continue;
        if (size >= 16) return false;
        board->list_slot[sq] = size;
        pieces[size++] = sq;
        board->total_count++;
        board->count_by_index[piece_index[piece]]++;
    }
    if (board->count_by_index[INDEX_WHITE_KING + colour] != 1) return false;
    pieces[size] = NO_SQUARE;
    board->piece_list_size[colour] = size;
    sort_piece_list(board, colour);

    for (int column = 0; column < 16; column++) board->pawn_rows[colour][column] = 0;
    size = 0;
    for (int index = 0; index < 64; index++) {
        Square sq = square_from_index[index];
        Piece piece = board->squares[sq];
        if (piece != pawn_of_colour[colour]) continue;
        if (size >= 8 || square_on_end_row[sq]) return false;
        board->list_slot[sq] = size;
        pawns[size++] = sq;
        board->total_count++;
        board->count_by_index[piece_index[piece]]++;
        board->pawn_rows[colour][square_file(sq)] |= row_bit[square_row(sq) ^ row_flip[colour]];
    }
    pawns[size] = NO_SQUARE;
    board->pawn_list_size[colour] = size;
    if (board->piece_list_size[colour] + size > 16) return false;
    return true;
}

bool board_init_list(Board* board) {
    for (int sq = 0; sq < 256; sq++) board->list_slot[sq] = -1;
    board->total_count = 0;
    for (int index = 0; index < 12; index++) board->count_by_index[index] = 0;

    if (!init_colour_lists(board, WHITE) || !init_colour_lists(board, BLACK)) return false;

    for (int colour = WHITE; colour <= BLACK; colour++) {
        uint64_t pieces = 0, pawns = 0;
        for (const int* list = board->piece_list[colour]; *list != NO_SQUARE; list++)
            pieces |= square_bit(*list);
        for (const int* list = board->pawn_list[colour]; *list != NO_SQUARE; list++)
            pawns |= square_bit(*list);
        board->occupied[colour] = pieces | pawns;
        board->pawn_set[colour] = pawns;
    }

    board->recapture_square = NO_SQUARE;

    int opening = 0;
    int endgame = 0;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        for (const int* list : {board->piece_list[colour], board->pawn_list[colour]}) {
            for (; *list != NO_SQUARE; list++) {
                const int16_t* entry = pst_table[piece_index[board->squares[*list]]][square_index[*list]];
                opening += entry[0];
                endgame += entry[1];
            }
        }
    }
    board->pst_opening = opening;
    board->pst_endgame = endgame;

    // The plies before the set-up position count for the fifty-move rule but
    // match no real key. The repetition test never reads further back than
    // HISTORY_USEFUL entries, so a longer clock needs no more of them.
    int history = board->halfmove_clock < HISTORY_USEFUL ? board->halfmove_clock : HISTORY_USEFUL;
    for (int i = 0; i < history; i++) board->key_history[i] = 0;
    board->key_history_size = history;

    board->position_key = key_of_position(board);
    board->pawn_key = key_of_pawns(board);
    board->material_key = key_of_material(board);

    if (!board_other_king_safe(board)) return false;
    // Impossible but playable: one warning, in the protocol's own words.
    if (board->count_by_index[INDEX_WHITE_BISHOP] >= 10) send("info string illegal position!");
    return true;
}

bool board_other_king_safe(const Board* board) {
    int me = board->side_to_move;
    return !square_is_attacked(board, me, board_king(board, me ^ 1));
}

void board_trim_history(Board* board) {
    int keep = board->key_history_size;
    if (board->halfmove_clock < keep) keep = board->halfmove_clock;
    if (HISTORY_USEFUL < keep) keep = HISTORY_USEFUL;
    if (keep < 0) keep = 0;
    memmove(board->key_history, board->key_history + (board->key_history_size - keep),
            keep * sizeof(uint64_t));
    board->key_history_size = keep;
}
