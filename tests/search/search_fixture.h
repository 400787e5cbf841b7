// Shared set-up for the search unit tests: a detached search with default
// search options, an empty transposition table and cleared ordering tables.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "common/fixtures.h"
#include "eval/eval.h"
#include "search/picker.h"
#include "search/search.h"
#include "search/settings.h"
#include "search/tt.h"
#include "shell/option.h"
#include "shell/position.h"
#include "support/board_text.h"

namespace search_test {

// The legal move of the board with this coordinate text.
inline Move find_move(const Board& board, const char* text) { return legal_move(board, text); }

// Plays coordinate moves on the board, as the position command does.
inline void play(Board& board, std::initializer_list<const char*> moves) {
    for (const char* text : moves) {
        UndoRecord undo;
        board_make_move(&board, &undo, find_move(board, text));
    }
}

// Everything up to the key history, and the keys the history holds; entries
// above key_history_size are scratch that make-move writes and take-back leaves.
inline bool same_position_record(const Board& a, const Board& b) {
    if (a.key_history_size != b.key_history_size) return false;
    size_t live = offsetof(Board, key_history) + sizeof(uint64_t) * static_cast<size_t>(a.key_history_size);
    return memcmp(&a, &b, live) == 0;
}

struct TableEntry {
    bool found;
    int move, lower_depth, upper_depth, lower_bound, upper_bound;
};

inline TableEntry table_entry(uint64_t key) {
    TableEntry e{false, 0, 0, 0, 0, 0};
    e.found = tt_probe(key, &e.move, &e.lower_depth, &e.upper_depth, &e.lower_bound, &e.upper_bound);
    return e;
}

class SearchTest : public ::testing::Test {
   protected:
    void SetUp() override {
        test_engine_init();
        search_detached = true;
        search_clear();
        restore_search_options();
        // The stand-pat and futility values below are compared with the full
        // evaluation, so the lazy shortcut must not depend on the window.
        lazy_eval_enabled = false;
        trans_table.overwrite_mode = false;
        tt_clear();
        ordering_reset();
        read_settings();
    }
    void TearDown() override {
        restore_search_options();
        read_settings();
        lazy_eval_enabled = option_get_bool("Vorn Lazy Eval");
        tt_clear();
        ordering_reset();
    }

    static void restore_search_options() {
        static const char* const names[] = {
            "NullMove Pruning",
            "NullMove Reduction",
            "Verification Search",
            "Verification Reduction",
            "History Pruning",
            "History Threshold",
            "Futility Pruning",
            "Futility Margin",
            "Extended Futility Margin",
            "Delta Pruning",
            "Delta Margin",
            "Quiescence Check Plies",
            "Vorn Extended History Pruning",
            "Classic Search",
        };
        for (const char* name : names) option_set(name, option_find(name)->default_value);
    }
    // Options are read at search start; the tests read them the same way.
    static void read_settings() {
        Board board = board_of(START_FEN);
        MoveList list;
        movegen_legal(&board, &list);
        search_settings_read(&board, &list);
    }
    static void set_option(const char* name, const char* value) {
        option_set(name, value);
        read_settings();
    }
};

}  // namespace search_test
