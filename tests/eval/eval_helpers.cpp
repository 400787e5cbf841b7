/*
 * Changes evaluation options, mirrors positions and scores them for the tests. Option changes end
 * in reread, which makes the pawn, material, piece-square and evaluation code take up the new
 * values. These settings are shared by the whole process, so a change lasts into later tests until
 * it is reset.
 */
#include "eval_helpers.h"

#include <cctype>
#include <cstring>

#include "board/tables.h"
#include "common/fixtures.h"
#include "eval/eval.h"
#include "eval/king.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/pst.h"
#include "shell/option.h"

namespace {

// Each name must be a registered option, since reset_eval_options uses the result of option_find
// directly. "Use NNUE" is not listed: a reset leaves it false, through reread.
const char* const EVAL_OPTIONS[] = {
    "Material",       "Piece Activity",        "King Safety",      "Pawn Structure",          "Passed Pawns",
    "Vorn Lazy Eval", "Vorn Lazy Eval Margin", "Vorn King Safety", "Vorn King Safety Margin",
};

// These tests are about the hand-written evaluation: they ask for it, whatever
// "Use NNUE" says by default.
void reread() {
    // Comes before the calls below so that they run with the option already off.
    option_set("Use NNUE", "false");
    pawn_read_options();
    material_read_options();
    pst_init();
    eval_read_options();
}

}  // namespace

void set_eval_option(const char* name, const char* value) {
    test_engine_init();
    option_set(name, value);
    reread();
}

void reset_eval_options() {
    test_engine_init();
    for (const char* name : EVAL_OPTIONS) option_set(name, option_find(name)->default_value);
    reread();
}

std::string mirror_fen(const std::string& fen) {
    size_t space = fen.find(' ');
    std::string placement = fen.substr(0, space);
    std::string rest = fen.substr(space + 1);

    // Ranks in reverse order, letters with their case swapped.
    std::string ranks[8];
    int n = 0;
    for (char c : placement) {
        if (c == '/') {
            n++;
            continue;
        }
        // Digits for empty squares pass through toupper unchanged.
        ranks[n] += static_cast<char>(isupper(static_cast<unsigned char>(c)) ? tolower(c) : toupper(c));
    }
    std::string mirrored;
    for (int i = 7; i >= 0; i--) {
        mirrored += ranks[i];
        if (i > 0) mirrored += '/';
    }

    char side = 'w';
    std::string castling = "-", ep = "-", tail;
    char side_text[8] = "", castle_text[8] = "", ep_text[8] = "";
    int halfmove = 0, fullmove = 1;
    // Each %7s leaves room for the terminator in its 8-byte buffer; counters absent from the FEN
    // keep 0 and 1.
    sscanf(rest.c_str(), "%7s %7s %7s %d %d", side_text, castle_text, ep_text, &halfmove, &fullmove);
    side = side_text[0] == 'w' ? 'b' : 'w';
    if (strcmp(castle_text, "-") != 0) {
        std::string swapped;
        for (char c : std::string(castle_text))
            swapped += static_cast<char>(isupper(static_cast<unsigned char>(c)) ? tolower(c) : toupper(c));
        // Keep the usual KQkq order.
        castling.clear();
        // "Kq" is swapped to "kQ" and comes out as "Qk".
        for (char c : std::string("KQkq"))
            if (swapped.find(c) != std::string::npos) castling += c;
    }
    if (strcmp(ep_text, "-") != 0) {
        ep = ep_text;
        // Rank r becomes 9 - r: for "e3", '1' + ('8' - '3') is '6', giving "e6".
        ep[1] = static_cast<char>('1' + ('8' - ep[1]));
    }
    return mirrored + " " + side + " " + castling + " " + ep + " " + std::to_string(halfmove) + " " +
           std::to_string(fullmove);
}

int eval_of(const Board& board) { return eval_position(&board, -SCORE_MATE, SCORE_MATE); }

int eval_of(const std::string& fen) {
    Board board = board_of(fen);
    return eval_of(board);
}

void clear_eval_tables() {
    test_engine_init();
    reread();
    memset(material_table, 0, sizeof(MaterialEntry) * MATERIAL_TABLE_SIZE);
    memset(pawn_table, 0, sizeof(PawnEntry) * PAWN_TABLE_SIZE);
}

int king_of(const char* fen) {
    Board board = board_of(fen);
    // A local entry bypasses material_table, so nothing cached under earlier weights can reach the
    // result.
    MaterialEntry material;
    material_compute(&board, &material);
    int opening = 0;
    eval_king(&board, &material, opening);
    return opening;
}
