// The developer commands of the UCI loop: "d" (the board), "eval" (the
// evaluation's terms), "go perft N" (move-path counts, which "stop" breaks
// off) and "bench [DEPTH]". Each prints what its command-line tool prints,
// through the same function.

#include "shell/debug.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/input.h"
#include "base/io.h"
#include "board/attack.h"
#include "board/board.h"
#include "board/tables.h"
#include "book/book.h"
#include "eval/eval.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/pst.h"
#include "search/bench.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"
#include "shell/cli.h"
#include "shell/loop.h"
#include "shell/option.h"

namespace {

// The move number of the game position (see debug_position_set).
constexpr int MOVE_NUMBER_MAX = 1000000;
int game_move_number = 1;

// "a1" .. "h8" of a playing square.
void square_text(Square sq, char* text) {
    text[0] = static_cast<char>('a' + square_file(sq) - 4);
    text[1] = static_cast<char>('1' + square_row(sq) - 4);
    text[2] = '\0';
}

char piece_letter(Piece piece) { return piece == EMPTY ? ' ' : piece_letters[piece_index[piece]]; }

void print_board() {
    const Board* board = &position_board;
    static const char RULE[] = " +---+---+---+---+---+---+---+---+";
    send("%s", RULE);
    for (int row = 11; row >= 4; row--) {
        char text[40];
        int length = 0;
        text[length++] = ' ';
        for (int column = 4; column <= 11; column++) {
            text[length++] = '|';
            text[length++] = ' ';
            text[length++] = piece_letter(board->squares[square_make(row, column)]);
            text[length++] = ' ';
        }
        text[length] = '\0';
        send("%s| %d", text, row - 3);
        send("%s", RULE);
    }
    send("   a   b   c   d   e   f   g   h");
    send("%s", "");

    char fen[LINE_SIZE];
    board_to_fen(board, game_move_number, fen, sizeof fen);
    send("Fen: %s", fen);
    send("Key: %016" PRIX64, board->position_key);

    // The checkers from a1 to h8, whatever order the finder gives.
    AttackSet attacks;
    board_find_checkers(board, &attacks);
    std::sort(attacks.checker_square, attacks.checker_square + attacks.count);
    std::string checkers;
    for (int i = 0; i < attacks.count; i++) {
        char sq[3];
        square_text(attacks.checker_square[i], sq);
        checkers += ' ';
        checkers += sq;
    }
    send("Checkers:%s", checkers.empty() ? " -" : checkers.c_str());
}

void print_eval() {
    char fen[LINE_SIZE];
    board_to_fen(&position_board, game_move_number, fen, sizeof fen);
    cli_eval_print(&position_board, fen);
}

// While "go perft" counts, the commands that come in are read as during a
// search: "stop" ends the count, "isready" and "uci" are answered, "quit"
// quits, and the commands that would change the game are ignored.
bool perft_stop() {
    while (!search_info.stop_requested && input_available()) loop_step();
    return search_info.stop_requested;
}

void print_perft(const char* argument) {
    int depth = 0;
    if (!cli_read_depth(argument, PERFT_MAX_DEPTH, &depth)) {
        send("info string go perft: the depth must be a number from 1 to %d", PERFT_MAX_DEPTH);
        return;
    }
    // The count runs on a copy: the game board is never touched.
    static Board board;
    board = position_board;
    engine_state.searching = true;
    search_info.stop_requested = false;
    cli_perft_divide(&board, depth, perft_stop);
    search_info.stop_requested = false;
    engine_state.searching = false;
}

// The benchmark sets every option to its default and plays its own
// positions; the session's options, table size and position come back after.
void run_bench(const char* argument) {
    int depth = BENCH_DEFAULT_DEPTH;
    if (argument[0] != '\0' && !cli_read_depth(argument, BENCH_MAX_DEPTH, &depth)) {
        send("info string bench: the depth must be a number from 1 to %d", BENCH_MAX_DEPTH);
        return;
    }
    std::string saved[OPTION_COUNT];
    for (int i = 0; i < OPTION_COUNT && option_table[i].name != nullptr; i++)
        saved[i] = option_table[i].value != nullptr ? option_table[i].value : "";
    static Board game;
    game = position_board;

    bench_run(depth, true);

    for (int i = 0; i < OPTION_COUNT && option_table[i].name != nullptr; i++)
        option_set(option_table[i].name, saved[i].c_str());
    position_board = game;
    // What "setoption" reads again, and a table of the session's size.
    pawn_read_options();
    material_read_options();
    book_open();
    pst_init();
    eval_read_options();
    tt_allocate(option_get_int("Hash"));
    threads_set_count(option_get_int("Threads"));
}

// The text after the command word: "" when there is none.
bool command_is(const char* line, const char* word, const char** argument) {
    const size_t length = strlen(word);
    if (strncmp(line, word, length) != 0) return false;
    if (line[length] != '\0' && line[length] != ' ') return false;
    const char* rest = line + length;
    while (*rest == ' ') rest++;
    *argument = rest;
    return true;
}

}  // namespace

void debug_position_set(const char* fen) {
    // The sixth blank-separated field, when it is a number of 1 or more.
    const char* p = fen;
    for (int field = 0; field < 5 && *p != '\0'; field++) {
        while (*p == ' ') p++;
        while (*p != '\0' && *p != ' ') p++;
    }
    while (*p == ' ') p++;
    long number = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (number <= MOVE_NUMBER_MAX) number = number * 10 + (*p - '0');
    game_move_number =
        number < 1 ? 1 : (number > MOVE_NUMBER_MAX ? MOVE_NUMBER_MAX : static_cast<int>(number));
}

void debug_move_played(const Board* board) {
    if (board->side_to_move == WHITE && game_move_number < MOVE_NUMBER_MAX) game_move_number++;
}

void board_to_fen(const Board* board, int move_number, char* text, int size) {
    std::string fen;
    for (int row = 11; row >= 4; row--) {
        int empty = 0;
        for (int column = 4; column <= 11; column++) {
            const Piece piece = board->squares[square_make(row, column)];
            if (piece == EMPTY) {
                empty++;
                continue;
            }
            if (empty > 0) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += piece_letter(piece);
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
        if (row > 4) fen += '/';
    }
    fen += board->side_to_move == WHITE ? " w " : " b ";
    if (board->castling == 0) fen += '-';
    if (board->castling & CASTLE_WHITE_SHORT) fen += 'K';
    if (board->castling & CASTLE_WHITE_LONG) fen += 'Q';
    if (board->castling & CASTLE_BLACK_SHORT) fen += 'k';
    if (board->castling & CASTLE_BLACK_LONG) fen += 'q';
    fen += ' ';
    if (board->en_passant == NO_SQUARE) {
        fen += '-';
    } else {
        char sq[3];
        square_text(board->en_passant, sq);
        fen += sq;
    }
    fen += ' ' + std::to_string(board->halfmove_clock) + ' ' + std::to_string(move_number);
    snprintf(text, static_cast<size_t>(size), "%s", fen.c_str());
}

bool debug_command(const char* line) {
    const char* argument = nullptr;
    if (string_equal(line, "d")) {
        print_board();
    } else if (string_equal(line, "eval")) {
        init();
        print_eval();
    } else if (command_is(line, "go perft", &argument)) {
        print_perft(argument);
    } else if (command_is(line, "bench", &argument)) {
        run_bench(argument);
    } else {
        return false;
    }
    return true;
}
