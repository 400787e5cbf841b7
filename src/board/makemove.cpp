// Making and taking back moves and the null move. Every change is local: the
// squares and list entries involved and a few scalars; keys and piece-square
// sums change by table entries and are restored, not recomputed, on take-back.

#include "board/makemove.h"

#include "board/keys.h"

using namespace makemove_detail;

namespace {

// The accumulator note of a special move: the men that left and arrived.
void note_special(const Board* board, int removed_count, const int* removed, int added_count,
                  const int* added) {
    NnueEntry* entry = nnue_push();
    if (entry == nullptr) return;
    entry->key = board->position_key;
    entry->removed_count = static_cast<uint8_t>(removed_count);
    entry->added_count = static_cast<uint8_t>(added_count);
    for (int i = 0; i < removed_count; i++) entry->removed[i] = static_cast<uint16_t>(removed[i]);
    for (int i = 0; i < added_count; i++) entry->added[i] = static_cast<uint16_t>(added[i]);
}

int man_of(Piece piece, Square sq) { return nnue_man(piece_index[piece], square_index[sq]); }

}  // namespace

// Castling moves the king and its rook at once; in Chess960 either may stay
// where it is, or land on the other's square, so both leave their squares
// before either arrives. The list slots go with the men.
template <bool UPDATE>
static void castle_men(Board* board, int colour, Square king_from, Square king_to, Square rook_from,
                       Square rook_to) {
    int* squares = board->squares;
    Piece king = squares[king_from];
    Piece rook = squares[rook_from];
    int king_slot = board->list_slot[king_from];
    int rook_slot = board->list_slot[rook_from];
    squares[king_from] = squares[rook_from] = EMPTY;
    board->list_slot[king_from] = board->list_slot[rook_from] = -1;
    squares[king_to] = king;
    squares[rook_to] = rook;
    board->list_slot[king_to] = king_slot;
    board->list_slot[rook_to] = rook_slot;
    board->piece_list[colour][king_slot] = king_to;
    board->piece_list[colour][rook_slot] = rook_to;
    board->occupied[colour] ^= square_bit(king_from) ^ square_bit(rook_from);
    board->occupied[colour] ^= square_bit(king_to) ^ square_bit(rook_to);

    if (UPDATE) {
        for (int i = 0; i < 2; i++) {
            int index = piece_index[i == 0 ? king : rook];
            Square from = i == 0 ? king_from : rook_from;
            Square to = i == 0 ? king_to : rook_to;
            const int16_t* pst_from = pst_table[index][square_index[from]];
            const int16_t* pst_to = pst_table[index][square_index[to]];
            board->pst_opening += pst_to[0] - pst_from[0];
            board->pst_endgame += pst_to[1] - pst_from[1];
            board->position_key ^= key_of_piece(index, from) ^ key_of_piece(index, to);
        }
    }
}

// Castling, en passant and promotions change more than the two squares of a
// plain move; they are rare, and take the general man operations.
void board_make_special(Board* board, UndoRecord* undo, Move move) {
    Square from = move_from(move);
    Square to = move_to(move);
    Piece piece = board->squares[from];
    int mover = board->side_to_move;
    int* squares = board->squares;

    undo->captured = false;
    save_state(board, undo);

    board->key_history[board->key_history_size++] = board->position_key;

    board->position_key ^= RandomKeys[780];
    board->side_to_move = mover ^ 1;

    int castling =
        board->castling & board->castle_mask[square_index[from]] & board->castle_mask[square_index[to]];
    board->position_key ^= castling_key_table[board->castling ^ castling];
    board->castling = castling;

    if (board->en_passant != NO_SQUARE) {
        board->position_key ^= key_of_en_passant(board->en_passant);
        board->en_passant = NO_SQUARE;
    }

    int special = move_special(move);
    if (special == MOVE_CASTLE) {
        // The king's destination may hold the castling rook: nothing is captured.
        const CastleRule& rule = board->castle_rule[castle_right_of(move_to_index(move))];
        const Piece rook = squares[rule.rook_from];
        const int removed[2] = {man_of(piece, from), man_of(rook, rule.rook_from)};
        const int added[2] = {man_of(piece, to), man_of(rook, rule.rook_to)};
        castle_men<true>(board, mover, from, to, rule.rook_from, rule.rook_to);
        board->halfmove_clock++;
        board->recapture_square = NO_SQUARE;
        note_special(board, 2, removed, 2, added);
        return;
    }

    // A double step leaves an en-passant square only when an enemy pawn can take.
    bool pawn = piece_is_pawn(piece);
    if (pawn && (to - from == 32 || to - from == -32)) {
        Piece enemy_pawn = pawn_of_colour[mover ^ 1];
        if (squares[to - 1] == enemy_pawn || squares[to + 1] == enemy_pawn) {
            board->en_passant = (from + to) / 2;
            board->position_key ^= key_of_en_passant(to);
        }
    }

    board->halfmove_clock = pawn ? 0 : board->halfmove_clock + 1;
    board->recapture_square = NO_SQUARE;

    Square capture_square = special == MOVE_EN_PASSANT ? to ^ 16 : to;
    Piece captured = squares[capture_square];
    int removed[2] = {man_of(piece, from), 0};
    int removed_count = 1;
    if (captured != EMPTY) removed[removed_count++] = man_of(captured, capture_square);
    if (captured != EMPTY) {
        undo->captured = true;
        undo->capture_square = capture_square;
        undo->capture_piece = captured;
        undo->capture_slot = board->list_slot[capture_square];
        remove_man<true>(board, captured, capture_square);
        board->halfmove_clock = 0;
        board->recapture_square = to;
    }

    if (special == MOVE_PROMOTION) {
        undo->pawn_slot = board->list_slot[from];
        remove_man<true>(board, piece, from);
        // After every man of its own or a higher kind, before the lower kinds.
        Piece promoted = move_promote(move);
        const int* list = board->piece_list[mover];
        int slot = board->piece_list_size[mover];
        while (slot > 0 && promoted > squares[list[slot - 1]]) slot--;
        add_man<true>(board, promoted, to, slot);
        board->recapture_square = to;
        const int added[1] = {man_of(promoted, to)};
        note_special(board, removed_count, removed, 1, added);
    } else {
        relocate_man<true>(board, from, to, piece);
        const int added[1] = {man_of(piece, to)};
        note_special(board, removed_count, removed, 1, added);
    }
}

void board_unmake_special(Board* board, const UndoRecord* undo, Move move) {
    Square from = move_from(move);
    Square to = move_to(move);
    Piece piece = board->squares[to];
    int special = move_special(move);

    if (special == MOVE_CASTLE) {
        const CastleRule& rule = board->castle_rule[castle_right_of(move_to_index(move))];
        castle_men<false>(board, undo->side_to_move, to, from, rule.rook_to, rule.rook_from);
    } else if (special == MOVE_PROMOTION) {
        remove_man<false>(board, piece, to);
        add_man<false>(board, pawn_of_colour[undo->side_to_move], from, undo->pawn_slot);
    } else {
        relocate_man<false>(board, to, from, piece);
    }
    if (undo->captured) add_man<false>(board, undo->capture_piece, undo->capture_square, undo->capture_slot);

    restore_state(board, undo);
}

void board_make_null(Board* board, NullUndo* undo) {
    undo->side_to_move = board->side_to_move;
    undo->halfmove_clock = board->halfmove_clock;
    undo->recapture_square = board->recapture_square;
    undo->position_key = board->position_key;
    undo->en_passant = board->en_passant;

    board->key_history[board->key_history_size++] = board->position_key;
    board->position_key ^= RandomKeys[780];
    board->side_to_move ^= 1;

    if (board->en_passant != NO_SQUARE) {
        board->position_key ^= key_of_en_passant(board->en_passant);
        board->en_passant = NO_SQUARE;
    }

    // A reset clock keeps the repetition test from looking back across a null move.
    board->halfmove_clock = 0;
    board->recapture_square = NO_SQUARE;
    note_special(board, 0, nullptr, 0, nullptr);
}

void board_unmake_null(Board* board, const NullUndo* undo) {
    nnue_pop();
    board->key_history_size--;
    board->side_to_move = undo->side_to_move;
    board->halfmove_clock = undo->halfmove_clock;
    board->recapture_square = undo->recapture_square;
    board->position_key = undo->position_key;
    board->en_passant = undo->en_passant;
}
