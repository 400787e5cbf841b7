// The learned evaluation's network: a first layer of 768 piece-square inputs
// per side to a hidden layer of H units, kept as an accumulator per side,
// and one integer output over both halves (the side to move's first).
//
// The file (version 1, little-endian):
//   0  char[8]  "VORNNNUE"
//   8  u32      version = 1
//   12 u32      inputs = 768
//   16 u32      H, 0 < H <= 4096
//   20 u32      activation: 0 clipped ReLU, 1 squared clipped ReLU
//   24 i32 QA, 28 i32 QB, 32 i32 SCALE
//   36 i16[768 * H]  first-layer weights, feature-major (feature f, unit j at f * H + j)
//   .. i16[H]        first-layer biases
//   .. i16[2 * H]    output weights: the side to move's half, then the other's
//   .. i32           output bias
//   .. u32           FNV-1a (32-bit) of every byte before it
// A man of colour c and kind t on square s (a1 = 0 .. h8 = 63) is, from the
// view of perspective p (0 white, 1 black), feature
//   (c == p ? 0 : 384) + t * 64 + (p == 0 ? s : s ^ 56).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int NNUE_INPUTS = 768;
constexpr int NNUE_MAX_HIDDEN = 4096;
constexpr uint32_t NNUE_VERSION = 1;

struct Network {
    int hidden = 0;      // H
    int activation = 0;  // 0 clipped ReLU, 1 squared clipped ReLU
    int qa = 0, qb = 0, scale = 0;
    // The squared activation may multiply a clipped value by its output
    // weight in 16 bits: every output weight times QA fits.
    bool narrow_product = false;
    int32_t output_bias = 0;
    // Aligned copies of the file's arrays (host order).
    int16_t* weights = nullptr;         // [768][H]
    int16_t* biases = nullptr;          // [H]
    int16_t* output_weights = nullptr;  // [2H]
    void* memory = nullptr;
};

// Parses and checks a network file's bytes into net (which is emptied first).
// False with the reason in error (a short text) when the bytes are not a
// valid version-1 file: wrong size for its shape, unknown magic, version,
// inputs or activation, H out of range, or a checksum that does not match.
bool nnue_parse(const uint8_t* data, size_t size, Network* net, std::string* error);
// Reads and parses a file; false with the reason (including a missing or
// unreadable file) in error.
bool nnue_read_file(const char* path, Network* net, std::string* error);
void nnue_free(Network* net);

// The FNV-1a 32-bit hash of the bytes, the network file's checksum.
uint32_t nnue_checksum(const uint8_t* data, size_t size);

// The network built into the program (src/eval/nnue/default.nnue).
const uint8_t* nnue_builtin_data();
size_t nnue_builtin_size();

// The first-layer feature of a man (colour, kind 0 pawn .. 5 king, 64-square
// index) from a perspective.
inline int nnue_feature(int perspective, int colour, int kind, int square) {
    return (colour == perspective ? 0 : 384) + kind * 64 + (perspective == 0 ? square : square ^ 56);
}
