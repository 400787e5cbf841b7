// Console input: command lines from standard input and the test whether one
// is waiting.
//
// The bytes are read straight from the descriptor (the handle on Windows) into
// a buffer of our own, so that "a line is waiting" means a whole line: half a
// line typed or written during a search never blocks the search's check. A
// line longer than LINE_SIZE - 1 bytes gives its first LINE_SIZE - 1 bytes as
// one command and the rest up to its newline is dropped, so that no tail of it
// runs as a command of its own.

#include "base/input.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/io.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace {

constexpr int LINE_MAX_LENGTH = LINE_SIZE - 1;
// Room for an over-long line's head and one more read.
constexpr int BUFFER_SIZE = 2 * LINE_SIZE;

char buffer[BUFFER_SIZE];
int buffered = 0;          // bytes in buffer, from its start
bool input_ended = false;  // end of input or a read error: nothing more comes
bool discarding = false;   // dropping the rest of an over-long line

// Drops what is left of an over-long line once its newline is buffered.
void drop_discarded() {
    if (!discarding) return;
    char* newline = static_cast<char*>(memchr(buffer, '\n', static_cast<size_t>(buffered)));
    if (newline == nullptr) {
        buffered = 0;
        return;
    }
    int rest = static_cast<int>(buffer + buffered - (newline + 1));
    memmove(buffer, newline + 1, static_cast<size_t>(rest));
    buffered = rest;
    discarding = false;
}

// True when get_line can answer without reading: a whole line, an over-long
// head, or the end of input is there.
bool line_ready() {
    drop_discarded();
    if (discarding) return input_ended;
    if (memchr(buffer, '\n', static_cast<size_t>(buffered)) != nullptr) return true;
    return buffered >= LINE_MAX_LENGTH || input_ended;
}

#ifdef _WIN32

HANDLE input_handle = nullptr;
bool input_is_pipe = false;

void input_init() {
    static bool init = false;
    if (init) return;
    init = true;
    input_handle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    input_is_pipe = !GetConsoleMode(input_handle, &mode);
    if (!input_is_pipe) {
        SetConsoleMode(input_handle, mode & ~(ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT));
        FlushConsoleInputBuffer(input_handle);
    }
}

// Reads up to size bytes; a console read waits for its line. 0 at the end.
int read_some(char* into, int size) {
    DWORD got = 0;
    if (!ReadFile(input_handle, into, static_cast<DWORD>(size), &got, nullptr)) return 0;
    return static_cast<int>(got);
}

// Bytes that can be read without waiting (a console counts as ready when it
// holds key events: its read then returns the line being typed, as before);
// -1 when the input is gone.
int bytes_waiting() {
    DWORD count = 0;
    if (input_is_pipe) {
        if (PeekNamedPipe(input_handle, nullptr, 0, nullptr, &count, nullptr)) return static_cast<int>(count);
        // A broken pipe is the end; any other failure (a file, or a pipe the
        // query does not know) is left to the read, which returns data or
        // meets the end.
        if (GetLastError() == ERROR_BROKEN_PIPE) return -1;
        return BUFFER_SIZE;
    }
    GetNumberOfConsoleInputEvents(input_handle, &count);
    return count > 1 ? BUFFER_SIZE : 0;
}

#else

void input_init() {}

int read_some(char* into, int size) {
    while (true) {
        ssize_t got = read(STDIN_FILENO, into, static_cast<size_t>(size));
        if (got >= 0) return static_cast<int>(got);
        if (errno != EINTR) return 0;  // an error ends the input like its end
    }
}

int bytes_waiting() {
    struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
    int ready;
    do {
        ready = poll(&fd, 1, 0);
    } while (ready < 0 && errno == EINTR);
    // An error or a hang-up counts as readable: the read then meets the end.
    if (ready < 0) return -1;
    return ready > 0 ? BUFFER_SIZE : 0;
}

#endif

// One read into the free part of the buffer (at least LINE_SIZE bytes free,
// since a read happens only while no line is ready).
void fill(int limit) {
    int room = BUFFER_SIZE - buffered;
    if (limit < room) room = limit;
    int got = read_some(buffer + buffered, room);
    if (got <= 0) {
        input_ended = true;
        return;
    }
    buffered += got;
}

}  // namespace

void get_line(char* line, int size) {
    input_init();
    while (!line_ready()) fill(BUFFER_SIZE);

    int limit = size - 1 < LINE_MAX_LENGTH ? size - 1 : LINE_MAX_LENGTH;
    char* newline = static_cast<char*>(memchr(buffer, '\n', static_cast<size_t>(buffered)));
    int length, used;
    if (newline != nullptr && newline - buffer <= limit) {
        length = static_cast<int>(newline - buffer);
        used = length + 1;
    } else if (buffered > 0 && (buffered >= limit || newline != nullptr)) {
        // Over-long: its head is the command, the rest is dropped.
        length = used = limit;
        discarding = true;
    } else if (buffered > 0) {
        // The last line, without its newline.
        length = used = buffered;
    } else {
        exit(EXIT_SUCCESS);
    }

    memcpy(line, buffer, static_cast<size_t>(length));
    // GUIs on Windows end their lines with CR LF; any number of CRs go.
    while (length > 0 && line[length - 1] == '\r') length--;
    line[length] = '\0';
    memmove(buffer, buffer + used, static_cast<size_t>(buffered - used));
    buffered -= used;
}

bool input_available() {
    input_init();
    while (!line_ready()) {
        int waiting = bytes_waiting();
        if (waiting == 0) return false;
        if (waiting < 0) {
            input_ended = true;
            return true;
        }
        fill(waiting);
    }
    return true;
}
