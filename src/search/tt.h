// The transposition table: runs of four 16-byte slots with generations.
#pragma once

#include <cstdint>

#include "board/types.h"

struct Board;

struct TransEntry {
    uint32_t verify;
    uint16_t best_move;
    int8_t weight_depth;
    uint8_t generation;
    int8_t move_depth;
    uint8_t spare;
    int8_t lower_depth;
    int8_t upper_depth;
    int16_t lower_bound;
    int16_t upper_bound;
};
static_assert(sizeof(TransEntry) == 16, "a table slot is 16 bytes");

struct TransTable {
    TransEntry* entries;
    uint32_t entry_count;
    uint32_t index_mask;
    int generation;
    int age[16];
    uint32_t filled;
    bool overwrite_mode;
};

extern TransTable trans_table;

// The number of regular slots (a power of two) for a table of the given MiB;
// values below 4 stand for 16, values above 1024 are taken as 1024.
uint32_t tt_regular_slots(int megabytes);

void tt_init();
// Sizes the table from the "Hash" option; every slot starts empty.
void tt_allocate();
void tt_release();
void tt_clear();
void tt_new_search();
void tt_set_generation(int generation);
constexpr int TT_RUN_LENGTH = 4;  // slots searched from a key's index on

inline TransEntry* tt_run_of(uint64_t key) {
    return trans_table.entries + (static_cast<uint32_t>(key) & trans_table.index_mask);
}

inline uint32_t tt_verify_of(uint64_t key) { return static_cast<uint32_t>(key >> 32); }

// The out values are written only when the position is found; bounds are in
// table form (see score_from_tt). Inline: asked at every full-width node.
inline bool tt_probe(uint64_t key, int* move, int* lower_depth, int* upper_depth, int* lower_bound,
                     int* upper_bound) {
    // Before the first allocation there is nothing to find.
    if (trans_table.entries == nullptr) return false;
    TransEntry* entry = tt_run_of(key);
    uint32_t verify = tt_verify_of(key);
    for (int i = 0; i < TT_RUN_LENGTH; i++, entry++) {
        if (entry->verify != verify) continue;
        // A hit re-dates the slot so that replacement treats it as current.
        if (entry->generation != trans_table.generation)
            entry->generation = static_cast<uint8_t>(trans_table.generation);
        *move = entry->best_move;
        *lower_depth = entry->lower_depth;
        *upper_depth = entry->upper_depth;
        *lower_bound = entry->lower_bound;
        *upper_bound = entry->upper_bound;
        return true;
    }
    return false;
}
// Bounds in table form; -30000 means no lower bound, +30000 no upper bound.
void tt_store(uint64_t key, int move, int depth, int lower, int upper);
// Writes the moves of a line ending in NO_MOVE or NULL_MOVE into the positions
// they are played from, at depth -127; the board is left as it was.
void tt_store_line(const Move* line, Board* board);
// Slots claimed by stores in the current generation, per mille of all slots, rounded.
int tt_hashfull();
// Mate scores, and the tablebase wins and losses below them, are kept
// relative to the node in the table, relative to the root in the search.
// Scores between the two ranges (the null move's cap at the mate bound) are
// kept as they are, so that no height can lift them into the mate range.
// The two out of line for the scores in either range, which are rare.
int score_to_tt_far(int value, int height);
int score_from_tt_far(int value, int height);

inline int score_to_tt(int value, int height) {
    // Most scores are in neither range: one test lets them through.
    if (static_cast<unsigned>(value + SCORE_TB_WIN_BOUND) <= 2u * SCORE_TB_WIN_BOUND) return value;
    return score_to_tt_far(value, height);
}

inline int score_from_tt(int value, int height) {
    if (static_cast<unsigned>(value + SCORE_TB_WIN_BOUND) <= 2u * SCORE_TB_WIN_BOUND) return value;
    return score_from_tt_far(value, height);
}
