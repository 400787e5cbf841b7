// The transposition table: per position key, the best move found and a lower
// and an upper bound on the score, each with the depth it was searched to.

#include "search/tt.h"

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/io.h"
#include "board/board.h"
#include "board/makemove.h"
#include "search/thread.h"

TransTable trans_table;
thread_local uint32_t tt_claimed = 0;

constexpr int DEPTH_NONE = -128;
constexpr int LINE_DEPTH = -127;  // depth of a principal variation written back
constexpr int DEPTH_MAX = 127;
constexpr int HASH_DEFAULT_MB = 16;

// Below this the memory the machine has free is not cut further for a margin.
constexpr unsigned long long MEMORY_MARGIN_MIN = 256ull << 20;

void tt_init() {
    trans_table.entries = nullptr;
    trans_table.entry_count = 0;
    trans_table.index_mask = 0;
    trans_table.overwrite_mode = false;
    tt_set_generation(0);
}

uint64_t tt_regular_slots(int megabytes) {
    if (megabytes < HASH_MIN_MB) megabytes = HASH_DEFAULT_MB;
    if (megabytes > HASH_MAX_MB) megabytes = HASH_MAX_MB;
    uint64_t bytes = static_cast<uint64_t>(megabytes) << 20;
    uint64_t power = 1;
    while (power <= bytes) power *= 2;
    // The largest power of two of 16-byte slots that fits in the given bytes.
    return power / 32;
}

namespace {

// Three slots beyond the regular ones keep the run of the last index inside the array.
uint64_t table_bytes(uint64_t slots) { return (slots + (TT_RUN_LENGTH - 1)) * sizeof(TransEntry); }

uint64_t table_megabytes(uint64_t slots) { return slots * sizeof(TransEntry) >> 20; }

// A new table is zero bytes from the system: empty slots (see TT_EMPTY_WORDS).
void table_take(TransEntry* entries, uint64_t slots) {
    trans_table.entries = entries;
    trans_table.entry_count = slots + (TT_RUN_LENGTH - 1);
    trans_table.index_mask = static_cast<uint32_t>(slots - 1);
    tt_set_generation(0);
    trans_table.fresh = true;
}

TransEntry* table_try(uint64_t slots) {
    uint64_t bytes = table_bytes(slots);
    if (bytes > SIZE_MAX) return nullptr;
    return static_cast<TransEntry*>(my_try_malloc_table(static_cast<size_t>(bytes)));
}

}  // namespace

uint64_t tt_slots_within(int megabytes, unsigned long long free_bytes) {
    uint64_t slots = tt_regular_slots(megabytes);
    if (free_bytes == 0) return slots;
    unsigned long long margin = free_bytes / 8;
    if (margin < MEMORY_MARGIN_MIN) margin = MEMORY_MARGIN_MIN;
    const unsigned long long usable = free_bytes > margin ? free_bytes - margin : 0;
    const uint64_t least = tt_regular_slots(HASH_MIN_MB);
    while (slots > least && table_bytes(slots) > usable) slots /= 2;
    return slots;
}

void tt_allocate(int megabytes) {
    threads_wait();
    // Cut to the declared range, as every spin option is.
    if (megabytes > HASH_MAX_MB) megabytes = HASH_MAX_MB;
    // Never more than the machine has free: the table in use counts as free,
    // as it is given back once the new one is had.
    unsigned long long free_bytes = my_memory_available();
    if (free_bytes > 0 && trans_table.entries != nullptr)
        free_bytes += table_bytes(trans_table.index_mask + 1ull);
    const uint64_t slots = tt_slots_within(megabytes, free_bytes);
    const bool cut = slots < tt_regular_slots(megabytes);
    // The new table is had before the old one is given back, so that a size
    // the machine refuses leaves the engine with the table it had.
    TransEntry* entries = table_try(slots);
    if (entries != nullptr) {
        if (trans_table.entries != nullptr) tt_release();
        table_take(entries, slots);
        if (cut)
            send(
                "info string Hash %d MiB is more than the free memory (%llu MiB) allows; the table has "
                "%" PRIu64 " MiB",
                megabytes, free_bytes >> 20, table_megabytes(slots));
        return;
    }
    if (trans_table.entries != nullptr) {
        send("info string Hash %d MiB cannot be allocated; the table keeps %" PRIu64 " MiB", megabytes,
             table_megabytes(trans_table.index_mask + 1ull));
        return;
    }
    // No table yet: the largest power of two of slots that can be had.
    uint64_t smaller = slots / 2;
    const uint64_t least = tt_regular_slots(HASH_MIN_MB);
    while (smaller >= least && (entries = table_try(smaller)) == nullptr) smaller /= 2;
    // Fatal only at the start, when not even the smallest table can be had:
    // a search without a table is not worth playing, and there is no earlier
    // table to keep.
    if (entries == nullptr)
        my_fatal("tt_allocate(): cannot allocate even %d MiB for the table\n", HASH_MIN_MB);
    send("info string Hash %d MiB cannot be allocated; the table has %" PRIu64 " MiB", megabytes,
         table_megabytes(smaller));
    table_take(entries, smaller);
}

void tt_release() {
    threads_wait();
    if (trans_table.entries != nullptr)
        my_free_table(trans_table.entries, table_bytes(trans_table.index_mask + 1ull));
    trans_table.entries = nullptr;
    trans_table.entry_count = 0;
    trans_table.index_mask = 0;
}

void tt_clear() {
    threads_wait();
    tt_set_generation(0);
    trans_table.fresh = true;
    // Zero bytes are empty slots (see TT_EMPTY_WORDS).
    if (trans_table.entries != nullptr)
        my_zero_table(trans_table.entries, table_bytes(trans_table.index_mask + 1ull));
}

void tt_set_generation(int generation) {
    // Slots keep four bits of generation; anything else would index past the age table.
    generation &= 15;
    trans_table.generation = generation;
    for (int i = 0; i < 16; i++) trans_table.age[i] = (generation - i + 16) % 16;
    tt_claimed = 0;
}

void tt_new_search() { tt_set_generation((trans_table.generation + 1) % 16); }

// The two words of a slot built field by field (fields at the offsets that
// TransEntry gives them, in the little-endian byte order of the machines the
// engine is built for).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "slot words are built little-endian");
static_assert(offsetof(TransEntry, best_move) == 4 && offsetof(TransEntry, weight_depth) == 6 &&
                  offsetof(TransEntry, move_depth) == 8 && offsetof(TransEntry, tag) == 9 &&
                  offsetof(TransEntry, lower_depth) == 10 && offsetof(TransEntry, upper_depth) == 11 &&
                  offsetof(TransEntry, lower_bound) == 12 && offsetof(TransEntry, upper_bound) == 14,
              "slot layout");

inline uint64_t byte_at(int value, int shift) {
    return static_cast<uint64_t>(static_cast<uint8_t>(value)) << shift;
}
inline uint64_t half_at(int value, int shift) {
    return static_cast<uint64_t>(static_cast<uint16_t>(value)) << shift;
}

inline int signed_byte_of(uint64_t word, int shift) {
    return static_cast<int8_t>(static_cast<uint8_t>(word >> shift));
}
inline uint64_t with_byte(uint64_t word, int value, int shift) {
    return (word & ~(uint64_t{0xff} << shift)) | byte_at(value, shift);
}
inline uint64_t with_half(uint64_t word, int value, int shift) {
    return (word & ~(uint64_t{0xffff} << shift)) | half_at(value, shift);
}

// The position's own slot (words word0 and word1) brought up to date: each
// part is kept unless the store's is at least as deep (the weight depth only
// when deeper), or always in overwrite mode.
static inline void slot_update(TransEntry* slot, uint64_t word0, uint64_t word1, int move, int depth,
                               int lower, int upper) {
    const bool overwrite = trans_table.overwrite_mode;
    const int generation = trans_table.generation;
    if (static_cast<int>(word0 >> 56) != generation) {
        tt_claimed++;
        word0 = with_byte(word0, generation, 56);
    }
    if (overwrite || depth > signed_byte_of(word0, 48)) word0 = with_byte(word0, depth, 48);
    if (move != NO_MOVE && (overwrite || depth >= signed_byte_of(word1, 0))) {
        word1 = with_byte(word1, depth, 0);
        word0 = with_half(word0, move, 32);
    }
    if (lower > -SCORE_MATE && (overwrite || depth >= signed_byte_of(word1, 16))) {
        word1 = with_byte(word1, depth, 16);
        word1 = with_half(word1, lower, 32);
    }
    if (upper < SCORE_MATE && (overwrite || depth >= signed_byte_of(word1, 24))) {
        word1 = with_byte(word1, depth, 24);
        word1 = with_half(word1, upper, 48);
    }
    tt_word_save(slot, 0, word0);
    tt_word_save(slot, 1, word1);
}

// A new position in the slot whose first word is head: every field written.
static inline void slot_replace(TransEntry* slot, uint64_t head, uint32_t verify, int move, int depth,
                                int lower, int upper) {
    const int generation = trans_table.generation;
    if (static_cast<int>(head >> 56) != generation) tt_claimed++;
    const uint64_t word0 = verify | half_at(move, 32) | byte_at(depth, 48) | byte_at(generation, 56);
    const uint64_t word1 = byte_at(move != NO_MOVE ? depth : DEPTH_NONE, 0) | byte_at(tt_tag_of(verify), 8) |
                           byte_at(lower > -SCORE_MATE ? depth : DEPTH_NONE, 16) |
                           byte_at(upper < SCORE_MATE ? depth : DEPTH_NONE, 24) | half_at(lower, 32) |
                           half_at(upper, 48);
    tt_word_save(slot, 0, word0);
    tt_word_save(slot, 1, word1);
}

void tt_store(uint64_t key, int move, int depth, int lower, int upper) {
    if (trans_table.entries == nullptr) return;
    // Depths are kept in 8 bits, with -128 meaning "none".
    if (depth > DEPTH_MAX) depth = DEPTH_MAX;
    if (depth < LINE_DEPTH) depth = LINE_DEPTH;
    TransEntry* run = tt_run_of(key);
    uint32_t verify = tt_verify_of(key);
    uint64_t heads[TT_RUN_LENGTH];  // the first word of each slot

    // The position's own slot, if it is in the run, is updated in place; a
    // slot torn by two stores of different positions is taken over whole.
    for (int i = 0; i < TT_RUN_LENGTH; i++) {
        heads[i] = tt_word_load(&run[i], 0);
        if (static_cast<uint32_t>(heads[i]) == verify) {
            const uint64_t second = tt_word_load(&run[i], 1);
            if (static_cast<uint8_t>(second >> 8) != tt_tag_of(verify))
                slot_replace(&run[i], heads[i], verify, move, depth, lower, upper);
            else
                slot_update(&run[i], heads[i], second, move, depth, lower, upper);
            return;
        }
    }

    // Otherwise the oldest slot goes first and, within a generation, the
    // shallowest; ties keep the earliest slot of the run. Both are in the
    // first word (generation in its top byte, weight depth below it).
    int victim = 0;
    int victim_score = SCORE_NONE;
    for (int i = 0; i < TT_RUN_LENGTH; i++) {
        const int generation = static_cast<int>(heads[i] >> 56) & 15;
        const int weight_depth = static_cast<int8_t>(static_cast<uint8_t>(heads[i] >> 48));
        int score = trans_table.age[generation] * 256 - weight_depth;
        if (score > victim_score) {
            victim_score = score;
            victim = i;
        }
    }
    slot_replace(&run[victim], heads[victim], verify, move, depth, lower, upper);
}

void tt_store_line(const Move* line, Board* board) {
    Move move = line[0];
    if (move == NO_MOVE || move == NULL_MOVE) return;
    UndoRecord undo;
    board_make_move(board, &undo, move);
    tt_store_line(line + 1, board);
    board_unmake_move(board, &undo, move);
    // Written from the last position back, each position receiving only its move.
    tt_store(board->position_key, move, LINE_DEPTH, -SCORE_MATE, SCORE_MATE);
}

uint64_t tt_filled() { return tt_claimed + threads_helper_claimed(); }

int tt_hashfull() {
    if (trans_table.entry_count == 0) return 0;
    double permille =
        static_cast<double>(tt_filled()) / static_cast<double>(trans_table.entry_count) * 1000.0;
    return static_cast<int>(permille + 0.5);
}

int score_to_tt_far(int value, int height) {
    if (value > SCORE_MATE_BOUND || (value > 0 && value <= SCORE_TB_WIN)) return value + height;
    if (value < -SCORE_MATE_BOUND || (value < 0 && value >= -SCORE_TB_WIN)) return value - height;
    return value;
}

int score_from_tt_far(int value, int height) {
    if (value > SCORE_MATE_BOUND || (value > 0 && value <= SCORE_TB_WIN)) return value - height;
    if (value < -SCORE_MATE_BOUND || (value < 0 && value >= -SCORE_TB_WIN)) return value + height;
    return value;
}
