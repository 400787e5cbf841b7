// Entry point: the UCI engine, or one of the command-line tools.

#include <csignal>
#include <cstring>

#include "search/tablebase.h"
#include "shell/cli.h"
#include "shell/loop.h"

#ifdef __linux__
#include <unistd.h>
#endif

int main(int argc, char** argv) {
    // The check of Syzygy files, in a fresh copy of the engine.
    if (argc >= 2 && std::strcmp(argv[1], TB_CHECK_COMMAND) == 0) return tb_check_main(argc, argv);
    if (argc >= 2) return cli_main(argc, argv);
#ifdef __linux__
    if (access("/proc/self/exe", X_OK) == 0) tb_set_check_program("/proc/self/exe");
#endif
#ifdef SIGPIPE
    // A GUI that closes our output should end us quietly: the failing write
    // ends the engine with status 0 (see send) instead of this signal.
    signal(SIGPIPE, SIG_IGN);
#endif
    engine_startup(true);
    loop();
}
