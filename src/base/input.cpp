// Console input: command lines from standard input and the test whether one
// is waiting.

#include "base/input.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/io.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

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
