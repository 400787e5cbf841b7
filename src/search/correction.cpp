// The correction of the static evaluation by pawn structure.

#include "search/correction.h"

#include <cstring>

#include "eval/recog.h"

thread_local int32_t correction_table[2][CORRECTION_SIZE];

// Evaluations this far from zero are the known-win rules' (a bare king, a
// won ending): their scale is not the error's, and they stay exact.
constexpr int CORRECTION_RANGE = SCORE_KNOWN_WIN / 2;

// Pawnless positions share one entry, and there the rules of the known
// endings decide: they are left as they are.
static bool correction_holds(const Board* board, int value) {
    return value < CORRECTION_RANGE && value > -CORRECTION_RANGE &&
           board->pawn_list_size[WHITE] + board->pawn_list_size[BLACK] > 0;
}

int correction_apply(const Board* board, int raw_eval) {
    if (!correction_holds(board, raw_eval)) return raw_eval;
    return raw_eval + *correction_entry(board) / CORRECTION_GRAIN;
}

void correction_learn(const Board* board, int raw_eval, int best, bool fail_low, bool fail_high, int depth) {
    if (!correction_holds(board, raw_eval) || !correction_holds(board, best)) return;
    if ((fail_high && best <= raw_eval) || (fail_low && best >= raw_eval)) return;
    int32_t* entry = correction_entry(board);
    // A deeper result weighs more, up to a quarter of the average.
    int weight = depth * depth + 2 * depth + 1;
    if (weight > 256) weight = 256;
    int64_t target = static_cast<int64_t>(best - raw_eval) * CORRECTION_GRAIN;
    int64_t value = (static_cast<int64_t>(*entry) * (1024 - weight) + target * weight) / 1024;
    constexpr int64_t limit = static_cast<int64_t>(CORRECTION_MAX) * CORRECTION_GRAIN;
    if (value > limit) value = limit;
    if (value < -limit) value = -limit;
    *entry = static_cast<int32_t>(value);
}

void correction_clear() { std::memset(correction_table, 0, sizeof correction_table); }
