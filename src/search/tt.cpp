// The transposition table: per position key, the best move found and a lower
// and an upper bound on the score, each with the depth it was searched to.

#include "search/tt.h"

#include <cstdlib>
#include <cstring>

#include "base/io.h"
#include "board/board.h"
#include "board/makemove.h"
#include "shell/option.h"

TransTable trans_table;

constexpr int DEPTH_NONE = -128;
constexpr int LINE_DEPTH = -127;  // depth of a principal variation written back
constexpr int DEPTH_MAX = 127;
constexpr int HASH_DEFAULT_MB = 16;
constexpr int HASH_MIN_MB = 4;
constexpr int HASH_MAX_MB = 1024;

static void entry_clear(TransEntry* entry, int generation) {
    entry->verify = 0;
    entry->best_move = NO_MOVE;
    entry->weight_depth = DEPTH_NONE;
    entry->generation = static_cast<uint8_t>(generation);
    entry->move_depth = DEPTH_NONE;
    entry->spare = 0;
    entry->lower_depth = DEPTH_NONE;
    entry->upper_depth = DEPTH_NONE;
    entry->lower_bound = -SCORE_MATE;
    entry->upper_bound = SCORE_MATE;
}

uint32_t tt_regular_slots(int megabytes) {
    if (megabytes < HASH_MIN_MB) megabytes = HASH_DEFAULT_MB;
    // Above the declared maximum the byte count would not fit in 32 bits.
    if (megabytes > HASH_MAX_MB) megabytes = HASH_MAX_MB;
    uint32_t bytes = static_cast<uint32_t>(megabytes) << 20;
    uint32_t power = 1;
    while (power <= bytes) power *= 2;
    // The largest power of two of 16-byte slots that fits in the given bytes.
    return power / 32;
}

void tt_init() {
    trans_table.entries = nullptr;
    trans_table.entry_count = 0;
    trans_table.index_mask = 0;
    trans_table.overwrite_mode = false;
    tt_clear();
}

void tt_allocate() {
    if (trans_table.entries != nullptr) tt_release();
    uint32_t slots = tt_regular_slots(option_get_int("Hash"));
    // Three slots beyond the regular ones keep the run of the last index inside the array.
    trans_table.entry_count = slots + (TT_RUN_LENGTH - 1);
    trans_table.index_mask = slots - 1;
    trans_table.entries = static_cast<TransEntry*>(
        my_malloc_table(static_cast<size_t>(trans_table.entry_count) * sizeof(TransEntry)));
    tt_clear();
}

void tt_release() {
    my_free_table(trans_table.entries);
    trans_table.entries = nullptr;
    trans_table.entry_count = 0;
    trans_table.index_mask = 0;
}

void tt_clear() {
    tt_set_generation(0);
    // Every slot a copy of one empty slot, written as two 64-bit words: one
    // whole-slot store each rather than one per field.
    TransEntry empty;
    entry_clear(&empty, 0);
    uint64_t words[2];
    static_assert(sizeof words == sizeof empty, "a slot is two words");
    memcpy(words, &empty, sizeof empty);
    uint64_t* slot = reinterpret_cast<uint64_t*>(trans_table.entries);
    for (uint32_t i = 0; i < trans_table.entry_count; i++, slot += 2) {
        slot[0] = words[0];
        slot[1] = words[1];
    }
}

void tt_set_generation(int generation) {
    // Slots keep four bits of generation; anything else would index past the age table.
    generation &= 15;
    trans_table.generation = generation;
    for (int i = 0; i < 16; i++) trans_table.age[i] = (generation - i + 16) % 16;
    trans_table.filled = 0;
}

void tt_new_search() { tt_set_generation((trans_table.generation + 1) % 16); }

static void entry_update(TransEntry* entry, int move, int depth, int lower, int upper) {
    const bool overwrite = trans_table.overwrite_mode;
    if (entry->generation != trans_table.generation) {
        trans_table.filled++;
        entry->generation = static_cast<uint8_t>(trans_table.generation);
    }
    if (overwrite || depth > entry->weight_depth) entry->weight_depth = static_cast<int8_t>(depth);
    if (move != NO_MOVE && (overwrite || depth >= entry->move_depth)) {
        entry->move_depth = static_cast<int8_t>(depth);
        entry->best_move = static_cast<uint16_t>(move);
    }
    if (lower > -SCORE_MATE && (overwrite || depth >= entry->lower_depth)) {
        entry->lower_depth = static_cast<int8_t>(depth);
        entry->lower_bound = static_cast<int16_t>(lower);
    }
    if (upper < SCORE_MATE && (overwrite || depth >= entry->upper_depth)) {
        entry->upper_depth = static_cast<int8_t>(depth);
        entry->upper_bound = static_cast<int16_t>(upper);
    }
}

static void entry_replace(TransEntry* entry, uint32_t verify, int move, int depth, int lower, int upper) {
    if (entry->generation != trans_table.generation) trans_table.filled++;
    entry->verify = verify;
    entry->generation = static_cast<uint8_t>(trans_table.generation);
    entry->weight_depth = static_cast<int8_t>(depth);
    entry->move_depth = static_cast<int8_t>(move != NO_MOVE ? depth : DEPTH_NONE);
    entry->best_move = static_cast<uint16_t>(move);
    entry->lower_depth = static_cast<int8_t>(lower > -SCORE_MATE ? depth : DEPTH_NONE);
    entry->lower_bound = static_cast<int16_t>(lower);
    entry->upper_depth = static_cast<int8_t>(upper < SCORE_MATE ? depth : DEPTH_NONE);
    entry->upper_bound = static_cast<int16_t>(upper);
}

void tt_store(uint64_t key, int move, int depth, int lower, int upper) {
    if (trans_table.entries == nullptr) return;
    // Depths are kept in 8 bits, with -128 meaning "none".
    if (depth > DEPTH_MAX) depth = DEPTH_MAX;
    if (depth < LINE_DEPTH) depth = LINE_DEPTH;
    TransEntry* run = tt_run_of(key);
    uint32_t verify = tt_verify_of(key);

    // The position's own slot, if it is in the run, is updated in place.
    for (int i = 0; i < TT_RUN_LENGTH; i++) {
        if (run[i].verify == verify) {
            entry_update(&run[i], move, depth, lower, upper);
            return;
        }
    }

    // Otherwise the oldest slot goes first and, within a generation, the
    // shallowest; ties keep the earliest slot of the run.
    TransEntry* victim = run;
    int victim_score = SCORE_NONE;
    for (int i = 0; i < TT_RUN_LENGTH; i++) {
        int score = trans_table.age[run[i].generation] * 256 - run[i].weight_depth;
        if (score > victim_score) {
            victim_score = score;
            victim = &run[i];
        }
    }
    entry_replace(victim, verify, move, depth, lower, upper);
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

int tt_hashfull() {
    if (trans_table.entry_count == 0) return 0;
    double permille =
        static_cast<double>(trans_table.filled) / static_cast<double>(trans_table.entry_count) * 1000.0;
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
