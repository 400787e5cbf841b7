// Placeholder: replaced by the pawn table.
#include "eval/pawn.h"
void pawn_read_options() {}
void pawn_init() {}
void pawn_table_init() {}
