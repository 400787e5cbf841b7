// Console input and output, fatal errors and allocation that cannot fail.

#include "shell/io.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <malloc.h>
#include <windows.h>
#else
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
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
    fwrite(buffer, 1, static_cast<size_t>(length) + 1, stdout);
}

void my_fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fflush(stderr);
    exit(EXIT_FAILURE);
}

void* my_malloc(size_t size) {
    void* address = malloc(size);
    if (address == nullptr) my_fatal("my_malloc(): malloc(): %s\n", strerror(errno));
    return address;
}

#ifdef _WIN32

void* my_malloc_table(size_t size) {
    void* address = _aligned_malloc(size, 64);
    if (address == nullptr) my_fatal("my_malloc_table(): _aligned_malloc(): %s\n", strerror(errno));
    return address;
}

void my_free_table(void* address) { _aligned_free(address); }

#else

void* my_malloc_table(size_t size) {
    constexpr size_t LARGE_PAGE = size_t(2) << 20;
    void* address = nullptr;
    int error = posix_memalign(&address, LARGE_PAGE, size);
    if (error != 0) my_fatal("my_malloc_table(): posix_memalign(): %s\n", strerror(error));
#ifdef MADV_HUGEPAGE
    // Only advice: without large pages the table works the same, a little slower.
    madvise(address, size, MADV_HUGEPAGE);
#endif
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

void get_line(char* line, int size) {
    if (!my_file_read_line(stdin, line, size)) exit(EXIT_SUCCESS);
}

// Characters the standard-input stream has already read ahead. Standard input
// is unbuffered, so this is only a safeguard.
static bool stdin_has_read_ahead() {
#if defined(__GLIBC__)
    return stdin->_IO_read_ptr < stdin->_IO_read_end;
#elif defined(_WIN32) && !defined(_UCRT)
    return stdin->_cnt > 0;
#else
    return false;
#endif
}

#ifdef _WIN32

bool input_available() {
    static bool init = false;
    static bool is_pipe = false;
    static HANDLE handle = nullptr;

    if (stdin_has_read_ahead()) return true;

    if (!init) {
        init = true;
        handle = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode;
        is_pipe = !GetConsoleMode(handle, &mode);
        if (!is_pipe) {
            SetConsoleMode(handle, mode & ~(ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT));
            FlushConsoleInputBuffer(handle);
        }
    }

    DWORD count = 0;
    if (is_pipe) {
        // A failing query means the pipe is gone: the next read meets the end.
        if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &count, nullptr)) return true;
        return count > 0;
    }
    GetNumberOfConsoleInputEvents(handle, &count);
    return count > 1;
}

#else

bool input_available() {
    if (stdin_has_read_ahead()) return true;
    struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
    int ready = poll(&fd, 1, 0);
    // An error or a hang-up counts as input: the next read then meets the end.
    if (ready < 0) return errno != EINTR;
    return ready > 0;
}

#endif
