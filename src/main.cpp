// Entry point: the UCI engine, or one of the command-line tools.

#include <cstdio>
#include <cstring>

#include "board/perft.h"
#include "eval/eval.h"
#include "search/bench.h"
#include "shell/loop.h"

int main(int argc, char** argv) {
    if (argc >= 2) {
        if (strcmp(argv[1], "perft") == 0) return perft_command(argc, argv);
        if (strcmp(argv[1], "eval") == 0) return eval_command(argc, argv);
        if (strcmp(argv[1], "bench") == 0) return bench_command(argc, argv);
        fprintf(stderr,
                "usage: vorn                  the UCI engine\n"
                "       vorn perft [--chess960] DEPTH [FEN]\n"
                "       vorn eval [FEN]\n"
                "       vorn bench [DEPTH]\n");
        return 1;
    }
    engine_startup(true);
    loop();
}
