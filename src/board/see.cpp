// Static exchange evaluation. The board is never changed: men that have taken
// part stay on their squares, and the men hidden behind them along a line to
// the target join the exchange through x-ray steps.

#include "board/see.h"

#include "board/attack.h"
#include "board/tables.h"

namespace {

constexpr int KING_VALUE = 10000;
constexpr int PAWN_VALUE = 100;
constexpr int QUEEN_VALUE = 1000;

}  // namespace

// Keeps the list in descending piece code, a newcomer after its equals, so the
// cheapest attacker is always the last entry.
void see_add_attacker(AttackerList* list, const Board* board, Square sq) {
    Piece piece = board->squares[sq];
    int i = list->size;
    while (i > 0 && board->squares[list->square[i - 1]] < piece) {
        list->square[i] = list->square[i - 1];
        i--;
    }
    list->square[i] = sq;
    list->size++;
}

void see_remove_attacker(AttackerList* list, int index) {
    list->size--;
    for (int i = index; i < list->size; i++) list->square[i] = list->square[i + 1];
}

void see_gen_attackers(AttackerList* list, const Board* board, Square sq, int colour) {
    const int* squares = board->squares;
    for (const int* p = board->piece_list[colour]; *p != NO_SQUARE; p++) {
        Square from = *p;
        if ((squares[from] & delta_mask(sq - from)) == 0) continue;
        int step = delta_step(sq - from);
        Square x = from + step;
        while (x != sq && squares[x] == EMPTY) x += step;
        if (x == sq) see_add_attacker(list, board, from);
    }
    Piece pawn = pawn_of_colour[colour];
    Square behind = sq - pawn_step[colour];
    if (squares[behind + 1] == pawn) see_add_attacker(list, board, behind + 1);
    if (squares[behind - 1] == pawn) see_add_attacker(list, board, behind - 1);
}

void see_add_xray(Square target, AttackerList lists[2], const Board* board, Square vacated) {
    int line = delta_line_step(target - vacated);
    if (line == 0) return;
    Square x = vacated - line;
    while (board->squares[x] == EMPTY) x -= line;
    Piece piece = board->squares[x];
    if ((piece & step_mask(line)) == 0) return;  // not a slider along this line (or the border)
    see_add_attacker(&lists[piece_is_colour(piece, BLACK) ? BLACK : WHITE], board, x);
}

int see_exchange(AttackerList lists[2], const Board* board, int colour, Square sq, int value) {
    AttackerList* list = &lists[colour];
    if (list->size == 0) return 0;
    Square from = list->square[--list->size];
    if (from == NO_SQUARE) return 0;
    see_add_xray(sq, lists, board, from);

    if (value == KING_VALUE) return KING_VALUE;
    int attacker = piece_value[board->squares[from]];
    if (attacker == PAWN_VALUE && square_on_end_row[sq]) {
        attacker = QUEEN_VALUE;
        value += QUEEN_VALUE - PAWN_VALUE;
    }
    int gain = value - see_exchange(lists, board, colour ^ 1, sq, attacker);
    return gain > 0 ? gain : 0;
}

int see_move(const Board* board, Move move) {
    Square from = move_from(move);
    Square to = move_to(move);
    Piece piece = board->squares[from];
    int me = piece_is_colour(piece, BLACK) ? BLACK : WHITE;
    int opp = me ^ 1;
    int value = move_is_promotion(move) ? piece_value[move_promote(move)] : piece_value[piece];

    AttackerList lists[2];
    lists[WHITE].size = 0;
    lists[BLACK].size = 0;
    see_add_xray(to, lists, board, from);

    int gain = piece_value[board->squares[to]];
    if (move_is_promotion(move)) gain += value - PAWN_VALUE;
    if (move_is_en_passant(move)) {
        gain += PAWN_VALUE;
        see_add_xray(to, lists, board, to ^ 16);
    }

    see_gen_attackers(&lists[opp], board, to, opp);
    if (lists[opp].size == 0) return gain;
    see_gen_attackers(&lists[me], board, to, me);
    // The mover already stands on the target.
    for (int i = 0; i < lists[me].size; i++) {
        if (lists[me].square[i] == from) {
            see_remove_attacker(&lists[me], i);
            break;
        }
    }
    return gain - see_exchange(lists, board, opp, to, value);
}
