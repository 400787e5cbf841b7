// Static exchange evaluation. The board is never changed: men that have taken
// part stay on their squares, and the men hidden behind them along a line to
// the target join the exchange through x-ray steps.

#include "board/see.h"

#include <cstddef>
#include <cstdint>

#include "board/attack.h"
#include "board/tables.h"

namespace {

constexpr int KING_VALUE = 10000;
constexpr int PAWN_VALUE = 100;
constexpr int QUEEN_VALUE = 1000;

}  // namespace

// Keeps the list in descending piece code, a newcomer after its equals (or
// before them, with BEFORE_EQUALS), so the cheapest attacker is always the
// last entry.
template <bool BEFORE_EQUALS = false>
static inline void attacker_insert(AttackerList* list, const int* squares, Square sq) {
    Piece piece = squares[sq];
    int i = list->size;
    while (i > 0 &&
           (BEFORE_EQUALS ? squares[list->square[i - 1]] <= piece : squares[list->square[i - 1]] < piece)) {
        list->square[i] = list->square[i - 1];
        i--;
    }
    list->square[i] = sq;
    list->size++;
}

// The men of the colour that attack sq directly, except the one on skip. A
// slider whose line to sq is blocked only by the man on vacated (NO_SQUARE:
// none), which has left for sq, attacks through it: it joins before its
// equals, as the first man of the list would.
template <int COLOUR>
static inline void attackers_gen(AttackerList* list, const Board* board, Square sq, Square skip,
                                 Square vacated) {
    constexpr int colour = COLOUR;
    const int* squares = board->squares;
    // The squares are read as unsigned full-width values (they are never
    // negative): no extension per man.
    const int* reach = reach_toward(sq);
    uint64_t occupied = board_occupied(board);
    // NO_SQUARE has index -1, which names h8 here: a corner, never between two squares.
    uint64_t through = uint64_t(1) << (square_index[vacated] & 63);
    // The king, first in the list, attacks only its neighbours.
    const int* p = board->piece_list[colour];
    if (square_distance(p[0], sq) == 1 && p[0] != skip) attacker_insert(list, squares, p[0]);
    // A tight scan finds the next man whose kind and direction could reach
    // sq; only for such men are the squares between them and sq looked at.
    for (p++;; p++) {
        size_t at;
        while ((at = static_cast<uint32_t>(*p)) != NO_SQUARE && (squares[at] & reach[at]) == 0) p++;
        if (at == NO_SQUARE) break;
        Square from = static_cast<Square>(at);
        if (from == skip) continue;
        uint64_t blockers = squares_between(from, sq) & occupied;
        if (blockers == 0)
            attacker_insert(list, squares, from);
        else if (blockers == through)
            attacker_insert<true>(list, squares, from);
    }
    Piece pawn = pawn_of_colour[colour];
    Square behind = sq - pawn_step[colour];
    if (squares[behind + 1] == pawn && behind + 1 != skip) attacker_insert(list, squares, behind + 1);
    if (squares[behind - 1] == pawn && behind - 1 != skip) attacker_insert(list, squares, behind - 1);
}

static inline void attackers_gen(AttackerList* list, const Board* board, Square sq, int colour, Square skip,
                                 Square vacated) {
    if (colour == WHITE)
        attackers_gen<WHITE>(list, board, sq, skip, vacated);
    else
        attackers_gen<BLACK>(list, board, sq, skip, vacated);
}

// The man on vacated has left for target: the first man behind it, away
// from target, joins its side's list if it slides along their line.
static inline void xray_add(Square target, AttackerList lists[2], const int* squares, uint64_t occupied,
                            Square vacated) {
    int line = delta_line_step(target - vacated);
    if (line == 0) return;
    Square x = ray_first_man(vacated, -line, occupied);
    Piece piece = squares[x];                    // NO_SQUARE is a border cell
    if ((piece & step_mask(line)) == 0) return;  // not a slider along this line (or none)
    attacker_insert(&lists[piece_is_colour(piece, BLACK) ? BLACK : WHITE], squares, x);
}

// Whether the slider that the man on vacated hides from target, along their
// line, belongs to the colour: the search of xray_add, without the insertion.
static inline bool xray_is_colour(Square target, const int* squares, uint64_t occupied, Square vacated,
                                  int colour) {
    int line = delta_line_step(target - vacated);
    if (line == 0) return false;
    Piece piece = squares[ray_first_man(vacated, -line, occupied)];
    return (piece & step_mask(line)) != 0 && piece_is_colour(piece, colour);
}

void see_add_attacker(AttackerList* list, const Board* board, Square sq) {
    attacker_insert(list, board->squares, sq);
}

void see_remove_attacker(AttackerList* list, int index) {
    list->size--;
    for (int i = index; i < list->size; i++) list->square[i] = list->square[i + 1];
}

void see_gen_attackers(AttackerList* list, const Board* board, Square sq, int colour) {
    attackers_gen(list, board, sq, colour, NO_SQUARE, NO_SQUARE);
}

void see_add_xray(Square target, AttackerList lists[2], const Board* board, Square vacated) {
    xray_add(target, lists, board->squares, board_occupied(board), vacated);
}

// The colour takes a man worth value on sq with its cheapest attacker, the
// other side answers, and so on; each side may stop when going on would lose.
// The captures are played forward to the first side without an attacker (or
// to the capture of a king), and the gains are folded back from there.
static inline int exchange(AttackerList lists[2], const int* squares, uint64_t occupied, int colour,
                           Square sq, int value) {
    int values[2 * 16 + 2];
    int count = 0;
    int result = 0;
    while (true) {
        AttackerList* list = &lists[colour];
        if (list->size == 0) break;
        Square from = list->square[--list->size];
        if (from == NO_SQUARE) break;
        xray_add(sq, lists, squares, occupied, from);
        if (value == KING_VALUE) {
            result = KING_VALUE;
            break;
        }
        int attacker = piece_value[squares[from]];
        if (attacker == PAWN_VALUE && square_on_end_row[sq]) {
            attacker = QUEEN_VALUE;
            value += QUEEN_VALUE - PAWN_VALUE;
        }
        values[count++] = value;
        value = attacker;
        colour ^= 1;
    }
    while (count > 0) {
        int gain = values[--count] - result;
        result = gain > 0 ? gain : 0;
    }
    return result;
}

// The lists of both sides for move, the mover's side left to its own scan,
// with the gain of the move itself, the value of the man that then stands on
// the target and the square that the scans see through.
template <int OPP>
static inline void exchange_start(const Board* board, Move move, AttackerList lists[2], int* gain, int* value,
                                  Square* vacated) {
    const int* squares = board->squares;
    Square from = move_from(move);
    Square to = move_to(move);
    Piece piece = squares[from];
    *value = move_is_promotion(move) ? piece_value[move_promote(move)] : piece_value[piece];

    lists[WHITE].size = 0;
    lists[BLACK].size = 0;
    *gain = piece_value[squares[to]];
    if (move_is_promotion(move)) *gain += *value - PAWN_VALUE;
    // The slider behind the mover joins in the scans of the lists; an
    // en-passant capture empties a second square, and its x-rays are looked
    // up from both squares first.
    *vacated = from;
    if (move_is_en_passant(move)) {
        *gain += PAWN_VALUE;
        uint64_t occupied = board_occupied(board);
        xray_add(to, lists, squares, occupied, from);
        xray_add(to, lists, squares, occupied, to ^ 16);
        *vacated = NO_SQUARE;
    }
    attackers_gen<OPP>(&lists[OPP], board, to, NO_SQUARE, *vacated);
}

int see_move(const Board* board, Move move) {
    Square from = move_from(move);
    Square to = move_to(move);
    int me = piece_is_colour(board->squares[from], BLACK) ? BLACK : WHITE;
    int opp = me ^ 1;
    AttackerList lists[2];
    int gain, value;
    Square vacated;
    if (opp == WHITE)
        exchange_start<WHITE>(board, move, lists, &gain, &value, &vacated);
    else
        exchange_start<BLACK>(board, move, lists, &gain, &value, &vacated);
    if (lists[opp].size == 0) return gain;
    // The mover already stands on the target: it is not among its side's attackers.
    attackers_gen(&lists[me], board, to, me, from, vacated);
    return gain - exchange(lists, board->squares, board_occupied(board), opp, to, value);
}

// The sign test with the mover's colour fixed at compile time: its lists,
// pawns and steps are then constants.
template <int ME>
static inline bool move_sign(const Board* board, Move move) {
    constexpr int me = ME;
    constexpr int opp = ME ^ 1;
    const int* squares = board->squares;
    Square from = move_from(move);
    Square to = move_to(move);
    AttackerList lists[2];
    int gain, value;
    Square vacated;
    exchange_start<opp>(board, move, lists, &gain, &value, &vacated);
    // Unanswered, the move keeps its gain, which is never negative.
    if (lists[opp].size == 0) return true;
    if (!square_on_end_row[to]) {
        // The other side takes first with its cheapest man, and the mover's
        // side wins back at most that man: short even so, the move loses.
        // (On the end rows a pawn that takes back promotes, and wins more.)
        int first = piece_value[squares[lists[opp].square[lists[opp].size - 1]]];
        if (gain - value + first < 0) return false;
    }
    attackers_gen<me>(&lists[me], board, to, from, vacated);
    if (lists[me].size == 0 && !square_on_end_row[to]) {
        // The mover's side cannot take back unless the other side's first
        // capture uncovers one of its sliders: otherwise the man on the
        // target is lost for the gain of the move, and the exchange ends.
        Square taker = lists[opp].square[lists[opp].size - 1];
        if (!xray_is_colour(to, squares, board_occupied(board), taker, me)) return gain - value >= 0;
    }
    return gain - exchange(lists, squares, board_occupied(board), opp, to, value) >= 0;
}

bool see_move_sign(const Board* board, Move move) {
    if (piece_is_colour(board->squares[move_from(move)], BLACK)) return move_sign<BLACK>(board, move);
    return move_sign<WHITE>(board, move);
}
