// Measures book probes: writes a book of random records to a temporary file
// and times book_find and book_move on keys that are present and absent.
//
//   book_bench [RECORDS] [PROBES]     (defaults 200000 and 20000)

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "book/book.h"
#include "shell/loop.h"
#include "shell/option.h"

// Builds a throwaway opening book, then times three kinds of probe against it. The records go
// through write_book to a file in the temporary directory, which the engine opens through its
// BookFile option, so the probes run on a real file. Present keys, fresh random keys and the start
// position are timed in turn. The generator has a fixed seed, so runs with the same arguments use
// the same keys.
struct Record {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
};

// Writes the highest byte first: 796 (0x031C) in two bytes becomes 03 then 1C.
static void put_integer(std::vector<unsigned char>* bytes, uint64_t value, int size) {
    for (int i = size - 1; i >= 0; i--) bytes->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Takes the records by value, so sorting leaves the caller's order alone. Each record fills 8 + 2
// + 2 + 4 = 16 bytes.
static bool write_book(const std::string& path, std::vector<Record> records) {
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.key < b.key; });
    std::vector<unsigned char> bytes;
    bytes.reserve(records.size() * BOOK_RECORD_SIZE);
    for (const Record& record : records) {
        put_integer(&bytes, record.key, 8);
        put_integer(&bytes, record.move, 2);
        put_integer(&bytes, record.weight, 2);
        put_integer(&bytes, 0, 4);
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and a failed close counts too, since buffered
    // bytes may reach the disk only then.
    return fclose(file) == 0 && ok;
}

static double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int main(int argc, char** argv) {
    int record_count = argc > 1 ? atoi(argv[1]) : 200000;
    int probe_count = argc > 2 ? atoi(argv[2]) : 20000;
    if (record_count < 1 || probe_count < 1) {
        fprintf(stderr, "usage: book_bench [RECORDS] [PROBES]\n");
        return 1;
    }
    engine_startup(false);

    Board board;
    board_from_fen(&board, START_FEN);

    // Random keys, two records for each; the start position gets e2e4 and d2d4.
    std::mt19937_64 random(1);
    std::vector<Record> records;
    std::vector<uint64_t> present;
    // Leaves room for the two start position records. Keys come in pairs, so an odd count ends one
    // higher: 5 gives 4 + 2 = 6.
    while (static_cast<int>(records.size()) < record_count - 2) {
        uint64_t key = random();
        present.push_back(key);
        records.push_back(Record{key, 796, 1});
        records.push_back(Record{key, 795, 2});
    }
    records.push_back(Record{board.position_key, 796, 1});  // e2e4
    records.push_back(Record{board.position_key, 731, 3});  // d2d4

    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string path =
        (std::filesystem::temp_directory_path() / ("vorn-book-bench-" + std::to_string(stamp) + ".bin"))
            .string();
    if (!write_book(path, records)) {
        fprintf(stderr, "book_bench: cannot write %s\n", path.c_str());
        return 1;
    }
    option_set("BookFile", path.c_str());
    book_open();
    if (!book_is_open()) {
        fprintf(stderr, "book_bench: cannot open %s\n", path.c_str());
        return 1;
    }
    printf("book: %d records (%lld bytes)\n", book_record_count(),
           static_cast<long long>(book_record_count()) * BOOK_RECORD_SIZE);

    long long found = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < probe_count; i++) {
        // The stride scatters the probes over the keys: with 99999 keys, probes 0, 1 and 13 take
        // entries 0, 7919 and 2948. The cast keeps the product out of int range limits. An index
        // below the record count is a hit.
        found += book_find(present[static_cast<size_t>(i) * 7919 % present.size()]) < book_record_count();
    }
    double present_time = seconds_since(start);

    start = std::chrono::steady_clock::now();
    // Drawing the key is part of the measured time here. The hits join the same total, hence the 2
    // * probe_count printed below.
    for (int i = 0; i < probe_count; i++) found += book_find(random()) < book_record_count();
    double absent_time = seconds_since(start);

    long long moves = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < probe_count; i++) moves += book_move(&board) != NO_MOVE;
    double move_time = seconds_since(start);

    printf("book_find, present key: %.2f us per probe\n", present_time * 1e6 / probe_count);
    printf("book_find, absent key:  %.2f us per probe\n", absent_time * 1e6 / probe_count);
    printf("book_move, start position (2 candidates): %.2f us per probe\n", move_time * 1e6 / probe_count);
    printf("(%lld of %d keys found, %lld of %d moves given)\n", found, 2 * probe_count, moves, probe_count);

    book_close();
    std::error_code error;
    // With the error argument, a failed removal does not throw and the exit status stays 0.
    std::filesystem::remove(path, error);
    return 0;
}
