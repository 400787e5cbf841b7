// The thread pool of the parallel search.
//
// Where the shared state lives and who writes it:
// - The transposition table (tt.cpp) is shared: every thread probes and
//   stores its slots with relaxed atomic 64-bit words, and a probe rejects a
//   slot torn by two writers (see TransEntry). Its size, generation, age
//   table and overwrite mode are written by the main thread between searches
//   (or before threads_start) and only read while helpers search.
// - The search settings, the evaluation weights and every table computed at
//   start-up or at a "setoption" are written by the main thread while no
//   helper searches, and read by all.
// - Everything a search writes is per thread (thread_local): the search
//   records (search_info, search_root, search_best, search_limits, the
//   board), killers and history, the quiescence check limit, the material,
//   pawn, shelter and score caches, and the count of table slots claimed.
// - The pool state below (the helpers, the root copy, the search serial, the
//   number of helpers still searching) is written under pool_mutex; the stop
//   flag and each helper's published counters are atomics, written by one
//   side and read by the other.
// - Only the main thread reads commands, applies the time rules, prints and
//   gives the best move; a helper's results stay in its own records and are
//   seen only through the table.

#include "search/thread.h"

#include <atomic>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include "base/io.h"
#include "board/board.h"
#include "board/movegen.h"
#include "eval/eval.h"
#include "eval/king.h"
#include "eval/material.h"
#include "eval/nnue/nnue.h"
#include "eval/pawn.h"
#include "search/picker.h"
#include "search/search.h"
#include "search/settings.h"
#include "search/tt.h"

thread_local bool thread_is_helper = false;

namespace {

// Deep lines keep their move lists on the stack, and the thread's own records
// may be placed in its stack area: a generous reservation, only address space
// until it is used.
constexpr size_t HELPER_STACK_BYTES = size_t(64) << 20;
// A helper checks for the stop more often than the main thread reads its
// input, so that every thread has ended soon after the main one decides to.
constexpr int HELPER_CHECK_INTERVAL = 1000;
constexpr int MAX_HELPER_DEPTH = 63;

#ifdef _WIN32
struct Lock {
    SRWLOCK lock = SRWLOCK_INIT;
    void take() { AcquireSRWLockExclusive(&lock); }
    void give() { ReleaseSRWLockExclusive(&lock); }
};
struct Signal {
    CONDITION_VARIABLE cond = CONDITION_VARIABLE_INIT;
    void wait(Lock* lock) { SleepConditionVariableSRW(&cond, &lock->lock, INFINITE, 0); }
    void all() { WakeAllConditionVariable(&cond); }
};
typedef HANDLE ThreadHandle;
#else
struct Lock {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    void take() { pthread_mutex_lock(&mutex); }
    void give() { pthread_mutex_unlock(&mutex); }
};
struct Signal {
    pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
    void wait(Lock* lock) { pthread_cond_wait(&cond, &lock->mutex); }
    void all() { pthread_cond_broadcast(&cond); }
};
typedef pthread_t ThreadHandle;
#endif

struct Helper {
    int id;                 // 1 for the first helper; the main thread is 0
    uint64_t start_serial;  // the search serial when it was started
    ThreadHandle handle;
    std::atomic<uint64_t> nodes;
    std::atomic<uint64_t> claimed;
};

Lock pool_mutex;
Signal pool_wake;  // helpers wait for a search or for their end
Signal pool_idle;  // the main thread waits for the helpers to stop
Helper* helpers[THREADS_MAX];
int helper_count = 0;   // helpers that run (written by the main thread)
int helper_target = 0;  // a helper whose index is at or beyond it ends
uint64_t search_serial = 0;
int helpers_searching = 0;
bool exit_hook_set = false;
std::atomic<bool> helpers_stop{false};
// "go nodes": whether the search has a node limit (written by the main thread
// before threads_start) and the nodes of it not yet given out.
bool budget_limited = false;
std::atomic<uint64_t> budget_left{0};

// The root of the current search, copied by threads_start.
Board root_board;
MoveList root_list;

thread_local Helper* this_helper = nullptr;
thread_local Board helper_board;

void helper_board_copy() {
    constexpr size_t head = offsetof(Board, key_history);
    size_t keys = static_cast<size_t>(root_board.key_history_size) * sizeof root_board.key_history[0];
    std::memcpy(&helper_board, &root_board, head);
    std::memcpy(helper_board.key_history, root_board.key_history, keys);
    nnue_search_root(&helper_board);
}

// One helper search: iterative deepening over the root, every other helper
// one ply deeper than the iteration, so that the threads do not all search
// the same tree in step and fill the table with entries for each other.
void helper_search(Helper* helper) {
    search_clear();
    search_info.check_interval = HELPER_CHECK_INTERVAL;
    search_info.check_countdown = HELPER_CHECK_INTERVAL;
    search_info.can_stop = true;
    search_limits.infinite = true;
    search_limits.multipv_last = 0;
    search_info.multipv = 0;
    search_root.list = root_list;
    ordering_clear();
    eval_thread_start();
    qs_check_limit = 1 - search_settings.qs_check_plies;
    tt_claimed = 0;
    // "go nodes": the helper searches shares of the budget; none when it is spent.
    search_limits.nodes_are_limited = budget_limited;
    if (budget_limited && !search_node_share()) return;  // its counters stay at 0 (threads_start)

    // thread_helper_check comes back here (setjmp returns 1) at the stop.
    if (setjmp(search_info.abort_point) == 0) {
        const int skew = helper->id & 1;
        for (int iteration = 1; iteration + skew <= MAX_HELPER_DEPTH; iteration++) {
            const int depth = iteration + skew;
            search_info.depth = depth;
            search_root.fail_low = false;
            search_root.best_changed = false;
            helper_board_copy();
            search_full_root(&search_root.list, &helper_board, depth, iteration == 1);
            if (helpers_stop.load(std::memory_order_relaxed)) break;
        }
    }
    helper->nodes.store(search_info.node_count, std::memory_order_relaxed);
    helper->claimed.store(tt_claimed, std::memory_order_relaxed);
}

void helper_main(Helper* helper) {
    this_helper = helper;
    thread_is_helper = true;
    search_detached = true;
    // This thread's evaluation caches.
    material_init();
    pawn_table_init();
    shelter_cache[0].key = 1;  // slot 0 holds a key that cannot belong there (see king_attack_init)

    pool_mutex.take();
    uint64_t seen = helper->start_serial;
    while (true) {
        while (search_serial == seen && helper->id <= helper_target) pool_wake.wait(&pool_mutex);
        if (helper->id > helper_target) break;
        seen = search_serial;
        pool_mutex.give();

        helper_search(helper);

        pool_mutex.take();
        if (--helpers_searching == 0) pool_idle.all();
    }
    pool_mutex.give();

    free(material_table);
    free(pawn_table);
    material_table = nullptr;
    pawn_table = nullptr;
    eval_thread_end();
}

#ifdef _WIN32
DWORD WINAPI helper_entry(LPVOID helper) {
    helper_main(static_cast<Helper*>(helper));
    return 0;
}

bool thread_create(Helper* helper) {
    helper->handle = CreateThread(nullptr, HELPER_STACK_BYTES, helper_entry, helper,
                                  STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    return helper->handle != nullptr;
}

void thread_join(Helper* helper) {
    WaitForSingleObject(helper->handle, INFINITE);
    CloseHandle(helper->handle);
}

DWORD WINAPI detached_entry(LPVOID work) {
    reinterpret_cast<void (*)()>(work)();
    return 0;
}
#else
void* helper_entry(void* helper) {
    helper_main(static_cast<Helper*>(helper));
    return nullptr;
}

bool thread_create(Helper* helper) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, HELPER_STACK_BYTES);
    int error = pthread_create(&helper->handle, &attributes, helper_entry, helper);
    pthread_attr_destroy(&attributes);
    return error == 0;
}

void thread_join(Helper* helper) { pthread_join(helper->handle, nullptr); }

void* detached_entry(void* work) {
    reinterpret_cast<void (*)()>(work)();
    return nullptr;
}
#endif

// At exit (a "quit" or the end of the input, possibly during a search): no
// helper may still be searching while the program's state is torn down.
void threads_at_exit() { threads_wait(); }

}  // namespace

bool thread_start_detached(void (*work)()) {
#ifdef _WIN32
    HANDLE handle = CreateThread(nullptr, 0, detached_entry, reinterpret_cast<LPVOID>(work), 0, nullptr);
    if (handle == nullptr) return false;
    CloseHandle(handle);
    return true;
#else
    pthread_t handle;
    if (pthread_create(&handle, nullptr, detached_entry, reinterpret_cast<void*>(work)) != 0) return false;
    pthread_detach(handle);
    return true;
#endif
}

int threads_set_count(int count) {
    if (count < THREADS_MIN) count = THREADS_MIN;
    if (count > THREADS_MAX) count = THREADS_MAX;
    const int wanted = count - 1;
    threads_wait();
    if (!exit_hook_set) {
        atexit(threads_at_exit);
        exit_hook_set = true;
    }

    if (wanted < helper_count) {
        pool_mutex.take();
        helper_target = wanted;
        pool_wake.all();
        pool_mutex.give();
        for (int i = wanted; i < helper_count; i++) {
            thread_join(helpers[i]);
            delete helpers[i];
            helpers[i] = nullptr;
        }
        helper_count = wanted;
    }

    pool_mutex.take();
    helper_target = wanted;
    pool_mutex.give();
    while (helper_count < wanted) {
        Helper* helper = new Helper;
        helper->id = helper_count + 1;
        helper->start_serial = search_serial;
        helper->nodes.store(0);
        helper->claimed.store(0);
        if (!thread_create(helper)) {
            delete helper;
            pool_mutex.take();
            helper_target = helper_count;
            pool_mutex.give();
            send("info string Threads %d cannot be started; %d search", count, helper_count + 1);
            break;
        }
        helpers[helper_count++] = helper;
    }
    return helper_count + 1;
}

int threads_count() { return helper_count + 1; }

void threads_start(const Board* board, const MoveList* root) {
    if (helper_count == 0) return;
    threads_wait();
    pool_mutex.take();
    std::memcpy(&root_board, board, sizeof root_board);
    root_list = *root;
    for (int i = 0; i < helper_count; i++) {
        helpers[i]->nodes.store(0, std::memory_order_relaxed);
        helpers[i]->claimed.store(0, std::memory_order_relaxed);
    }
    helpers_stop.store(false, std::memory_order_relaxed);
    helpers_searching = helper_count;
    search_serial++;
    pool_wake.all();
    pool_mutex.give();
}

void threads_stop() {
    if (helper_count == 0) return;
    helpers_stop.store(true, std::memory_order_relaxed);
}

void threads_wait() {
    if (helper_count == 0) return;
    helpers_stop.store(true, std::memory_order_relaxed);
    pool_mutex.take();
    while (helpers_searching > 0) pool_idle.wait(&pool_mutex);
    pool_mutex.give();
}

void threads_finish() {
    if (helper_count == 0) return;
    pool_mutex.take();
    while (helpers_searching > 0) pool_idle.wait(&pool_mutex);
    pool_mutex.give();
}

void node_budget_set(uint64_t limit) {
    budget_limited = limit > 0;
    budget_left.store(limit, std::memory_order_relaxed);
}

uint64_t node_budget_take(uint64_t most) {
    uint64_t left = budget_left.load(std::memory_order_relaxed);
    while (left > 0) {
        const uint64_t share = left < most ? left : most;
        if (budget_left.compare_exchange_weak(left, left - share, std::memory_order_relaxed)) return share;
    }
    return 0;
}

void threads_begin() {
    threads_wait();
    for (int i = 0; i < helper_count; i++) {
        helpers[i]->nodes.store(0, std::memory_order_relaxed);
        helpers[i]->claimed.store(0, std::memory_order_relaxed);
    }
}

uint64_t threads_helper_nodes() {
    uint64_t total = 0;
    for (int i = 0; i < helper_count; i++) total += helpers[i]->nodes.load(std::memory_order_relaxed);
    return total;
}

uint64_t threads_helper_claimed() {
    uint64_t total = 0;
    for (int i = 0; i < helper_count; i++) total += helpers[i]->claimed.load(std::memory_order_relaxed);
    return total;
}

void thread_helper_check() {
    Helper* helper = this_helper;
    helper->nodes.store(search_info.node_count, std::memory_order_relaxed);
    helper->claimed.store(tt_claimed, std::memory_order_relaxed);
    if (helpers_stop.load(std::memory_order_relaxed)) longjmp(search_info.abort_point, 1);
    // "go nodes": at the end of its share the helper takes the next; it stops
    // once the budget is spent.
    if (search_limits.nodes_are_limited && !search_node_share()) longjmp(search_info.abort_point, 1);
}
