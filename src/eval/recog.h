// Draw recognisers, endgame scaling rules and fixed patterns.
#pragma once

#include "board/board.h"
#include "eval/material.h"

struct PawnEntry;

// Whether a position with at most four men is an exact draw.
bool recog_draw(const Board* board);

// Lowers the scale factors (by colour) in endings known to be drawn or nearly so.
void eval_endgame_rules(const Board* board, const MaterialEntry* material, const PawnEntry* pawns, int scale[2]);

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
