// Writes a valid network file of small random weights from a fixed seed:
// the stand-in built-in network until a trained one replaces it.
// Usage: nnue_placeholder FILE [HIDDEN] [SEED]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "eval/nnue/network.h"

namespace {

// Builds the network image in memory, then writes it out in one call. Numbers are appended low
// byte first whatever the host's byte order, so 0x0102 in two bytes becomes 02 01. All weights
// come from one generator state, so reordering the draws changes the file for a given seed.
void put(std::vector<uint8_t>* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: nnue_placeholder FILE [HIDDEN] [SEED]\n");
        return 1;
    }
    const int hidden = argc > 2 ? atoi(argv[2]) : 32;
    uint64_t state = argc > 3 ? strtoull(argv[3], nullptr, 10) : 1;
    // Text that is not a number becomes 0 in atoi and is refused here.
    if (hidden <= 0 || hidden > NNUE_MAX_HIDDEN) {
        fprintf(stderr, "nnue_placeholder: HIDDEN from 1 to %d\n", NNUE_MAX_HIDDEN);
        return 1;
    }
    auto next = [&state](int span) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The upper bits are used because the low bits of such a generator repeat quickly. A span
        // of 40 gives a remainder of 0 to 80, so -40 to 40.
        return static_cast<int>((state >> 33) % static_cast<uint64_t>(2 * span + 1)) - span;
    };
    std::vector<uint8_t> out;
    for (const char* c = "VORNNNUE"; *c != '\0'; c++) out.push_back(static_cast<uint8_t>(*c));
    put(&out, NNUE_VERSION, 4);
    put(&out, NNUE_INPUTS, 4);
    put(&out, static_cast<uint32_t>(hidden), 4);
    put(&out, 0, 4);    // clipped ReLU
    put(&out, 255, 4);  // QA
    put(&out, 64, 4);   // QB
    put(&out, 400, 4);  // SCALE
    for (int i = 0; i < NNUE_INPUTS * hidden; i++) put(&out, static_cast<uint16_t>(next(40)), 2);
    // Shifted to 20 to 100, so never negative.
    for (int i = 0; i < hidden; i++) put(&out, static_cast<uint16_t>(next(40) + 60), 2);
    for (int i = 0; i < 2 * hidden; i++) put(&out, static_cast<uint16_t>(next(30)), 2);
    put(&out, 0, 4);
    // The checksum is computed before put appends it, so it covers all bytes but its own.
    put(&out, nnue_checksum(out.data(), out.size()), 4);
    FILE* file = fopen(argv[1], "wb");
    // Buffered bytes may reach the disk only in fclose, so its result counts too.
    if (file == nullptr || fwrite(out.data(), 1, out.size(), file) != out.size() || fclose(file) != 0) {
        fprintf(stderr, "nnue_placeholder: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
