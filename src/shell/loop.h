// Start-up, the command loop and its gating while a search runs.
#pragma once

struct EngineState {
    bool initialised;
    bool searching;
    bool delay_bestmove;
    bool bestmove_pending;
};

extern EngineState engine_state;

// The start-up steps before the loop: unbuffered streams, random seed, banner
// (these three only for the UCI engine), options, fixed tables, empty
// transposition table, closed book. The command-line tools skip the first three.
void engine_startup(bool uci);
[[noreturn]] void loop();
void loop_step();
// Dispatches one command line (the body of loop_step), read as words.
void loop_dispatch(char* line);
// The line rewritten in place as its words: the protocol lets a GUI put any
// run of blanks and tabs before, between and after them, and the commands
// are matched on single blanks. After the word "value" of a "setoption" the
// text is kept as written (a file name may hold two blanks in a row), only
// without the white space around it.
void command_normalise(char* line);
void init();
// "ucinewgame" and the "Clear Hash" button: the transposition table and the
// move-ordering tables emptied (nothing to do before the first use).
void clear_hash();
