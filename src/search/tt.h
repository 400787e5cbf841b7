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

void tt_init();
void tt_allocate();
void tt_release();
void tt_clear();
void tt_new_search();
void tt_set_generation(int generation);
bool tt_probe(uint64_t key, int* move, int* lower_depth, int* upper_depth, int* lower_bound, int* upper_bound);
void tt_store(uint64_t key, int move, int depth, int lower, int upper);
void tt_store_line(const Move* line, Board* board);
int score_to_tt(int value, int height);
int score_from_tt(int value, int height);
