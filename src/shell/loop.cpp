// Start-up, the command loop and the dispatch of UCI commands.

#include "shell/loop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/input.h"
#include "base/io.h"
#include "board/board.h"
#include "board/tables.h"
#include "book/book.h"
#include "eval/eval.h"
#include "eval/king.h"
#include "eval/material.h"
#include "eval/nnue/nnue.h"
#include "eval/pawn.h"
#include "eval/pieces.h"
#include "eval/pst.h"
#include "search/picker.h"
#include "search/search.h"
#include "search/tt.h"
#include "shell/debug.h"
#include "shell/go.h"
#include "shell/option.h"
#include "shell/position.h"
#include "shell/report.h"

EngineState engine_state;

void engine_startup(bool uci) {
    if (uci) {
        setvbuf(stdin, nullptr, _IONBF, 0);
        setvbuf(stdout, nullptr, _IONBF, 0);
        srand(static_cast<unsigned>(time(nullptr)));
        send("Vorn 1.0 UCI by Bellweather and Corvane");
    }
    option_init();
    tables_init();
    tt_init();
    book_close();
}

void loop() {
    engine_state = EngineState{};
    search_clear();
    board_from_fen(&position_board, START_FEN);
    while (true) loop_step();
}

void loop_step() {
    // One buffer per call: the dispatcher runs twice at once while a search
    // reads commands from inside the go command.
    char line[LINE_SIZE];
    get_line(line, LINE_SIZE);
    loop_dispatch(line);
}

static bool engine_free() { return !engine_state.searching && !engine_state.bestmove_pending; }

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

void command_normalise(char* line) {
    char* out = line;
    const char* in = line;
    bool setoption = false;
    for (int word = 0;; word++) {
        while (is_blank(*in)) in++;
        if (*in == '\0') break;
        if (out != line) *out++ = ' ';
        // The copy never overtakes the reading: out stays at or behind in.
        const char* start = in;
        while (*in != '\0' && !is_blank(*in)) *out++ = *in++;
        const size_t length = static_cast<size_t>(in - start);
        if (word == 0) {
            setoption = length == 9 && memcmp(out - 9, "setoption", 9) == 0;
        } else if (setoption && length == 5 && memcmp(out - 5, "value", 5) == 0) {
            // The value as written, without the white space around it.
            while (is_blank(*in)) in++;
            if (*in == '\0') break;
            *out++ = ' ';
            while (*in != '\0') *out++ = *in++;
            while (is_blank(out[-1])) out--;
            break;
        }
    }
    *out = '\0';
}

void loop_dispatch(char* line) {
    command_normalise(line);
    // The developer commands (d, eval, go perft, bench); ignored while a
    // search runs or holds its answer, as the commands that change the game are.
    if (engine_free() && debug_command(line)) return;

    if (string_start_with(line, "debug ")) {
        // Nothing.
    } else if (string_start_with(line, "go ") || string_equal(line, "go")) {
        if (engine_free()) {
            init();
            parse_go(line);
        }
    } else if (string_equal(line, "isready")) {
        if (engine_free()) init();
        send("readyok");
    } else if (string_equal(line, "ponderhit")) {
        if (engine_state.searching) {
            // The search goes on as a timed search and answers when it ends.
            search_limits.infinite = false;
            engine_state.delay_bestmove = false;
        } else if (engine_state.bestmove_pending) {
            send_best_move();
            engine_state.bestmove_pending = false;
        }
    } else if (string_start_with(line, "position ")) {
        if (engine_free()) {
            init();
            parse_position(line);
        }
    } else if (string_equal(line, "quit")) {
        exit(EXIT_SUCCESS);
    } else if (string_start_with(line, "setoption ")) {
        if (engine_free()) {
            parse_setoption(line);
            pawn_read_options();
            material_read_options();
            book_open();
            pst_init();
            eval_read_options();
        }
    } else if (string_equal(line, "stop")) {
        if (engine_state.searching) {
            search_info.stop_requested = true;
            engine_state.delay_bestmove = false;
        } else if (engine_state.bestmove_pending) {
            send_best_move();
            engine_state.bestmove_pending = false;
        }
    } else if (string_equal(line, "uci")) {
        send("id name Vorn");
        send("id author Bellweather and Corvane");
        option_list();
        send("uciok");
    } else if (string_equal(line, "ucinewgame")) {
        if (engine_free()) clear_hash();
    }
}

void clear_hash() {
    if (!engine_state.initialised) return;
    tt_clear();
    ordering_reset();
}

void init() {
    if (engine_state.initialised) return;
    engine_state.initialised = true;

    search_report = {send_pv, send_currmove, send_info, send_no_move};
    book_open();
    tt_allocate(option_get_int("Hash"));
    pawn_init();
    pawn_table_init();
    material_read_options();
    material_init();
    pst_init();
    nnue_init();
    eval_read_options();
    mobility_init();
    king_attack_init();
}
