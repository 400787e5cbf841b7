// Writes book files for the tests: 16-byte big-endian records sorted by key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"

struct BookRecord {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
};

// The record of a move of the position: move text "e2e4", or "a7a8q" with the
// promoted piece in bits 12-14 (n 1, b 2, r 3, q 4) as other tools write it.
BookRecord book_record(const std::string& fen, const std::string& move, int weight);
// The record with a raw 16-bit move code.
BookRecord book_record_code(const std::string& fen, int code, int weight);

// Writes the records sorted by key (a stable sort: records of one key keep
// their order), or in the given order; extra bytes are appended after them.
void book_write(const std::string& path, std::vector<BookRecord> records, bool sort = true,
                const std::string& trailing = "");

// The engine's move for a move text, with special bits or-ed in.
Move engine_move(const std::string& text, int special = 0);

// A fresh temporary directory; removed by book_remove_dir.
std::string book_temp_dir();
void book_remove_dir(const std::string& dir);
