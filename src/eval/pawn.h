// Pawn structure and the pawn table.
#pragma once

void pawn_read_options();
void pawn_init();
void pawn_table_init();
