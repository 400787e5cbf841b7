// Reading and checking network files.

#include "eval/nnue/network.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Loads a network from bytes in memory or from a file into one aligned block of 16-bit arrays.
// nnue_read_file collects the bytes under a size limit and passes them to nnue_parse, which checks
// header, exact size, checksum and constants before it allocates or copies anything. On failure
// both return false and put the reason in the caller's string.
constexpr size_t HEADER_BYTES = 36;
constexpr size_t ALIGNMENT = 64;

// Assembles the value byte by byte, low byte first, so neither the alignment of p nor the host's
// byte order matters.
uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int16_t read_i16(const uint8_t* p) { return static_cast<int16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8); }

// 65 becomes 128, while 64 stays 64.
size_t round_up(size_t n) { return (n + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT; }

// The size of a valid file with this hidden size.
size_t file_size_for(size_t hidden) {
    // After the header come the input weights, the biases and two output weights per hidden unit,
    // 16 bits each, then the 32-bit output bias and the checksum. nnue_parse reads in this order,
    // so both must change together.
    return HEADER_BYTES + 2 * (NNUE_INPUTS * hidden + hidden + 2 * hidden) + 4 + 4;
}

void read_i16_array(const uint8_t* p, int16_t* out, size_t count) {
    for (size_t i = 0; i < count; i++) out[i] = read_i16(p + 2 * i);
}

}  // namespace

// This is 32-bit FNV-1a: the xor comes before the multiplication, and swapping them would change
// the checksums.
uint32_t nnue_checksum(const uint8_t* data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; i++) {
        hash ^= data[i];
        hash *= 16777619u;
    }
    return hash;
}

void nnue_free(Network* net) {
    // The weight and bias pointers lie inside this one block and must not be freed separately.
    free(net->memory);
    *net = Network{};
}

bool nnue_parse(const uint8_t* data, size_t size, Network* net, std::string* error) {
    // The old network is dropped before any check, so a failed parse leaves the net empty rather
    // than unchanged.
    nnue_free(net);
    if (size < HEADER_BYTES) {
        *error = "too short for a network file";
        return false;
    }
    if (memcmp(data, "VORNNNUE", 8) != 0) {
        *error = "not a network file";
        return false;
    }
    const uint32_t version = read_u32(data + 8);
    if (version != NNUE_VERSION) {
        *error = "version " + std::to_string(version) + ", not " + std::to_string(NNUE_VERSION);
        return false;
    }
    const uint32_t inputs = read_u32(data + 12);
    const uint32_t hidden = read_u32(data + 16);
    const uint32_t activation = read_u32(data + 20);
    if (inputs != NNUE_INPUTS) {
        *error = std::to_string(inputs) + " inputs, not " + std::to_string(NNUE_INPUTS);
        return false;
    }
    if (hidden == 0 || hidden > NNUE_MAX_HIDDEN) {
        *error = "hidden size " + std::to_string(hidden) + " out of range";
        return false;
    }
    if (activation > 1) {
        *error = "unknown activation " + std::to_string(activation);
        return false;
    }
    // With hidden already bounded, an exact match here keeps all the array reads below inside
    // data.
    if (size != file_size_for(hidden)) {
        *error = std::to_string(size) + " bytes, not the " + std::to_string(file_size_for(hidden)) +
                 " of its shape";
        return false;
    }
    // The last four bytes hold the checksum and are left out of it.
    if (nnue_checksum(data, size - 4) != read_u32(data + size - 4)) {
        *error = "bad checksum";
        return false;
    }
    const int32_t qa = static_cast<int32_t>(read_u32(data + 24));
    const int32_t qb = static_cast<int32_t>(read_u32(data + 28));
    const int32_t scale = static_cast<int32_t>(read_u32(data + 32));
    // The output divides by QA * QB, and the clamp needs a positive QA.
    if (qa <= 0 || qa > 32767 || qb <= 0 || qb > 32767 || scale <= 0 || scale > 1000000) {
        *error = "quantisation constants out of range";
        return false;
    }

    const size_t h = hidden;
    // Each part is rounded up so that the next one also starts on a 64-byte boundary.
    const size_t weight_bytes = round_up(NNUE_INPUTS * h * 2);
    const size_t bias_bytes = round_up(h * 2);
    const size_t output_bytes = round_up(2 * h * 2);
    // Aligned by hand: not every C library of the builds has aligned_alloc.
    void* raw = malloc(weight_bytes + bias_bytes + output_bytes + ALIGNMENT);
    if (raw == nullptr) {
        *error = "out of memory";
        return false;
    }
    // Keeps the pointer malloc returned, since free needs that one and not the aligned address.
    net->memory = raw;
    // Moves forward by 1 to 64 bytes, which the extra ALIGNMENT bytes cover: a remainder of 16
    // adds 48, and an already aligned block moves by a full 64.
    char* memory = static_cast<char*>(raw) + (ALIGNMENT - reinterpret_cast<uintptr_t>(raw) % ALIGNMENT);
    net->weights = reinterpret_cast<int16_t*>(memory);
    net->biases = reinterpret_cast<int16_t*>(memory + weight_bytes);
    net->output_weights = reinterpret_cast<int16_t*>(memory + weight_bytes + bias_bytes);
    const uint8_t* p = data + HEADER_BYTES;
    read_i16_array(p, net->weights, NNUE_INPUTS * h);
    p += 2 * NNUE_INPUTS * h;
    read_i16_array(p, net->biases, h);
    p += 2 * h;
    read_i16_array(p, net->output_weights, 2 * h);
    p += 4 * h;
    net->output_bias = static_cast<int32_t>(read_u32(p));
    net->hidden = static_cast<int>(hidden);
    net->activation = static_cast<int>(activation);
    net->qa = qa;
    net->qb = qb;
    net->scale = scale;
    bool narrow = true;
    for (size_t j = 0; j < 2 * h; j++) {
        // Tells whether every output weight times qa fits in 16 bits. With qa 255, a weight of 128
        // gives 32640 and fits, but 129 gives 32895 and clears the flag.
        const int32_t product = static_cast<int32_t>(net->output_weights[j]) * qa;
        if (product > 32767 || product < -32767) narrow = false;
    }
    net->narrow_product = narrow;
    return true;
}

// A failure to open or read, or an oversized file, returns before nnue_parse and so leaves the old
// network in place.
bool nnue_read_file(const char* path, Network* net, std::string* error) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        *error = std::string("cannot open: ") + strerror(errno);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    // A valid file is never larger than the largest shape's size.
    const size_t limit = file_size_for(NNUE_MAX_HIDDEN) + 1;
    // Stops soon after the limit is passed, so a huge file is never read whole.
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= limit)
        bytes.insert(bytes.end(), buffer, buffer + n);
    // The error state must be read before fclose ends the stream's life.
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        *error = "read error";
        return false;
    }
    if (bytes.size() > limit) {
        *error = "too large for a network file";
        return false;
    }
    return nnue_parse(bytes.data(), bytes.size(), net, error);
}
