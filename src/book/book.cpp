// Placeholder: replaced by the opening book.
#include "book/book.h"
void book_open() {}
void book_close() {}
Move book_move(const Board*) { return NO_MOVE; }
int book_find(uint64_t) { return 0; }
void read_entry(BookEntry*, int) {}
uint64_t read_integer(int) { return 0; }
int my_random(int) { return 0; }
