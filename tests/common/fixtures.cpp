#include "fixtures.h"

#include "board/tables.h"
#include "shell/loop.h"
#include "shell/option.h"
#include "search/tt.h"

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
