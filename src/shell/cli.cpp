// The command-line tools: argument handling and printing for "vorn perft",
// "vorn eval" and "vorn bench", and the start-up they share.

#include "shell/cli.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/io.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "book/book.h"
#include "eval/eval.h"
#include "eval/material.h"
#include "eval/nnue/nnue.h"
#include "eval/pawn.h"
#include "eval/pst.h"
#include "search/bench.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"
#include "shell/datagen.h"
#include "shell/loop.h"
#include "shell/option.h"
#include "shell/position.h"

bool cli_read_depth(const char* text, int max, int* depth) {
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > max) return false;
    *depth = static_cast<int>(value);
    return true;
}

uint64_t cli_perft_divide(Board* board, int depth, bool (*stop)()) {
    MoveList list;
    movegen_legal(board, &list);
    PerftCheck check = {stop, PERFT_CHECK_INTERVAL, false};
    uint64_t total = 0;
    for (int i = 0; i < list.size && !check.stopped; i++) {
        UndoRecord undo;
        board_make_move(board, &undo, list.move[i]);
        uint64_t nodes = stop != nullptr ? perft_checked(board, depth - 1, &check) : perft(board, depth - 1);
        board_unmake_move(board, &undo, list.move[i]);
        total += nodes;
        char text[8];
        move_to_string(list.move[i], text, sizeof text);
        printf("%s: %" PRIu64 "%s\n", text, nodes, check.stopped ? " (partial)" : "");
    }
    printf("\nNodes searched: %" PRIu64 "%s\n", total, check.stopped ? " (partial)" : "");
    return total;
}

namespace {

void send_term(const char* name, const int value[2]) { send("%-14s %8d %8d", name, value[0], value[1]); }

}  // namespace

void cli_eval_print(const Board* board, const char* fen) {
    EvalTrace trace;
    eval_trace(board, -SCORE_MATE, SCORE_MATE, &trace);

    send("Position: %s", fen);
    send("%-14s %8s %8s", "Term (white)", "Opening", "Endgame");
    send_term("Material", trace.material);
    send_term("Piece-square", trace.piece_square);
    send_term("Pawns", trace.pawns);
    send_term("Pieces", trace.pieces);
    send_term("King safety", trace.king);
    send_term("Passers", trace.passers);
    send_term("Patterns", trace.patterns);
    send_term("Tempo", trace.tempo);
    send_term("Total", trace.total);
    send("Phase: %d (0 opening .. 256 endgame)", trace.phase);
    send("Scale: white %d/16, black %d/16 (material table: white %d/16, black %d/16)", trace.scale[WHITE],
         trace.scale[BLACK], trace.material_scale[WHITE], trace.material_scale[BLACK]);
    if (trace.exit == EVAL_EXIT_NO_WINNER) {
        send("Neither side can win: the later terms are not evaluated");
    } else if (trace.exit == EVAL_EXIT_LONE_KING) {
        send("Lone king against mating material: the lone-king rule replaces the terms");
        send("Rule score (white): %d", trace.blended);
    } else if (trace.exit == EVAL_EXIT_LAZY) {
        send("Lazy evaluation: the later terms are not evaluated");
        send("Blend (white): %d", trace.blended);
    } else {
        send("Blend (white): %d", trace.blended);
    }
    send("Side to move: %s", board->side_to_move == WHITE ? "white" : "black");
    // The learned evaluation of the same position, and the one in use.
    send("Classic evaluation: %d", trace.score);
    const Network* net = nnue_network();
    if (net->hidden > 0) {
        send("NNUE evaluation: %d (network %s, %d hidden units)", nnue_evaluate(board),
             nnue_network_name().c_str(), net->hidden);
    } else {
        send("NNUE evaluation: none (no network loaded)");
    }
    // The evaluation in use: with the network, the lone-king rule still
    // takes a bare king against mating material.
    send("Evaluation: %d", eval_position(board, -SCORE_MATE, SCORE_MATE));
}

namespace {

// "vorn perft DEPTH [FEN]": the count below each root move, then the total.
int perft_command(int argc, char** argv) {
    // Chess960: "vorn perft --chess960 DEPTH [FEN]" reads the FEN's castling
    // field and writes castling as Chess960 does.
    bool chess960 = argc >= 3 && strcmp(argv[2], "--chess960") == 0;
    if (chess960) {
        argv[2] = argv[1];
        argc--;
        argv++;
    }
    int depth = 0;
    if (argc < 3 || !cli_read_depth(argv[2], PERFT_MAX_DEPTH, &depth)) {
        fprintf(stderr, "usage: vorn perft [--chess960] DEPTH [FEN]   (DEPTH from 1 to %d)\n",
                PERFT_MAX_DEPTH);
        return 1;
    }
    cli_startup();
    if (chess960) board_chess960 = true;  // after the options took their defaults
    static char fen_buffer[LINE_SIZE];
    const char* fen = cli_fen(argc, argv, 3, fen_buffer, LINE_SIZE);
    static Board board;
    board_from_fen(&board, fen);
    if (chess960) board_from_fen(&position_board, fen);  // move text finds the castling rooks there
    cli_perft_divide(&board, depth);
    return 0;
}

// "vorn eval [FEN]": the terms of the evaluation.
int eval_command(int argc, char** argv) {
    cli_startup();
    static char buffer[LINE_SIZE];
    const char* fen = cli_fen(argc, argv, 2, buffer, LINE_SIZE);
    static Board board;
    board_from_fen(&board, fen);
    cli_eval_print(&board, fen);
    return 0;
}

// One line per benchmark position, printed as soon as it is searched.
void bench_print_position(int index) {
    char move[8];
    if (search_best[0].move == NO_MOVE)
        snprintf(move, sizeof move, "0000");
    else
        move_to_string(search_best[0].move, move, sizeof move);
    printf("%2d %-6s score %6d nodes %10" PRIu64 "  %s\n", index + 1, move, search_best[0].value,
           search_nodes(), bench_position(index));
}

// "vorn bench [--classic] [DEPTH] [THREADS]"; --classic searches with the
// classic settings, which reproduce the original design's bench exactly.
int bench_command(int argc, char** argv) {
    int depth = BENCH_DEFAULT_DEPTH;
    int threads = 1;
    int arg = 2;
    bool classic = argc > arg && strcmp(argv[arg], "--classic") == 0;
    if (classic) arg++;
    if ((argc > arg && !cli_read_depth(argv[arg], BENCH_MAX_DEPTH, &depth)) ||
        (argc > arg + 1 && !cli_read_depth(argv[arg + 1], THREADS_MAX, &threads)) || argc > arg + 2) {
        fprintf(stderr,
                "usage: vorn bench [--classic] [DEPTH] [THREADS]   (DEPTH from 1 to %d, default %d; THREADS "
                "from 1 "
                "to %d, default 1)\n",
                BENCH_MAX_DEPTH, BENCH_DEFAULT_DEPTH, THREADS_MAX);
        return 1;
    }
    engine_startup(false);
    bench_run(depth, true, threads, classic);
    return 0;
}

}  // namespace

// The classic settings: the original design's search and evaluation.
void cli_use_classic_settings() {
    option_set("Classic Search", "true");
    option_set("Use NNUE", "false");
}

int cli_main(int argc, char** argv) {
    if (strcmp(argv[1], "perft") == 0) return perft_command(argc, argv);
    if (strcmp(argv[1], "eval") == 0) return eval_command(argc, argv);
    if (strcmp(argv[1], "bench") == 0) return bench_command(argc, argv);
    if (strcmp(argv[1], "datagen") == 0) return datagen_command(argc, argv);
    fprintf(stderr,
            "usage: vorn                  the UCI engine\n"
            "       vorn perft [--chess960] DEPTH [FEN]\n"
            "       vorn eval [FEN]\n"
            "       vorn bench [--classic] [DEPTH] [THREADS]\n"
            "       vorn datagen [--threads N] [--positions N] [--nodes N] [--out FILE] [--seed N]\n"
            "                    [--openings EPD] [--random-plies K] [--syzygy DIR] [--nnue FILE]\n");
    return 1;
}

void cli_startup() {
    engine_startup(false);
    init();
}

const char* cli_fen(int argc, char** argv, int first, char* buffer, int size) {
    if (first >= argc) return START_FEN;
    int length = 0;
    buffer[0] = '\0';
    for (int i = first; i < argc; i++) {
        int piece = static_cast<int>(strlen(argv[i]));
        if (length + piece + 2 > size) break;
        if (i > first) buffer[length++] = ' ';
        memcpy(buffer + length, argv[i], static_cast<size_t>(piece));
        length += piece;
        buffer[length] = '\0';
    }
    return buffer;
}

uint64_t bench_run(int depth, bool print, int threads, bool classic) {
    // Default options apart from a fixed 16 MiB table and no book, so that no
    // file in the working directory can change the result; the settings that
    // depend on options are read again as after a "setoption". The classic
    // settings go on top of the defaults.
    option_init();
    if (classic) cli_use_classic_settings();
    option_set("Hash", "16");
    option_set("OwnBook", "false");
    char threads_text[16];
    snprintf(threads_text, sizeof threads_text, "%d", threads);
    option_set("Threads", threads_text);
    threads_set_count(threads);
    pawn_read_options();
    material_read_options();
    book_open();
    pst_init();
    eval_read_options();
    // A fresh table, whatever ran before: the first init() allocates one, and
    // otherwise it is allocated here.
    const bool first_init = !engine_state.initialised;
    init();
    if (!first_init) tt_allocate(option_get_int("Hash"));

    double elapsed = 0.0;
    const uint64_t total = bench_search(depth, print ? bench_print_position : nullptr, &elapsed);
    // The pool goes back to one thread, as the options now say.
    option_set("Threads", "1");
    threads_set_count(1);
    if (print) {
        const double nps = elapsed > 0.0 ? static_cast<double>(total) / elapsed : 0.0;
        printf("%" PRIu64 " nodes %.0f nps\n", total, nps);
    }
    return total;
}
