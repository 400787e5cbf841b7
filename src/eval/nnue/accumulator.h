// The accumulators of the learned evaluation: per search thread, a stack
// with one entry per move made since the search's root. Making a move only
// notes which men left and reached which squares (at most two of each);
// the sums of an entry are computed when an evaluation asks for them, from
// the nearest computed entry below it, or from the board when that is far.
// Taking a move back drops the top entry. The null move pushes an entry
// without changes.
//
// The board includes this header (a named exception to the layers) so that
// make and unmake keep the stack in step; with the network off the thread
// has no stack, and the hooks are one test.
#pragma once

#include <cstdint>

// A man as the notes give it: piece index (0..11, colour = index & 1, kind =
// index >> 1) * 64 + 64-square index.
inline int nnue_man(int piece_index, int square_index) { return piece_index * 64 + square_index; }

struct NnueEntry {
    uint64_t key;   // the position's key after the move
    int16_t* sums;  // [2][H]: white's perspective, then black's
    bool computed;
    uint8_t removed_count;
    uint8_t added_count;
    uint16_t removed[2];
    uint16_t added[2];
};

struct NnueStack {
    NnueEntry* entries;
    int capacity;
    int top;  // may pass capacity - 1: the entries above are then not kept
    int hidden;
    uint32_t generation;  // the network's, when the base was set
    void* memory;
};

// The stack of this thread's search while it uses the network, else nullptr.
extern thread_local NnueStack* nnue_stack;

// The entry for a move just made, to be filled by the caller (changes and
// key), or nullptr when the thread keeps no stack or it is full.
inline NnueEntry* nnue_push() {
    NnueStack* stack = nnue_stack;
    if (stack == nullptr) return nullptr;
    const int top = ++stack->top;
    if (top >= stack->capacity) return nullptr;
    NnueEntry* entry = &stack->entries[top];
    entry->computed = false;
    entry->removed_count = 0;
    entry->added_count = 0;
    return entry;
}

inline void nnue_pop() {
    NnueStack* stack = nnue_stack;
    if (stack != nullptr) stack->top--;
}
