#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/movegen.h"
#include "board/tables.h"
#include "search/tt.h"
#include "shell/loop.h"
#include "shell/option.h"
#include "shell/position.h"

void test_engine_init() {
    static bool done = false;
    if (done) return;
    done = true;
    option_init();
    tables_init();
    tt_init();
    init();
}

Board board_of(const std::string& fen) {
    test_engine_init();
    Board board;
    board_from_fen(&board, fen.c_str());
    return board;
}

Move legal_move(const Board& board, const char* text) {
    MoveList list;
    movegen_legal(&board, &list);
    char buffer[16];
    for (int i = 0; i < list.size; i++) {
        move_to_string(list.move[i], buffer, sizeof buffer);
        if (strcmp(buffer, text) == 0) return list.move[i];
    }
    ADD_FAILURE() << "no legal move " << text;
    return NO_MOVE;
}
