// The opening book: a file of 16-byte big-endian records sorted by position key.
// Each record names one move for one position with a weight; the file is read
// at each probe and no record is kept in memory.
#pragma once

#include <cstdint>
#include <string>

#include "board/types.h"

struct Board;

constexpr int BOOK_RECORD_SIZE = 16;

struct BookEntry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint16_t aux1;
    uint16_t aux2;
};

static_assert(sizeof(BookEntry) == BOOK_RECORD_SIZE, "a book entry mirrors one 16-byte record");

// The book's options as the shell passes them down; the shell keeps the record
// equal to its option table.
struct BookOptions {
    bool own_book;     // "OwnBook"
    std::string file;  // "BookFile"
};

extern BookOptions book_options;

// Closes the book, then opens the file named by "BookFile" when "OwnBook" is
// on. A file that is missing or cannot be read leaves the engine without a book;
// so does a name that is no regular file (a FIFO, a device, a directory), with
// one "info string".
void book_open();
void book_close();
// A legal move of the board drawn from the book in proportion to the weights,
// or NO_MOVE.
Move book_move(const Board* board);
// Index of the first record with the key, or the record count when there is none.
int book_find(uint64_t key);
// Reads record n; false (and an empty entry) when it cannot be read, as when
// the file shrank after it was opened.
bool read_entry(BookEntry* entry, int n);
// Uniform in 0..n-1 (0 for n = 0), from the standard library's generator.
int my_random(int n);

bool book_is_open();
int book_record_count();
