// The opening book: a file of 16-byte big-endian records sorted by position key.
#pragma once

#include <cstdint>

#include "board/types.h"

struct Board;

struct BookEntry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint16_t aux1;
    uint16_t aux2;
};

void book_open();
void book_close();
Move book_move(const Board* board);
int book_find(uint64_t key);
void read_entry(BookEntry* entry, int n);
uint64_t read_integer(int size);
int my_random(int n);
