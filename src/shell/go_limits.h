// The go command's limits beyond depth and the clock: the moves of
// "searchmoves" and the "Move Overhead" taken off the time budgets.
#pragma once

#include "board/movegen.h"

// The smallest budget that "Move Overhead" leaves, in seconds: a search
// always gets this long (or its whole budget when that is shorter).
constexpr double MOVE_OVERHEAD_FLOOR = 0.01;
// The option's declared maximum, in milliseconds; larger values count as it.
constexpr int MOVE_OVERHEAD_MAX_MS = 5000;

// Adds the move of the text to the list when it is a legal move of the game
// position and not in the list yet; any other text is skipped with an
// "info string".
void searchmoves_add(MoveList* list, const char* text);

// A time budget (seconds) less the overhead (seconds), never below
// MOVE_OVERHEAD_FLOOR unless the budget itself is; an overhead of 0 keeps
// the budget exactly.
double move_overhead_cut(double budget, double overhead);
