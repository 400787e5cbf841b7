// The parallel search: helper threads that search the same root as the main
// thread, at the same time, and share the transposition table with it.
#pragma once

#include <cstdint>

struct Board;
struct MoveList;

constexpr int THREADS_MIN = 1;
constexpr int THREADS_MAX = 256;

// Set on a helper thread (false on the main thread).
extern thread_local bool thread_is_helper;

// Runs work() on a new thread of its own, which nobody waits for (a job
// beside the searches, such as building a table). False when the system
// refuses the thread.
bool thread_start_detached(void (*work)());

// The number of searching threads, the main thread included, cut to
// THREADS_MIN..THREADS_MAX. Called between searches only: helpers are started
// or ended at once. When the system refuses a thread, fewer search and an
// "info string" says so. Returns the number in effect.
int threads_set_count(int count);
int threads_count();

// Called by the main thread once its root is set up (board, ordered root
// moves, settings, table generation): every helper searches that root until
// threads_stop, which only gives the stop, so that the best move goes out
// without waiting for the helpers. threads_wait gives the stop too and
// returns once no helper searches any more: called before anything the
// helpers read or write is changed (the next search's set-up, the table's
// size or contents, the options, the pool, the exit).
void threads_start(const Board* board, const MoveList* root);
void threads_stop();
void threads_wait();
// At the start of every search, before its set-up: threads_wait, and the
// helpers' counters back at zero (a search without helpers, a book move or
// no legal move, reports only its own nodes).
void threads_begin();

// After the node limit ended the main thread's search: returns once every
// helper has searched the rest of its share of the budget and stopped by
// itself (no stop is given; see search_node_share).
void threads_finish();

// "go nodes": the budget of nodes the threads of a search share. Set by the
// main thread before the helpers start (0: no limit); node_budget_take gives
// up to `most` nodes of what is left (0 once it is spent).
constexpr uint64_t NODE_SHARE_SIZE = 1000;
void node_budget_set(uint64_t limit);
uint64_t node_budget_take(uint64_t most);

// What the helpers have done in the current search so far, as they last
// published it (at every check, and when they stop).
uint64_t threads_helper_nodes();
uint64_t threads_helper_claimed();

// A helper's periodic check, from search_check: publishes its counters and
// leaves its search (by its abort point) once the stop is given.
void thread_helper_check();
