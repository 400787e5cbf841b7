// Placeholder: replaced by the piece-square tables.
#include "eval/pst.h"
int16_t pst_table[12][64][2];
void pst_read_options() {}
void pst_init() {}
