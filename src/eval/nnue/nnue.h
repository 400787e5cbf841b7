// The learned evaluation: the network in use (the built-in one or an
// "EvalFile"), the accumulator stack of each search thread and the integer
// forward pass.
#pragma once

#include <cstdint>
#include <string>

#include "eval/nnue/network.h"

struct Board;

// Set by eval_read_options: "Use NNUE" on, "Classic Search" and
// "UCI_LimitStrength" off and a network loaded; the static evaluation is
// then the network's.
extern bool nnue_enabled;

// The network in use (the built-in one until a file is loaded); its
// hidden size is 0 when none could be loaded.
const Network* nnue_network();
// "built-in" or the path of the file in use.
const std::string& nnue_network_name();

// Loads the built-in network unless one is in use already.
void nnue_init();
// Makes the file the network in use (an empty path or "<empty>": the
// built-in one). On failure the network in use stays and message says why;
// on success it names what is in use. Called while no search runs.
bool nnue_use_file(const char* path, std::string* message);

// At the root of every search on a thread (the board the search plays on):
// sets up the thread's stack on the board when the network is enabled, and
// removes it otherwise, so that make and unmake keep it from there on.
void nnue_search_root(const Board* board);
// Gives back the thread's stack (a search thread that ends).
void nnue_thread_end();

// The network's score of the board, centipawns from the side to move's view:
// from the thread's stack when its top is this position, else from sums
// computed from the board.
int nnue_evaluate(const Board* board);

// The pieces of the evaluation, for tests and tools.
// The sums of both perspectives ([2][H], white's first) computed from the board.
void nnue_refresh(const Network* net, const Board* board, int16_t* sums);
// The output for the sums of the side to move and of the other side.
int nnue_output(const Network* net, const int16_t* us, const int16_t* them);
// The sums of the top of this thread's stack, computed now (nullptr when the
// thread has no stack, its top is beyond its capacity or not this position).
const int16_t* nnue_stack_sums(const Board* board);
