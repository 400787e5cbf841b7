// Entry point: the UCI engine, or one of the command-line tools.

#include "shell/cli.h"
#include "shell/loop.h"

int main(int argc, char** argv) {
    if (argc >= 2) return cli_main(argc, argv);
    engine_startup(true);
    loop();
}
