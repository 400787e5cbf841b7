// The transposition table: runs of four 16-byte slots with generations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "board/types.h"

struct Board;

// A slot as its fields. In the table a slot is two 64-bit words, read and
// written only whole (tt_slot_load, tt_slot_save): the search threads share
// the table without locks, so each word is a relaxed atomic access and a
// probe may meet a slot whose two words come from two different stores. The
// tag, a byte of the verify value kept in the second word, lets it reject
// such a torn slot when the two stores were of different positions; two
// stores of one position mix bounds that are each true of it.
struct TransEntry {
    uint32_t verify;
    uint16_t best_move;
    int8_t weight_depth;
    uint8_t generation;
    int8_t move_depth;
    uint8_t tag;
    int8_t lower_depth;
    int8_t upper_depth;
    int16_t lower_bound;
    int16_t upper_bound;
};
static_assert(sizeof(TransEntry) == 16, "a table slot is 16 bytes");

struct TransTable {
    TransEntry* entries;
    uint64_t entry_count;
    uint32_t index_mask;
    int generation;
    int age[16];
    bool overwrite_mode;
    // Empty since a new table or a clear, and not searched since: the next
    // search starts its move ordering afresh as well (search/search.cpp).
    bool fresh;
};

extern TransTable trans_table;

// Slots this thread claimed in the current generation (each thread counts
// its own stores; tt_filled adds up every thread's).
extern thread_local uint32_t tt_claimed;

// The declared range of the "Hash" option, in MiB.
constexpr int HASH_MIN_MB = 4;
constexpr int HASH_MAX_MB = 32768;

// The number of regular slots (a power of two) for a table of the given MiB;
// values below 4 stand for 16, values above 32768 are taken as 32768.
uint64_t tt_regular_slots(int megabytes);
// The regular slots of the table taken for the given MiB when the machine
// has free_bytes of physical memory free (0: not known): halved until the
// table fits in that memory less a margin (an eighth of it, at least
// 256 MiB), never below the 4 MiB table.
uint64_t tt_slots_within(int megabytes, unsigned long long free_bytes);

void tt_init();
// Sizes the table for the given MiB (the "Hash" option, as the shell passes it, above 32768 taken as
// 32768); every slot starts empty, without a pass over the memory. A size beyond the machine's free
// physical memory (the table in use counted as free) is cut to what fits, with an "info string" that
// says so (see tt_slots_within). When the memory cannot be had, the table in use (if any) stays as it
// was, with an "info string" that says so; without one, the largest size that can be allocated is taken.
void tt_allocate(int megabytes);
void tt_release();
// Every slot empty again, the memory given back to the system (see my_zero_table).
void tt_clear();
void tt_new_search();
void tt_set_generation(int generation);
constexpr int TT_RUN_LENGTH = 4;  // slots searched from a key's index on

inline TransEntry* tt_run_of(uint64_t key) {
    return trans_table.entries + (static_cast<uint32_t>(key) & trans_table.index_mask);
}

inline uint32_t tt_verify_of(uint64_t key) { return static_cast<uint32_t>(key >> 32); }
inline uint8_t tt_tag_of(uint32_t verify) { return static_cast<uint8_t>(verify); }

// A word of a slot, allowed to alias its fields.
typedef uint64_t __attribute__((may_alias)) TransWord;

// The two words of the empty slot: no position, no move, every depth -128
// ("none"), no bounds (-SCORE_MATE and SCORE_MATE), generation 0. The table
// keeps each word of a slot exclusive-ored with these, so that memory of zero
// bytes, as the system hands it out or gives it back, is a table of empty
// slots: a new or cleared table needs no pass over it.
constexpr uint64_t TT_EMPTY_WORDS[2] = {
    uint64_t{0x80} << 48,
    uint64_t{0x80} | uint64_t{0x80} << 16 | uint64_t{0x80} << 24 |
        uint64_t{static_cast<uint16_t>(-SCORE_MATE)} << 32 |
        uint64_t{static_cast<uint16_t>(SCORE_MATE)} << 48,
};

inline uint64_t tt_word_load(const TransEntry* slot, int i) {
    return __atomic_load_n(reinterpret_cast<const TransWord*>(slot) + i, __ATOMIC_RELAXED) ^
           TT_EMPTY_WORDS[i];
}

inline void tt_word_save(TransEntry* slot, int i, uint64_t word) {
    __atomic_store_n(reinterpret_cast<TransWord*>(slot) + i, word ^ TT_EMPTY_WORDS[i], __ATOMIC_RELAXED);
}

inline TransEntry tt_entry_of(uint64_t word0, uint64_t word1) {
    TransEntry entry;
    uint64_t words[2] = {word0, word1};
    std::memcpy(&entry, words, sizeof entry);
    return entry;
}

inline TransEntry tt_slot_load(const TransEntry* slot) {
    return tt_entry_of(tt_word_load(slot, 0), tt_word_load(slot, 1));
}

inline void tt_slot_save(TransEntry* slot, const TransEntry& entry) {
    uint64_t words[2];
    std::memcpy(words, &entry, sizeof entry);
    tt_word_save(slot, 0, words[0]);
    tt_word_save(slot, 1, words[1]);
}

// The out values are written only when the position is found; bounds are in
// table form (see score_from_tt). Inline: asked at every full-width node.
inline bool tt_probe(uint64_t key, int* move, int* lower_depth, int* upper_depth, int* lower_bound,
                     int* upper_bound) {
    // Before the first allocation there is nothing to find.
    if (trans_table.entries == nullptr) return false;
    TransEntry* slot = tt_run_of(key);
    uint32_t verify = tt_verify_of(key);
    for (int i = 0; i < TT_RUN_LENGTH; i++, slot++) {
        const uint64_t word0 = tt_word_load(slot, 0);
        if (static_cast<uint32_t>(word0) != verify) continue;
        TransEntry entry = tt_entry_of(word0, tt_word_load(slot, 1));
        if (entry.tag != tt_tag_of(verify)) continue;
        // A hit re-dates the slot so that replacement treats it as current.
        if (entry.generation != trans_table.generation) {
            static_assert(offsetof(TransEntry, generation) == 7, "the generation is the top byte of word 0");
            const uint64_t generation = static_cast<uint8_t>(trans_table.generation);
            tt_word_save(slot, 0, (word0 & ~(uint64_t{0xff} << 56)) | generation << 56);
        }
        *move = entry.best_move;
        *lower_depth = entry.lower_depth;
        *upper_depth = entry.upper_depth;
        *lower_bound = entry.lower_bound;
        *upper_bound = entry.upper_bound;
        return true;
    }
    return false;
}
// Bounds in table form; -30000 means no lower bound, +30000 no upper bound.
void tt_store(uint64_t key, int move, int depth, int lower, int upper);
// Writes the moves of a line ending in NO_MOVE or NULL_MOVE into the positions
// they are played from, at depth -127; the board is left as it was.
void tt_store_line(const Move* line, Board* board);
// Slots claimed by stores of every thread in the current generation.
uint64_t tt_filled();
// The same per mille of all slots, rounded.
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
