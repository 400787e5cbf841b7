// Move-path enumeration: counts the leaves of the legal move tree, which
// checks the generator and make/unmake against published totals.

#include "board/perft.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/makemove.h"
#include "board/movegen.h"
#include "shell/cli.h"
#include "base/io.h"
#include "shell/position.h"

namespace {

// Deep enough for any count that can finish, and well inside the key
// history's reserve and the stack.
constexpr int PERFT_MAX_DEPTH = 64;

bool perft_read_depth(const char* text, int* depth) {
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > PERFT_MAX_DEPTH) return false;
    *depth = static_cast<int>(value);
    return true;
}

}  // namespace

// The last ply is counted from the legal list without playing its moves.
uint64_t perft(Board* board, int depth) {
    if (depth <= 0) return 1;
    MoveList list;
    movegen_legal(board, &list);
    if (depth == 1) return static_cast<uint64_t>(list.size);
    uint64_t nodes = 0;
    for (int i = 0; i < list.size; i++) {
        UndoRecord undo;
        board_make_move(board, &undo, list.move[i]);
        nodes += perft(board, depth - 1);
        board_unmake_move(board, &undo, list.move[i]);
    }
    return nodes;
}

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
    if (argc < 3 || !perft_read_depth(argv[2], &depth)) {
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

    MoveList list;
    movegen_legal(&board, &list);
    uint64_t total = 0;
    for (int i = 0; i < list.size; i++) {
        UndoRecord undo;
        board_make_move(&board, &undo, list.move[i]);
        uint64_t nodes = perft(&board, depth - 1);
        board_unmake_move(&board, &undo, list.move[i]);
        total += nodes;
        char text[8];
        move_to_string(list.move[i], text, sizeof text);
        printf("%s: %" PRIu64 "\n", text, nodes);
    }
    printf("\nNodes searched: %" PRIu64 "\n", total);
    return 0;
}
