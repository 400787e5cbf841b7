// The go command's limits beyond depth and the clock: the moves of
// "searchmoves" and the "Move Overhead" taken off the time budgets.

#include "shell/go_limits.h"

#include "base/io.h"
#include "board/board.h"
#include "shell/position.h"

void searchmoves_add(MoveList* list, const char* text) {
    const Move move = move_from_string(text);
    MoveList legal;
    movegen_legal(&position_board, &legal);
    int found = -1;
    for (int i = 0; i < legal.size && move != NO_MOVE; i++)
        if (legal.move[i] == move) found = i;
    if (found < 0) {
        send("info string searchmoves: %s is not a legal move, skipped", text);
        return;
    }
    for (int i = 0; i < list->size; i++)
        if (list->move[i] == move) return;
    if (list->size >= MOVELIST_SIZE) return;
    list->move[list->size] = move;
    list->value[list->size] = legal.value[found];
    list->size++;
}

double move_overhead_cut(double budget, double overhead) {
    const double cut = budget - overhead;
    if (cut >= MOVE_OVERHEAD_FLOOR) return cut;
    return budget < MOVE_OVERHEAD_FLOOR ? budget : MOVE_OVERHEAD_FLOOR;
}
