// Console output, fatal errors, allocation that cannot fail, string and file
// line helpers.

#include "base/io.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <malloc.h>
#include <windows.h>
#else
#include <sys/mman.h>
#endif

void send(const char* format, ...) {
    char buffer[SEND_SIZE];
    va_list args;
    va_start(args, format);
    // vsnprintf never writes past the buffer; a longer line is cut.
    int length = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0) return;
    if (length >= SEND_SIZE) length = SEND_SIZE - 1;
    buffer[length] = '\n';
    size_t size = static_cast<size_t>(length) + 1;
    // A write that fails means the reader has closed its end (the GUI is
    // gone): nobody can be answered any more, so the engine ends normally.
    if (fwrite(buffer, 1, size, stdout) != size) exit(EXIT_SUCCESS);
}

void my_fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fflush(stderr);
    exit(EXIT_FAILURE);
}

// Stays fatal: it serves the fixed-size evaluation tables at start-up and
// copies of option values (at most one input line), so a failure means the
// machine is out of memory before the engine could run at all, and there is
// no smaller fallback to take.
void* my_malloc(size_t size) {
    void* address = malloc(size);
    if (address == nullptr) my_fatal("my_malloc(): malloc(): %s\n", strerror(errno));
    return address;
}

#ifdef _WIN32

void* my_try_malloc_table(size_t size) { return _aligned_malloc(size, 64); }

void* my_malloc_table(size_t size) {
    void* address = _aligned_malloc(size, 64);
    if (address == nullptr) my_fatal("my_malloc_table(): _aligned_malloc(): %s\n", strerror(errno));
    return address;
}

void my_free_table(void* address) { _aligned_free(address); }

#else

static int table_memalign(void** address, size_t size) {
    constexpr size_t LARGE_PAGE = size_t(2) << 20;
    *address = nullptr;
    int error = posix_memalign(address, LARGE_PAGE, size);
    if (error != 0) {
        *address = nullptr;
        return error;
    }
#ifdef MADV_HUGEPAGE
    // Only advice: without large pages the table works the same, a little slower.
    madvise(*address, size, MADV_HUGEPAGE);
#endif
    return 0;
}

void* my_try_malloc_table(size_t size) {
    void* address;
    table_memalign(&address, size);
    return address;
}

void* my_malloc_table(size_t size) {
    void* address;
    int error = table_memalign(&address, size);
    if (error != 0) my_fatal("my_malloc_table(): posix_memalign(): %s\n", strerror(error));
    return address;
}

void my_free_table(void* address) { free(address); }

#endif

char* my_strdup(const char* string) {
    size_t size = strlen(string) + 1;
    char* copy = static_cast<char*>(my_malloc(size));
    memcpy(copy, string, size);
    return copy;
}

bool string_equal(const char* s1, const char* s2) { return strcmp(s1, s2) == 0; }

bool string_start_with(const char* s, const char* start) { return strstr(s, start) == s; }

// A read error on a file the caller opened is the caller's to avoid; the
// engine's own input does not come through here (see base/input).
bool my_file_read_line(FILE* file, char* line, int size) {
    if (fgets(line, size, file) == nullptr) {
        if (feof(file)) return false;
        my_fatal("my_file_read_line(): fgets(): %s\n", strerror(errno));
    }
    char* end = strchr(line, '\n');
    if (end != nullptr) {
        *end = '\0';
        // GUIs on Windows end their lines with CR LF.
        if (end > line && end[-1] == '\r') end[-1] = '\0';
    }
    return true;
}
