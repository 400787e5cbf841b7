// Passed pawns: a modest opening bonus and an endgame bonus that grows with the
// rank and with the distance of the enemy king, raised when the next step is
// safe and above all when the pawn cannot be caught in a pawn ending.

#include "eval/passer.h"

#include "board/attack.h"
#include "board/see.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/pawn.h"

namespace {

constexpr int BASE_ORDINARY = 120;
constexpr int BASE_FREE = 180;
constexpr int BASE_UNSTOPPABLE = 920;

// Whether a man of `us` stands on the passer's file between it and promotion.
bool own_man_ahead(const Board* board, int us, Square sq, Square promo) {
    int step = pawn_step[us];
    for (Square s = sq + step;; s += step) {
        if (board->squares[s] & colour_bit(us)) return true;
        if (s == promo) return false;
    }
}

// Only in a pawn ending: whether the pawn outruns the enemy king or is escorted
// home by its own king.
bool unstoppable(const Board* board, int us, Square sq, Square promo) {
    Square own_king = board_king(board, us);
    if (!own_man_ahead(board, us, sq, promo)) {
        // The rule of the square; a pawn on its second rank starts with a double step.
        Square start = relative_rank(sq, us) == 2 ? sq + pawn_step[us] : sq;
        int n = square_distance(start, promo) + (board->side_to_move != us ? 1 : 0);
        if (square_distance(board_king(board, us ^ 1), promo) > n) return true;
    }
    // A king on the rook file in front of its pawn only blocks it.
    bool rook_file = square_file(sq) == 4 || square_file(sq) == 11;
    return square_distance(own_king, promo) <= 1 && square_distance(own_king, sq) <= 1 &&
           !(rook_file && square_file(own_king) == square_file(sq));
}

// Whether the passer's step to the empty square in front of it holds its own
// under the exchange rules (see_move >= 0). A step that no enemy man can answer,
// neither directly nor from behind the pawn along its file, wins or loses
// nothing; only the others need the exchange, and of that only its sign.
bool step_is_safe(const Board* board, int us, Square sq, Square front) {
    int them = us ^ 1;
    if (!square_is_attacked(board, them, front)) {
        // The first man behind the pawn on its file, if any (NO_SQUARE, whose
        // cell holds no man of either colour, when the file behind is empty).
        int step = pawn_step[us];
        Piece behind = board->squares[ray_first_man(sq, -step, board_occupied(board))];
        if ((behind & step_mask(step)) == 0 || !piece_is_colour(behind, them)) return true;
    }
    return see_move_sign(board, move_make(sq, front));
}

// The passers of one colour, specialised by colour so that its steps and rows
// are constants.
template <int Us>
inline void side_passers(const Board* board, int files, int* opening, int* endgame) {
    constexpr int us = Us;
    bool pawn_ending = board->piece_list_size[us ^ 1] == 1;
    // One passed file at a time, lowest bit first (bit 0 is the a-file, column 4).
    for (; files != 0; files &= files - 1) {
        int column = 4 + __builtin_ctz(static_cast<unsigned>(files));
        int row = rowset_highest[board->pawn_rows[us][column]];
        int rank = row - 3;
        Square sq = square_make(row ^ row_flip[us], column);
        Square front = sq + pawn_step[us];
        Square promo = promotion_row[us] | column;

        *opening += 10 + (60 * rank_bonus[rank] + 128) / 256;
        *endgame += 20;

        // The endgame bonus below is a share of rank_bonus: none on the ranks
        // where that is 0, whatever the pawn's chances.
        if (rank_bonus[rank] == 0) continue;
        int base = BASE_ORDINARY;
        if (pawn_ending && unstoppable(board, us, sq, promo)) {
            base = BASE_UNSTOPPABLE;
        } else if (board->squares[front] == EMPTY && step_is_safe(board, us, sq, front)) {
            base = BASE_FREE;
        }
        int x = base + 5 * (4 * square_distance(board_king(board, us ^ 1), front) -
                            square_distance(board_king(board, us), front));
        if (x > 0) *endgame += (rank_bonus[rank] * x + 128) / 256;
    }
}

}  // namespace

void eval_passers(const Board* board, const PawnEntry* pawns, int& opening, int& endgame) {
    int op[2] = {0, 0}, eg[2] = {0, 0};
    if (pawns->passed_files[WHITE] != 0)
        side_passers<WHITE>(board, pawns->passed_files[WHITE], &op[WHITE], &eg[WHITE]);
    if (pawns->passed_files[BLACK] != 0)
        side_passers<BLACK>(board, pawns->passed_files[BLACK], &op[BLACK], &eg[BLACK]);
    opening += (op[WHITE] - op[BLACK]) * passer_weight / 256;
    endgame += (eg[WHITE] - eg[BLACK]) * passer_weight / 256;
}

bool pawn_move_makes_passer(const Board* board, Move move) {
    int us = board->side_to_move;
    int enemy_pawn = pawn_of_colour[us ^ 1];
    int step = pawn_step[us];
    for (Square s = move_to(move) + step; relative_rank(s, us) <= 7; s += step) {
        if (board->squares[s] == enemy_pawn || board->squares[s - 1] == enemy_pawn ||
            board->squares[s + 1] == enemy_pawn)
            return false;
    }
    return true;
}
