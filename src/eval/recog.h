// Draw recognisers, endgame scaling rules and fixed patterns.
#pragma once

#include "board/board.h"
#include "eval/material.h"

struct PawnEntry;

// recog_draw for a position with at most four men.
bool recog_draw_few(const Board* board);

// Whether a position with at most four men is an exact draw. Asked at every
// node of the search, and most positions have more men, so that test is inline.
inline bool recog_draw(const Board* board) { return board->total_count <= 4 && recog_draw_few(board); }

// The score of a won lone-king ending before its drive terms: above every
// ordinary evaluation, and far below the tablebase and mate ranges.
constexpr int SCORE_KNOWN_WIN = 10000;

// Whether a side has its bare king (no piece, no pawn): then the lone-king rule
// may replace the evaluation. Asked at every evaluation, so inline; a side
// without pieces is rare outside pawn endings, which the second test settles.
inline bool lone_king_possible(const MaterialEntry* material, const Board* board) {
    return (material->piece_material[WHITE] == 0 && board->pawn_list_size[WHITE] == 0) ||
           (material->piece_material[BLACK] == 0 && board->pawn_list_size[BLACK] == 0);
}

// The lone-king rule: one side has its bare king and the other pieces that
// force mate by themselves (a queen, a rook, a bishop and a knight, or bishops
// on both colours; pawns besides them count as material). The score, white's
// point of view, is SCORE_KNOWN_WIN plus the stronger side's material, plus
// the drive: the lone king on the edge and in a corner (with a bishop and a
// knight: near a corner of the bishop's colour, short of squares to step to
// and close to the knight) and the kings close together. A stalemate of the
// lone king to move scores 0. False, leaving *score alone, when the rule does
// not apply.
bool eval_lone_king(const Board* board, const MaterialEntry* material, int* score);

// Lowers the scale factors (by colour) in endings known to be drawn or nearly so.
void eval_endgame_rules(const Board* board, const MaterialEntry* material, const PawnEntry* pawns,
                        int scale[2]);

// The ending codes for which eval_endgame_rules has a draw test: from KQKP
// on, except KRKR, KBKB, KBPK, KKBP and KNKN.
constexpr uint32_t ENDINGS_WITH_DRAW_TEST =
    ~((1u << ENDING_KQKP) - 1) & ~((1u << ENDING_KRKR) | (1u << ENDING_KBKB) | (1u << ENDING_KBPK) |
                                   (1u << ENDING_KKBP) | (1u << ENDING_KNKN));
static_assert(ENDING_KBKBP < 32, "ending codes fit the mask");

// Whether eval_endgame_rules has a draw test for the ending code.
inline bool ending_has_draw_test(int code) { return (ENDINGS_WITH_DRAW_TEST >> code) & 1; }

// Whether eval_endgame_rules can change anything for this material: a side
// flag other than SIDE_KING_DANGER, or an ending with a draw test.
inline bool endgame_rules_apply(const MaterialEntry* material) {
    return ((material->side_flags[WHITE] | material->side_flags[BLACK]) & ~SIDE_KING_DANGER) != 0 ||
           ending_has_draw_test(material->ending);
}

// The pattern penalties as a part for both halves and a part for the opening
// half only, white minus black; inline for the evaluation driver.
struct PatternSums {
    int both;
    int open_only;
};

namespace pattern_detail {

inline bool at(const Board* board, Square square, int code) { return board->squares[square] == code; }

// A square by its name, "a1" .. "h8".
constexpr Square sq(const char* name) { return square_make(name[1] - '0' + 3, name[0] - 'a' + 4); }

// The bit of a square, by its name, in the 64-square sets of the board.
constexpr uint64_t bit(const char* name) { return uint64_t(1) << ((name[1] - '1') * 8 + (name[0] - 'a')); }

// By colour and square of that colour's king: which corner rook the king may
// shut in, so that one lookup settles the common case of neither.
constexpr uint8_t TRAP_NONE = 0, TRAP_QUEEN_SIDE = 1, TRAP_KING_SIDE = 2;
struct KingRookTrap {
    uint8_t value[2][256];
    constexpr KingRookTrap() : value() {
        value[WHITE][sq("b1")] = value[WHITE][sq("c1")] = TRAP_QUEEN_SIDE;
        value[WHITE][sq("f1")] = value[WHITE][sq("g1")] = TRAP_KING_SIDE;
        value[BLACK][sq("b8")] = value[BLACK][sq("c8")] = TRAP_QUEEN_SIDE;
        value[BLACK][sq("f8")] = value[BLACK][sq("g8")] = TRAP_KING_SIDE;
    }
};

inline constexpr KingRookTrap KING_ROOK_TRAP{};

}  // namespace pattern_detail

inline PatternSums pattern_sums(const Board* board) {
    using pattern_detail::at;
    using pattern_detail::bit;
    using pattern_detail::sq;
    const int WB = WHITE_BISHOP, BB = BLACK_BISHOP, WP = WHITE_PAWN, BP = BLACK_PAWN;
    const int WR = WHITE_ROOK, BR = BLACK_ROOK;
    int both = 0, open_only = 0;

    // Each bishop pattern needs a man of the bishop's colour on the bishop's
    // square, and the blocked ones a pawn with the square ahead of it taken.
    // Such men are rare, so these sets settle the common case with one test
    // per kind, and only a set that is not empty needs the squares.
    const uint64_t white_men = board->occupied[WHITE], black_men = board->occupied[BLACK];
    const uint64_t men = white_men | black_men;
    uint64_t white_edge = white_men & (bit("a7") | bit("b8") | bit("h7") | bit("g8") | bit("a6") | bit("h6"));
    uint64_t black_edge = black_men & (bit("a2") | bit("b1") | bit("h2") | bit("g1") | bit("a3") | bit("h3"));
    uint64_t white_blocked = board->pawn_set[WHITE] & (bit("d2") | bit("e2")) & (men >> 8);
    uint64_t black_blocked = board->pawn_set[BLACK] & (bit("d7") | bit("e7")) & (men << 8);

    if (white_edge != 0) {
        // Bishops trapped behind an enemy pawn on the edge.
        if ((at(board, sq("a7"), WB) && at(board, sq("b6"), BP)) ||
            (at(board, sq("b8"), WB) && at(board, sq("c7"), BP)))
            both -= 100;
        if ((at(board, sq("h7"), WB) && at(board, sq("g6"), BP)) ||
            (at(board, sq("g8"), WB) && at(board, sq("f7"), BP)))
            both -= 100;
        if (at(board, sq("a6"), WB) && at(board, sq("b5"), BP)) both -= 50;
        if (at(board, sq("h6"), WB) && at(board, sq("g5"), BP)) both -= 50;
    }
    if (white_blocked != 0) {
        // Bishops blocked in by their own centre pawn with the square ahead taken.
        if (at(board, sq("c1"), WB) && at(board, sq("d2"), WP) && !at(board, sq("d3"), EMPTY))
            open_only -= 50;
        if (at(board, sq("f1"), WB) && at(board, sq("e2"), WP) && !at(board, sq("e3"), EMPTY))
            open_only -= 50;
    }
    if (black_edge != 0) {
        if ((at(board, sq("a2"), BB) && at(board, sq("b3"), WP)) ||
            (at(board, sq("b1"), BB) && at(board, sq("c2"), WP)))
            both += 100;
        if ((at(board, sq("h2"), BB) && at(board, sq("g3"), WP)) ||
            (at(board, sq("g1"), BB) && at(board, sq("f2"), WP)))
            both += 100;
        if (at(board, sq("a3"), BB) && at(board, sq("b4"), WP)) both += 50;
        if (at(board, sq("h3"), BB) && at(board, sq("g4"), WP)) both += 50;
    }
    if (black_blocked != 0) {
        if (at(board, sq("c8"), BB) && at(board, sq("d7"), BP) && !at(board, sq("d6"), EMPTY))
            open_only += 50;
        if (at(board, sq("f8"), BB) && at(board, sq("e7"), BP) && !at(board, sq("e6"), EMPTY))
            open_only += 50;
    }

    // Rooks shut in by their own uncastled king (on b1/c1 or f1/g1, mirrored
    // for black).
    using pattern_detail::KING_ROOK_TRAP;
    using pattern_detail::TRAP_NONE;
    using pattern_detail::TRAP_QUEEN_SIDE;
    int white_trap = KING_ROOK_TRAP.value[WHITE][board_king(board, WHITE)];
    if (white_trap != TRAP_NONE) {
        if (white_trap == TRAP_QUEEN_SIDE) {
            if (at(board, sq("a1"), WR) || at(board, sq("a2"), WR) || at(board, sq("b1"), WR))
                open_only -= 50;
        } else {
            if (at(board, sq("h1"), WR) || at(board, sq("h2"), WR) || at(board, sq("g1"), WR))
                open_only -= 50;
        }
    }
    int black_trap = KING_ROOK_TRAP.value[BLACK][board_king(board, BLACK)];
    if (black_trap != TRAP_NONE) {
        if (black_trap == TRAP_QUEEN_SIDE) {
            if (at(board, sq("a8"), BR) || at(board, sq("a7"), BR) || at(board, sq("b8"), BR))
                open_only += 50;
        } else {
            if (at(board, sq("h8"), BR) || at(board, sq("h7"), BR) || at(board, sq("g8"), BR))
                open_only += 50;
        }
    }

    return {both, open_only};
}

// Adds the fixed penalties for trapped and blocked bishops and for rooks shut in
// by their own king.
void eval_patterns(const Board* board, int& opening, int& endgame);

// Whether the colour has a bishop on a square of the same colour as sq.
bool bishop_on_colour(const Board* board, int colour, Square sq);

// Room for every man of a position, and its terminator.
constexpr int ENDING_LIST_SIZE = 33;

// The squares of a position normalised so that pawn_colour plays up the board as
// white with its first pawn on files a-d: its king, its pieces in piece-list
// order, its pawns, then the other side's king, pieces and pawns, ending with
// NO_SQUARE.
void ending_squares(const Board* board, int pawn_colour, int list[ENDING_LIST_SIZE]);

// Tests on normalised lists (see each list's order in recog.cpp); true = drawn.
bool draw_kpk(const int* list, bool pawn_side_to_move);
bool draw_kbpk(const int* list);
bool draw_kqkp(const int* list, bool queen_side_to_move);
bool draw_krkp(const int* list, bool rook_side_to_move);
bool draw_kbkp(const int* list);
bool draw_knkp(const int* list);
bool draw_knpk(const int* list);
bool draw_krpkr(const int* list);
bool draw_kbpkb(const int* list);
