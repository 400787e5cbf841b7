// Entry point: the UCI engine, or one of the command-line tools.

#include <csignal>

#include "shell/cli.h"
#include "shell/loop.h"

int main(int argc, char** argv) {
    if (argc >= 2) return cli_main(argc, argv);
#ifdef SIGPIPE
    // A GUI that closes our output should end us quietly: the failing write
    // ends the engine with status 0 (see send) instead of this signal.
    signal(SIGPIPE, SIG_IGN);
#endif
    engine_startup(true);
    loop();
}
