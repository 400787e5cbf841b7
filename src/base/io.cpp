// Console output, fatal errors, allocation that cannot fail, string and file
// line helpers.

#include "base/io.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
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

void* my_try_malloc_table(size_t size) {
    // Committed pages are zero-filled by the system at their first use.
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void my_free_table(void* address, size_t) {
    if (address != nullptr) VirtualFree(address, 0, MEM_RELEASE);
}

// Decommitting and committing again could fail in between and leave no table:
// the bytes are written instead.
void my_zero_table(void* address, size_t size) { memset(address, 0, size); }

unsigned long long my_memory_available() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    return status.ullAvailPhys;
}

#else

namespace {

constexpr size_t LARGE_PAGE = size_t(2) << 20;
constexpr size_t LARGE_PAGE_TABLE_MAX = size_t(256) << 20;

size_t table_length(size_t size) { return (size + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1); }

}  // namespace

void* my_try_malloc_table(size_t size) {
    // A private anonymous mapping is zero-filled page by page at first use.
    // One large page more is mapped, so that an aligned start lies inside;
    // what lies before and after the table goes back at once.
    const size_t length = table_length(size);
    if (length < size || length + LARGE_PAGE < length) return nullptr;
    const size_t mapped = length + LARGE_PAGE;
    void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(base);
    const uintptr_t start = (first + LARGE_PAGE - 1) & ~(uintptr_t{LARGE_PAGE} - 1);
    const size_t head = start - first;
    if (head > 0) munmap(base, head);
    if (mapped - head > length) munmap(reinterpret_cast<void*>(start + length), mapped - head - length);
    void* address = reinterpret_cast<void*>(start);
#ifdef MADV_HUGEPAGE
    // Only advice: without large pages the table works the same, a little
    // slower. A large page is zero-filled (and perhaps first compacted) at
    // its first use, in the search: for a big table that would be thousands
    // of such pauses early in the first search, long enough to overrun its
    // time, so only tables up to LARGE_PAGE_TABLE_MAX are advised.
    if (length <= LARGE_PAGE_TABLE_MAX) madvise(address, length, MADV_HUGEPAGE);
#endif
    return address;
}

void my_free_table(void* address, size_t size) {
    if (address != nullptr) munmap(address, table_length(size));
}

void my_zero_table(void* address, size_t size) {
    // Private anonymous pages given back read as zero at their next use.
    if (madvise(address, table_length(size), MADV_DONTNEED) != 0) memset(address, 0, size);
}

unsigned long long my_memory_available() {
    FILE* file = fopen("/proc/meminfo", "r");
    if (file != nullptr) {
        char line[256];
        unsigned long long kib = 0;
        bool found = false;
        while (!found && fgets(line, sizeof line, file) != nullptr)
            found = sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
        fclose(file);
        if (found) return kib * 1024;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size);
}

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
