// The draw test that needs a call: the fifty-move rule.

#include "search/node.h"

bool fifty_move_draw(const Board* board) {
    if (board->halfmove_clock > 100) return true;
    // A mate given with the hundredth ply still counts.
    return !board_is_checkmated(board);
}
