// Placeholder: replaced by the move picker.
#include "search/picker.h"
int stage_table[256];
Move killers[HEIGHT_MAX][2];
uint16_t history[HISTORY_SIZE_ENTRIES];
uint16_t history_hit[HISTORY_SIZE_ENTRIES];
uint16_t history_total[HISTORY_SIZE_ENTRIES];
int history_index_of(const Board*, Move) { return 0; }
void ordering_reset() {}
void picker_init(MovePicker*, Board*, const AttackSet*, int, int) {}
Move picker_next(MovePicker*) { return NO_MOVE; }
int move_order_value(Move, const Board*, int, int) { return 0; }
void movelist_score(MoveList*, const Board*, int, int) {}
void movelist_sort(MoveList*) {}
int capture_mvv_lva(Move, const Board*) { return 0; }
int capture_order_value(Move, const Board*) { return 0; }
bool capture_is_good(Move, const Board*) { return false; }
bool move_is_underpromotion(Move) { return false; }
void history_record_best(const Board*, Move, int, int) {}
void history_record_cutoff(const Board*, const Move*, int, Move) {}
