// Console output, fatal errors, allocation that cannot fail, string and file
// line helpers: what every subsystem uses. Includes nothing else of ours.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr int LINE_SIZE = 65536;
constexpr int SEND_SIZE = 4096;

#if defined(__GNUC__)
#define VORN_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define VORN_PRINTF(f, a)
#endif

// Writes one formatted line (at most SEND_SIZE - 1 characters) and a newline.
// When the output is closed the program ends with status 0 (the engine sets
// SIGPIPE aside at start-up, so the write fails instead of killing it).
void send(const char* format, ...) VORN_PRINTF(1, 2);
// Writes the message to standard error and exits with status 1.
[[noreturn]] void my_fatal(const char* format, ...) VORN_PRINTF(1, 2);
void* my_malloc(size_t size);
// For a large table read at random places, of a size the user chose: memory
// the system hands out zero-filled, its pages had only at their first use, so
// that a table of any size costs nothing until it is written; aligned to a
// large page and, where the system offers them, backed by large pages, so
// that a look-up rarely misses the processor's address-translation cache.
// nullptr when the memory cannot be had: the caller keeps what it had.
// Released by my_free_table with the same size.
void* my_try_malloc_table(size_t size);
void my_free_table(void* address, size_t size);
// Every byte of the table back to zero: on Linux its pages go back to the
// system and come again zero-filled at their next use, without a pass over
// the memory (on Windows the bytes are written).
void my_zero_table(void* address, size_t size);
// The physical memory the machine has free for a new table, in bytes (on
// Linux the kernel's estimate of memory available without swapping); 0 when
// the system does not say.
unsigned long long my_memory_available();
char* my_strdup(const char* string);

bool string_equal(const char* s1, const char* s2);
bool string_start_with(const char* s, const char* start);

// Reads one line of at most LINE_SIZE - 1 characters without its newline (and
// without a carriage return before it); false at end of file.
bool my_file_read_line(FILE* file, char* line, int size);
