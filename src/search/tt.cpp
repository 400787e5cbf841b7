// Placeholder: replaced by the transposition table.
#include "search/tt.h"
TransTable trans_table;
void tt_init() {}
void tt_allocate() {}
void tt_release() {}
void tt_clear() {}
void tt_new_search() {}
void tt_set_generation(int) {}
bool tt_probe(uint64_t, int*, int*, int*, int*, int*) { return false; }
void tt_store(uint64_t, int, int, int, int) {}
void tt_store_line(const Move*, Board*) {}
int score_to_tt(int value, int) { return value; }
int score_from_tt(int value, int) { return value; }
