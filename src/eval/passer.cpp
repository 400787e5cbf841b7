// Placeholder: replaced by the passed-pawn term.
#include "eval/passer.h"
bool pawn_move_makes_passer(const Board*, Move) { return false; }
