// Helpers shared by the command-line tools: start-up without the UCI banner
// and the FEN text given on the command line.

#include "shell/cli.h"

#include <cstring>

#include "board/board.h"
#include "shell/loop.h"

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
