// The learned evaluation: the network in use, the accumulator stacks and the
// integer forward pass. The loops are plain 16-bit and 32-bit arithmetic
// over arrays that the compiler vectorises with the build's instruction set
// (SSE2 for the portable build, AVX2 for "make native").

#include "eval/nnue/nnue.h"

#include <cstdlib>
#include <cstring>

#if defined(__AVX2__) || defined(__SSE2__)
#include <immintrin.h>
#define VORN_NNUE_X86 1
#endif

#include "board/board.h"
#include "board/tables.h"
#include "eval/nnue/accumulator.h"

bool nnue_enabled = false;
thread_local NnueStack* nnue_stack = nullptr;

namespace {

#if defined(VORN_NNUE_X86)
// Sixteen-bit lanes: AVX2's 256-bit registers where the build has them
// ("make native" on this machine), SSE2's 128-bit ones otherwise (every
// x86-64 processor). Loads are unaligned: the arrays are aligned to 64 bytes,
// but a hidden size that is no multiple of 32 leaves the black half off it.
#if defined(__AVX2__)
using Vector = __m256i;
constexpr int LANES = 16;
inline Vector load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store(int16_t* p, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline Vector vadd(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
inline Vector vsub(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
inline Vector vzero() { return _mm256_setzero_si256(); }
inline Vector vset(int16_t x) { return _mm256_set1_epi16(x); }
inline Vector vmin(Vector a, Vector b) { return _mm256_min_epi16(a, b); }
inline Vector vmax(Vector a, Vector b) { return _mm256_max_epi16(a, b); }
inline Vector vmullo(Vector a, Vector b) { return _mm256_mullo_epi16(a, b); }
inline Vector vmadd(Vector a, Vector b) { return _mm256_madd_epi16(a, b); }
inline Vector vadd32(Vector a, Vector b) { return _mm256_add_epi32(a, b); }
inline int64_t vsum32(Vector v) {
    alignas(32) int32_t lane[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lane), v);
    int64_t sum = 0;
    for (int32_t x : lane) sum += x;
    return sum;
}
#else
using Vector = __m128i;
constexpr int LANES = 8;
inline Vector load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(int16_t* p, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline Vector vadd(Vector a, Vector b) { return _mm_add_epi16(a, b); }
inline Vector vsub(Vector a, Vector b) { return _mm_sub_epi16(a, b); }
inline Vector vzero() { return _mm_setzero_si128(); }
inline Vector vset(int16_t x) { return _mm_set1_epi16(x); }
inline Vector vmin(Vector a, Vector b) { return _mm_min_epi16(a, b); }
inline Vector vmax(Vector a, Vector b) { return _mm_max_epi16(a, b); }
inline Vector vmullo(Vector a, Vector b) { return _mm_mullo_epi16(a, b); }
inline Vector vmadd(Vector a, Vector b) { return _mm_madd_epi16(a, b); }
inline Vector vadd32(Vector a, Vector b) { return _mm_add_epi32(a, b); }
inline int64_t vsum32(Vector v) {
    alignas(16) int32_t lane[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), v);
    return int64_t(lane[0]) + lane[1] + lane[2] + lane[3];
}
#endif
#endif

// Entries of a stack: the search's height never passes 255, and the moves
// the search makes for other purposes (legality tests, storing the line) are
// taken back at once; beyond it the stack keeps counting without entries.
constexpr int STACK_CAPACITY = 512;
// An entry this many moves above the nearest computed one is computed from
// the board instead: about as many row additions as the board has men.
constexpr int REFRESH_DISTANCE = 12;

Network builtin_network;
Network file_network;
const Network* current = &builtin_network;
std::string current_name = "built-in";
// Counts the networks put in use: a stack set up under another is stale.
uint32_t generation = 1;

thread_local NnueStack* own_stack = nullptr;
alignas(64) thread_local int16_t scratch[2 * NNUE_MAX_HIDDEN];

void stack_free(NnueStack* stack) {
    if (stack == nullptr) return;
    free(stack->memory);
    free(stack->entries);
    free(stack);
}

NnueStack* stack_make(int hidden) {
    NnueStack* stack = static_cast<NnueStack*>(calloc(1, sizeof(NnueStack)));
    if (stack == nullptr) return nullptr;
    const size_t row = static_cast<size_t>(2 * hidden) * sizeof(int16_t);
    const size_t stride = (row + 63) / 64 * 64;
    stack->entries = static_cast<NnueEntry*>(calloc(STACK_CAPACITY, sizeof(NnueEntry)));
    stack->memory = malloc(stride * STACK_CAPACITY + 64);
    if (stack->entries == nullptr || stack->memory == nullptr) {
        stack_free(stack);
        return nullptr;
    }
    char* base = static_cast<char*>(stack->memory);
    base += 64 - reinterpret_cast<uintptr_t>(base) % 64;
    for (int i = 0; i < STACK_CAPACITY; i++)
        stack->entries[i].sums = reinterpret_cast<int16_t*>(base + stride * static_cast<size_t>(i));
    stack->capacity = STACK_CAPACITY;
    stack->hidden = hidden;
    return stack;
}

inline const int16_t* row_of(const Network* net, int perspective, int man) {
    const int index = man >> 6;
    const int feature = nnue_feature(perspective, index & 1, index >> 1, man & 63);
    return net->weights + static_cast<size_t>(feature) * static_cast<size_t>(net->hidden);
}

// out = in + add0 (+ add1) - sub0 (- sub1), in 16-bit arithmetic that wraps;
// one loop for each shape of move (a move, a capture, castling), so that no
// lane tests what the move changed.
template <int Added, int Removed>
void apply(int16_t* __restrict out, const int16_t* __restrict in, const int16_t* __restrict add0,
           const int16_t* __restrict add1, const int16_t* __restrict sub0, const int16_t* __restrict sub1,
           int n) {
    int j = 0;
#if defined(VORN_NNUE_X86)
    for (; j + LANES <= n; j += LANES) {
        Vector v = vsub(vadd(load(in + j), load(add0 + j)), load(sub0 + j));
        if (Added > 1) v = vadd(v, load(add1 + j));
        if (Removed > 1) v = vsub(v, load(sub1 + j));
        store(out + j, v);
    }
#endif
    for (; j < n; j++) {
        int x = in[j] + add0[j] - sub0[j];
        if (Added > 1) x += add1[j];
        if (Removed > 1) x -= sub1[j];
        out[j] = static_cast<int16_t>(x);
    }
}

// The sums of an entry from those of the entry below it.
void update(const Network* net, const NnueEntry* below, NnueEntry* entry) {
    const int h = net->hidden;
    for (int p = 0; p < 2; p++) {
        const int16_t* in = below->sums + p * h;
        int16_t* out = entry->sums + p * h;
        if (entry->added_count == 0 && entry->removed_count == 0) {
            memcpy(out, in, static_cast<size_t>(h) * sizeof(int16_t));
            continue;
        }
        const int16_t* add0 = row_of(net, p, entry->added[0]);
        const int16_t* add1 = entry->added_count > 1 ? row_of(net, p, entry->added[1]) : nullptr;
        const int16_t* sub0 = row_of(net, p, entry->removed[0]);
        const int16_t* sub1 = entry->removed_count > 1 ? row_of(net, p, entry->removed[1]) : nullptr;
        if (add1 != nullptr && sub1 != nullptr)
            apply<2, 2>(out, in, add0, add1, sub0, sub1, h);
        else if (sub1 != nullptr)
            apply<1, 2>(out, in, add0, add1, sub0, sub1, h);
        else
            apply<1, 1>(out, in, add0, add1, sub0, sub1, h);
    }
    entry->computed = true;
}

inline int clip(int x, int qa) { return x < 0 ? 0 : x > qa ? qa : x; }

// The two halves of the output: the sum of clip(a[j]) * w[j] (clipped ReLU)
// or of (clip(a[j]) * w[j]) * clip(a[j]) (squared, when every product of a
// weight and QA fits 16 bits). The vector lanes take pairs of products in
// int32, at most 2 * 32767 * 255 each, and are added into int64 every
// FLUSH steps, before any lane could overflow.
template <bool Squared>
int64_t dot(const int16_t* __restrict a, const int16_t* __restrict w, int n, int qa) {
    int64_t total = 0;
    int j = 0;
#if defined(VORN_NNUE_X86)
    constexpr int FLUSH = 64 * LANES;
    const Vector zero = vzero();
    const Vector top = vset(static_cast<int16_t>(qa));
    const int whole = n - n % (2 * LANES);
    while (j < whole) {
        const int end = j + FLUSH < whole ? j + FLUSH : whole;
        Vector lanes0 = zero, lanes1 = zero;
        for (; j < end; j += 2 * LANES) {
            const Vector v0 = vmin(vmax(load(a + j), zero), top);
            const Vector v1 = vmin(vmax(load(a + j + LANES), zero), top);
            const Vector w0 = load(w + j), w1 = load(w + j + LANES);
            lanes0 = vadd32(lanes0, Squared ? vmadd(vmullo(v0, w0), v0) : vmadd(v0, w0));
            lanes1 = vadd32(lanes1, Squared ? vmadd(vmullo(v1, w1), v1) : vmadd(v1, w1));
        }
        total += vsum32(lanes0) + vsum32(lanes1);
    }
#endif
    for (; j < n; j++) {
        const int v = clip(a[j], qa);
        total += Squared ? static_cast<int16_t>(v * w[j]) * v : v * w[j];
    }
    return total;
}

// The same for any weights: each term fits int32 as the format computes it
// (at most 32767 * QA * QA for QA up to 255), summed in int64.
int64_t dot_squared_wide(const int16_t* a, const int16_t* w, int n, int qa) {
    int64_t total = 0;
    for (int j = 0; j < n; j++) {
        const int64_t v = clip(a[j], qa);
        total += v * w[j] * v;
    }
    return total;
}

// The int32 value of a sum, as the format's int32 arithmetic leaves it.
inline int32_t as_int32(int64_t sum) { return static_cast<int32_t>(static_cast<uint32_t>(sum)); }

}  // namespace

const Network* nnue_network() { return current; }

const std::string& nnue_network_name() { return current_name; }

void nnue_init() {
    if (current->hidden > 0) return;
    std::string error;
    if (nnue_parse(nnue_builtin_data(), nnue_builtin_size(), &builtin_network, &error)) {
        current = &builtin_network;
        current_name = "built-in";
        generation++;
    }
}

bool nnue_use_file(const char* path, std::string* message) {
    if (path[0] == '\0' || strcmp(path, "<empty>") == 0) {
        nnue_init();
        if (current != &builtin_network) {
            current = &builtin_network;
            current_name = "built-in";
            generation++;
        }
        nnue_free(&file_network);
        *message =
            "EvalFile: the built-in network (" + std::to_string(current->hidden) + " hidden units) in use";
        return current->hidden > 0;
    }
    Network loaded;
    std::string error;
    if (!nnue_read_file(path, &loaded, &error)) {
        *message = "EvalFile " + std::string(path) + " refused (" + error +
                   "); the network in use stays: " + current_name;
        return false;
    }
    nnue_free(&file_network);
    file_network = loaded;  // the arrays move with the record
    current = &file_network;
    current_name = path;
    generation++;
    *message = "EvalFile " + std::string(path) + " loaded: " + std::to_string(loaded.hidden) +
               " hidden units, " + (loaded.activation == 0 ? "clipped" : "squared clipped") + " ReLU";
    return true;
}

void nnue_refresh(const Network* net, const Board* board, int16_t* sums) {
    const int h = net->hidden;
    const uint64_t occupied = board->occupied[WHITE] | board->occupied[BLACK];
    for (int p = 0; p < 2; p++) {
        int16_t* __restrict out = sums + p * h;
        memcpy(out, net->biases, static_cast<size_t>(h) * sizeof(int16_t));
        for (uint64_t set = occupied; set != 0; set &= set - 1) {
            const int s = __builtin_ctzll(set);
            const int man = nnue_man(piece_index[board->squares[square_from_index[s]]], s);
            const int16_t* __restrict row = row_of(net, p, man);
            int j = 0;
#if defined(VORN_NNUE_X86)
            for (; j + LANES <= h; j += LANES) store(out + j, vadd(load(out + j), load(row + j)));
#endif
            for (; j < h; j++) out[j] = static_cast<int16_t>(out[j] + row[j]);
        }
    }
}

int nnue_output(const Network* net, const int16_t* us, const int16_t* them) {
    const int h = net->hidden;
    const int qa = net->qa;
    const int16_t* w = net->output_weights;
    int64_t sum;
    if (net->activation == 0) {
        sum = as_int32(dot<false>(us, w, h, qa) + dot<false>(them, w + h, h, qa));
        sum += net->output_bias;
    } else {
        if (net->narrow_product)
            sum = as_int32(dot<true>(us, w, h, qa) + dot<true>(them, w + h, h, qa));
        else
            sum = as_int32(dot_squared_wide(us, w, h, qa) + dot_squared_wide(them, w + h, h, qa));
        sum = sum / qa + net->output_bias;
    }
    return static_cast<int>(sum * net->scale / (static_cast<int64_t>(qa) * net->qb));
}

void nnue_search_root(const Board* board) {
    if (!nnue_enabled) {
        nnue_stack = nullptr;
        return;
    }
    const Network* net = current;
    if (own_stack == nullptr || own_stack->hidden != net->hidden) {
        stack_free(own_stack);
        own_stack = stack_make(net->hidden);
    }
    nnue_stack = own_stack;
    if (own_stack == nullptr) return;  // no memory: evaluations compute from the board
    own_stack->top = 0;
    own_stack->generation = generation;
    NnueEntry* base = &own_stack->entries[0];
    base->key = board->position_key;
    base->added_count = base->removed_count = 0;
    nnue_refresh(net, board, base->sums);
    base->computed = true;
}

void nnue_thread_end() {
    nnue_stack = nullptr;
    stack_free(own_stack);
    own_stack = nullptr;
}

const int16_t* nnue_stack_sums(const Board* board) {
    NnueStack* stack = nnue_stack;
    if (stack == nullptr) return nullptr;
    const int top = stack->top;
    if (top < 0 || top >= stack->capacity || stack->generation != generation) return nullptr;
    NnueEntry* entry = &stack->entries[top];
    if (entry->key != board->position_key) return nullptr;
    if (entry->computed) return entry->sums;
    const Network* net = current;
    int below = top - 1;
    while (below > 0 && !stack->entries[below].computed) below--;
    if (top - below > REFRESH_DISTANCE) {
        nnue_refresh(net, board, entry->sums);
        entry->computed = true;
        return entry->sums;
    }
    for (int i = below + 1; i <= top; i++) update(net, &stack->entries[i - 1], &stack->entries[i]);
    return entry->sums;
}

int nnue_evaluate(const Board* board) {
    const Network* net = current;
    const int h = net->hidden;
    const int16_t* sums = nnue_stack_sums(board);
    if (sums == nullptr) {
        nnue_refresh(net, board, scratch);
        sums = scratch;
    }
    const int us = board->side_to_move;
    int value = nnue_output(net, sums + us * h, sums + (us ^ 1) * h);
    // Within the range of static scores, below the tablebase and mate ranges.
    constexpr int LIMIT = SCORE_TB_WIN_BOUND - 1;
    return value > LIMIT ? LIMIT : value < -LIMIT ? -LIMIT : value;
}
