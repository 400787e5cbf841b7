// The evaluation driver: material, piece-square sums, pawn structure, scale
// factors, tempo and patterns, the lazy shortcut, then piece activity, king
// safety and passed pawns; blended by the phase, scaled, clamped and turned to
// the side to move. Also the evaluation settings and the "vorn eval" command.

#include "eval/eval.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/io.h"
#include "board/board.h"
#include "board/tables.h"
#include "eval/king.h"
#include "eval/material.h"
#include "eval/nnue/nnue.h"
#include "eval/passer.h"
#include "eval/pawn.h"
#include "eval/pieces.h"
#include "eval/recog.h"

int activity_weight = 256;
int king_safety_weight = 256;
int passer_weight = 256;
bool lazy_eval_enabled = true;
int lazy_eval_margin = 200;
int king_safety_margin = 1700;
bool king_safety_variant = false;
bool lone_king_rule = true;

namespace {

// Option values are stored unchecked. These bounds lie far outside the
// declared ranges and only keep the arithmetic of the terms within int (and
// the piece-square values within 16 bits) for any text a GUI may send.
constexpr int PERCENT_LIMIT = 1000;
constexpr int MARGIN_LIMIT = 100000;

inline int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// ((256 - phase) * opening + phase * endgame) / 256, truncated toward zero.
inline int blend(int opening, int endgame, int phase) {
    return ((256 - phase) * opening + phase * endgame) / 256;
}

// The tempo bonus of the side to move, white's point of view, by side to move.
constexpr int TEMPO_OPENING[2] = {20, -20};
constexpr int TEMPO_ENDGAME[2] = {10, -10};

// White's score times this is the side to move's.
constexpr int SIDE_SIGN[2] = {1, -1};

inline int colour_of_square(Square sq) { return (square_file(sq) + square_row(sq)) & 1; }

// Evaluations by position key. A full evaluation depends only on the position
// and on the settings, and eval_read_options is the last of their readers, so
// a position met again, as happens often through transpositions, null moves
// and re-searches, takes its result from here without any other lookup. An
// entry keeps the cheap score of the lazy shortcut beside the full result:
// the shortcut (with the switch and margin of the moment) is taken again for
// any window it cuts, whatever window the entry was stored under. The table
// is emptied whenever the settings are read. A key is kept only in the slot
// of its low bits, so an empty slot holds a key that cannot belong there: 0,
// except in slot 0, which holds 1. The probe then needs no empty-slot test.
struct ScoreEntry {
    uint64_t key;
    int32_t cheap;  // the blend before the activity, king and passer terms, side to move's view
    int32_t full;   // the result of the full evaluation
};
static_assert(sizeof(ScoreEntry) == 16, "ScoreEntry layout");

constexpr int SCORE_CACHE_SIZE = 1 << 16;
thread_local ScoreEntry* score_cache = nullptr;

// The material and pawn tables are never cleared, so after their weight
// changes they may hold entries computed with either value, and which one a
// position meets depends on what has overwritten what since. A result cached
// by position could then outlive the table entry it was computed from, so
// results are cached only while both tables were filled with one weight each:
// the weights of the first reading after the tables exist. Once either weight
// has changed, the cache stays unused for the rest of the run.
int cached_material_weight = -1;
int cached_pawn_weight = -1;
bool score_cache_usable = true;

// The cache while it may be used, else nullptr: one test for both conditions.
thread_local ScoreEntry* live_score_cache = nullptr;

void score_cache_note_weights() {
    if (material_table == nullptr && pawn_table == nullptr) return;
    if (cached_material_weight < 0) {
        cached_material_weight = material_weight;
        cached_pawn_weight = pawn_structure_weight;
    } else if (material_weight != cached_material_weight || pawn_structure_weight != cached_pawn_weight) {
        score_cache_usable = false;
    }
}

inline ScoreEntry* score_slot(ScoreEntry* cache, const Board* board) {
    return &cache[static_cast<uint32_t>(board->position_key) & (SCORE_CACHE_SIZE - 1)];
}

// Whether the lazy shortcut may be tried: it is on and both sides keep more
// than their king and two pieces.
inline bool lazy_applies(const Board* board) {
    return lazy_eval_enabled && board->piece_list_size[WHITE] > 3 && board->piece_list_size[BLACK] > 3;
}

// Whether a cheap score s (side to move's view) lies so far outside the window
// that the shortcut returns it.
inline bool lazy_cuts(int s, int alpha, int beta) {
    return s - lazy_eval_margin >= beta || s + lazy_eval_margin <= alpha;
}

// The end of a full evaluation: the blend by phase, opposite-coloured bishops,
// the scale factors (updated in place), the clamp and the side to move.
inline int finish(const Board* board, const MaterialEntry& material, int& scale_white, int& scale_black,
                  int opening, int endgame) {
    int s = blend(opening, endgame, material.phase);

    // Opposite-coloured bishops halve a lead that the rules left untouched.
    if (material.draw_flags & DRAW_OPPOSITE_BISHOPS) {
        Square white_bishop = board->piece_list[WHITE][1];
        Square black_bishop = board->piece_list[BLACK][1];
        if (colour_of_square(white_bishop) != colour_of_square(black_bishop)) {
            if (scale_white == 16) scale_white = 8;
            if (scale_black == 16) scale_black = 8;
        }
    }

    // The factor of the side ahead (a score of 0 stays 0 under either), chosen
    // and applied without a branch on the sign.
    int scale = s > 0 ? scale_white : scale_black;
    s = s * scale / 16;
    s = clamp(s, -SCORE_MATE_BOUND, SCORE_MATE_BOUND);
    return s * SIDE_SIGN[board->side_to_move];
}

// The body of eval_position after a miss in the score cache; the result is
// stored in *cached unless that is nullptr. With Trace set it also records
// every term in *trace; the search uses the instance without it, kept out of
// line so that a hit in the cache returns without the set-up of the full
// evaluation.
template <bool Trace>
__attribute__((noinline)) int evaluate(const Board* board, int alpha, int beta, ScoreEntry* cached,
                                       EvalTrace* trace) {
    const MaterialEntry& material = *material_lookup(board);

    // A bare king against pieces that force mate: the lone-king rule replaces
    // every term (the classic settings leave it out).
    int lone_score;
    if (lone_king_rule && lone_king_possible(&material, board) &&
        eval_lone_king(board, &material, &lone_score)) {
        int s = lone_score * SIDE_SIGN[board->side_to_move];
        if (cached != nullptr) {
            cached->key = board->position_key;
            cached->cheap = s;
            cached->full = s;
        }
        if (Trace) {
            trace->phase = material.phase;
            trace->material_scale[WHITE] = trace->scale[WHITE] = material.scale[WHITE];
            trace->material_scale[BLACK] = trace->scale[BLACK] = material.scale[BLACK];
            trace->blended = lone_score;
            trace->exit = EVAL_EXIT_LONE_KING;
            trace->score = s;
        }
        return s;
    }

    int opening = material.opening + board->pst_opening;
    int endgame = material.endgame + board->pst_endgame;
    if (Trace) {
        trace->material[0] = material.opening;
        trace->material[1] = material.endgame;
        trace->piece_square[0] = board->pst_opening;
        trace->piece_square[1] = board->pst_endgame;
        trace->phase = material.phase;
        trace->material_scale[WHITE] = material.scale[WHITE];
        trace->material_scale[BLACK] = material.scale[BLACK];
    }

    const PawnEntry& pawns = *pawn_lookup(board);
    opening += pawns.opening;
    endgame += pawns.endgame;
    if (Trace) {
        trace->pawns[0] = pawns.opening;
        trace->pawns[1] = pawns.endgame;
    }

    // The rules may lower a factor, never raise it above the material verdict.
    int scale_white = material.scale[WHITE], scale_black = material.scale[BLACK];
    if (endgame_rules_apply(&material)) {
        int ruled[2] = {scale_white, scale_black};
        eval_endgame_rules(board, &material, &pawns, ruled);
        if (ruled[WHITE] < scale_white) scale_white = ruled[WHITE];
        if (ruled[BLACK] < scale_black) scale_black = ruled[BLACK];
    }
    if (Trace) {
        trace->scale[WHITE] = scale_white;
        trace->scale[BLACK] = scale_black;
    }
    if (scale_white == 0 && scale_black == 0) {
        if (Trace) {
            trace->total[0] = opening;
            trace->total[1] = endgame;
            trace->exit = EVAL_EXIT_NO_WINNER;
            trace->score = 0;
        }
        return 0;
    }

    int tempo_opening = TEMPO_OPENING[board->side_to_move],
        tempo_endgame = TEMPO_ENDGAME[board->side_to_move];
    opening += tempo_opening;
    endgame += tempo_endgame;
    if (Trace) {
        trace->tempo[0] = tempo_opening;
        trace->tempo[1] = tempo_endgame;
    }

    int before_opening = opening, before_endgame = endgame;
    PatternSums patterns = pattern_sums(board);
    opening += patterns.both + patterns.open_only;
    endgame += patterns.both;
    if (Trace) {
        trace->patterns[0] = opening - before_opening;
        trace->patterns[1] = endgame - before_endgame;
    }

    int cheap = blend(opening, endgame, material.phase);
    if (board->side_to_move == BLACK) cheap = -cheap;
    if (lazy_applies(board) && lazy_cuts(cheap, alpha, beta)) {
        if (Trace) {
            trace->total[0] = opening;
            trace->total[1] = endgame;
            trace->blended = board->side_to_move == BLACK ? -cheap : cheap;
            trace->exit = EVAL_EXIT_LAZY;
            trace->score = cheap;
        }
        return cheap;
    }

    before_opening = opening;
    before_endgame = endgame;
    int attack[2];
    eval_pieces_and_attacks(board, &material, &pawns, opening, endgame, attack);
    if (Trace) {
        trace->pieces[0] = opening - before_opening;
        trace->pieces[1] = endgame - before_endgame;
    }
    before_opening = opening;
    eval_king_with_attacks(board, &material, attack, opening);
    if (Trace) trace->king[0] = opening - before_opening;
    before_opening = opening;
    before_endgame = endgame;
    // Most pawn structures have no passer: the term is then 0.
    if ((pawns.passed_files[WHITE] | pawns.passed_files[BLACK]) != 0)
        eval_passers(board, &pawns, opening, endgame);
    if (Trace) {
        trace->passers[0] = opening - before_opening;
        trace->passers[1] = endgame - before_endgame;
    }

    int s = finish(board, material, scale_white, scale_black, opening, endgame);
    if (cached != nullptr) {
        cached->key = board->position_key;
        cached->cheap = cheap;
        cached->full = s;
    }
    if (Trace) {
        trace->total[0] = opening;
        trace->total[1] = endgame;
        trace->scale[WHITE] = scale_white;
        trace->scale[BLACK] = scale_black;
        trace->blended = blend(opening, endgame, material.phase);
        trace->exit = EVAL_EXIT_FULL;
        trace->score = s;
    }
    return s;
}

void score_cache_clear() {
    size_t bytes = sizeof(ScoreEntry) * SCORE_CACHE_SIZE;
    if (score_cache == nullptr) score_cache = static_cast<ScoreEntry*>(my_malloc(bytes));
    memset(score_cache, 0, bytes);
    score_cache[0].key = 1;
}

}  // namespace

EvalOptions eval_options;

int option_weight(int percent) {
    percent = clamp(percent, -PERCENT_LIMIT, PERCENT_LIMIT);
    return (percent * 256 + 50) / 100;
}

void eval_thread_start() {
    score_cache_clear();
    live_score_cache = score_cache_usable ? score_cache : nullptr;
}

void eval_thread_end() {
    nnue_thread_end();
    free(score_cache);
    score_cache = nullptr;
    live_score_cache = nullptr;
}

int eval_position(const Board* board, int alpha, int beta) {
    if (nnue_enabled) {
        // A bare king against pieces that force mate: the lone-king rule
        // replaces the network as it replaces every hand-written term. The
        // network scores these endings nearly flat, and without the rule's
        // drive the search does not find the mate within the fifty-move rule.
        // A side has its bare king when its king is its only piece; the
        // material entry is looked up only then.
        if (lone_king_rule && ((board->piece_list_size[WHITE] == 1 && board->pawn_list_size[WHITE] == 0) ||
                               (board->piece_list_size[BLACK] == 1 && board->pawn_list_size[BLACK] == 0))) {
            int lone_score;
            if (eval_lone_king(board, material_lookup(board), &lone_score))
                return lone_score * SIDE_SIGN[board->side_to_move];
        }
        return nnue_evaluate(board);
    }
    ScoreEntry* cached = nullptr;
    if (live_score_cache != nullptr) {
        cached = score_slot(live_score_cache, board);
        if (cached->key == board->position_key) {
            int s = cached->cheap;
            if (lazy_applies(board) && lazy_cuts(s, alpha, beta)) return s;
            return cached->full;
        }
    }
    return evaluate<false>(board, alpha, beta, cached, nullptr);
}

int eval_trace(const Board* board, int alpha, int beta, EvalTrace* trace) {
    memset(trace, 0, sizeof(*trace));
    return evaluate<true>(board, alpha, beta, nullptr, trace);
}

void eval_read_options() {
    const EvalOptions& o = eval_options;
    activity_weight = option_weight(o.piece_activity);
    king_safety_weight = option_weight(o.king_safety);
    passer_weight = option_weight(o.passed_pawns);
    lazy_eval_enabled = o.lazy_eval;
    lazy_eval_margin = clamp(o.lazy_eval_margin, -MARGIN_LIMIT, MARGIN_LIMIT);
    king_safety_margin = clamp(o.king_safety_margin, -MARGIN_LIMIT, MARGIN_LIMIT);
    king_safety_variant = o.king_safety_variant;
    lone_king_rule = !o.classic;
    // A limited strength evaluates as its levels were fitted: with the
    // hand-written evaluation (as it searches with the design's search).
    nnue_enabled = o.use_nnue && !o.classic && !o.limit_strength && nnue_network()->hidden > 0;
    score_cache_note_weights();
    score_cache_clear();
    live_score_cache = score_cache_usable ? score_cache : nullptr;
}
