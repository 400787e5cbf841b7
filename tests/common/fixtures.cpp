/*
 * Starts the engine's tables and options once per process, then offers boards, legal moves and
 * option commands to the tests; board_of triggers that start itself, so callers need no set-up of
 * their own.
 */
#include "fixtures.h"

#include <gtest/gtest.h>

#include <vector>

#include "board/movegen.h"
#include "board/tables.h"
#include "search/tt.h"
#include "shell/loop.h"
#include "shell/option.h"
#include "shell/position.h"
#include "support/board_text.h"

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
    Move move = find_legal(board, text);
    if (move == NO_MOVE) ADD_FAILURE() << "no legal move " << text;
    return move;
}

void run_setoption(const std::string& command) {
    // The parser gets its own writable, NUL-terminated copy, so the caller's string stays
    // untouched.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    parse_setoption(line.data());
}
