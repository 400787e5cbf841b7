// The opening book: binary search in a file of 16-byte records sorted by
// position key, and a weighted random choice among the records of one key.

#include "book/book.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <sys/stat.h>
#include <sys/types.h>
#endif

#include "base/io.h"
#include "board/board.h"
#include "board/movegen.h"

static FILE* book_file = nullptr;
static int book_size = 0;  // records

// The records of one key are read in blocks of this many; a probe reads at
// most BOOK_KEY_LIMIT of them, a few thousand being more than any real book
// holds for one position, so that a book with millions of records for one key
// still costs a probe only a few milliseconds.
constexpr int BOOK_BLOCK_RECORDS = 64;
constexpr int BOOK_KEY_LIMIT = 4096;

// The last name reported as no file, so that a setting kept over several
// "setoption" commands is reported once.
static char* book_reported_name = nullptr;

// Seek with 64-bit offsets, so that books beyond 2 GiB work where long has
// 32 bits.
static inline int book_seek(FILE* file, int64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, offset, SEEK_SET);
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
}

static void report_not_a_file(const char* name) {
    if (book_reported_name != nullptr && string_equal(book_reported_name, name)) return;
    free(book_reported_name);
    book_reported_name = my_strdup(name);
    send("info string book_open(): %s: not a regular file", name);
}

// Opens the book file when it is a regular file, and gives its size in bytes.
// Nothing else is opened: a FIFO, a terminal or a pipe such as /dev/stdin
// would block the engine or swallow its commands. The name is looked at
// without blocking (a FIFO opened without O_NONBLOCK waits for a writer).
// A missing or unreadable name gives nullptr silently, another kind of file
// with one "info string".
static FILE* open_regular_file(const char* name, int64_t* size) {
#ifdef _WIN32
    struct _stat64 status;
    if (_stat64(name, &status) != 0) return nullptr;
    if ((status.st_mode & _S_IFMT) != _S_IFREG) {
        report_not_a_file(name);
        return nullptr;
    }
    FILE* file = fopen(name, "rb");
    if (file == nullptr) return nullptr;
    *size = status.st_size;
    return file;
#else
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        report_not_a_file(name);
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        return nullptr;
    }
    *size = static_cast<int64_t>(status.st_size);
    return file;
#endif
}

BookOptions book_options;

void book_open() {
    book_close();
    if (!book_options.own_book) return;

    const char* name = book_options.file.c_str();
    int64_t size = 0;
    FILE* file = open_regular_file(name, &size);
    if (file == nullptr) return;
    // A good name is reported again once it goes bad.
    free(book_reported_name);
    book_reported_name = nullptr;
    // Reads are whole records or blocks of them, at the places asked for.
    setvbuf(file, nullptr, _IONBF, 0);

    // Record indices are ints; a file beyond 32 GiB is searched in its first
    // INT_MAX records, so the index arithmetic cannot overflow.
    int64_t count = size / BOOK_RECORD_SIZE;
    book_file = file;
    book_size = count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

void book_close() {
    // The stream was only read: closing it loses nothing, whatever it returns.
    if (book_file != nullptr) fclose(book_file);
    book_file = nullptr;
    book_size = 0;
}

bool book_is_open() { return book_file != nullptr; }

int book_record_count() { return book_size; }

static uint64_t big_endian(const unsigned char* bytes, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; i++) value = value * 256 + bytes[i];
    return value;
}

static void decode_entry(BookEntry* entry, const unsigned char* record) {
    entry->key = big_endian(record, 8);
    entry->move = static_cast<uint16_t>(big_endian(record + 8, 2));
    entry->weight = static_cast<uint16_t>(big_endian(record + 10, 2));
    entry->aux1 = static_cast<uint16_t>(big_endian(record + 12, 2));
    entry->aux2 = static_cast<uint16_t>(big_endian(record + 14, 2));
}

// Reads up to count records from record n on into the bytes; the number read
// (fewer when the file ended or shrank since it was opened, 0 on an error).
static int read_records(unsigned char* bytes, int n, int count) {
    if (book_file == nullptr) return 0;
    if (book_seek(book_file, static_cast<int64_t>(n) * BOOK_RECORD_SIZE) != 0) return 0;
    size_t got = fread(bytes, BOOK_RECORD_SIZE, static_cast<size_t>(count), book_file);
    clearerr(book_file);
    return static_cast<int>(got);
}

bool read_entry(BookEntry* entry, int n) {
    unsigned char record[BOOK_RECORD_SIZE];
    if (read_records(record, n, 1) != 1) {
        *entry = BookEntry{};
        return false;
    }
    decode_entry(entry, record);
    return true;
}

int book_find(uint64_t key) {
    if (book_size < 1) return book_size;

    int lo = 0;
    int hi = book_size - 1;
    BookEntry entry;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        // A record that can no longer be read (the file shrank) ends the probe.
        if (!read_entry(&entry, mid)) return book_size;
        if (key > entry.key) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (!read_entry(&entry, lo)) return book_size;
    return entry.key == key ? lo : book_size;
}

// floor(r / 32768 * n) for r uniform in 0..32767. Generators with a wider
// range than 15 bits contribute their top 15 bits, so every platform draws
// from the same range.
static int64_t random_below(int64_t n) {
    int r = rand() / (RAND_MAX / 32768 + 1);
    return static_cast<int64_t>(std::floor(static_cast<double>(r) / 32768.0 * static_cast<double>(n)));
}

int my_random(int n) { return static_cast<int>(random_below(n)); }

// Book move codes: 64-square indices of origin and destination, and in the
// widespread format also the promoted piece (1 knight .. 4 queen) in bits 12-14.
constexpr int BOOK_SQUARES_MASK = 0x0FFF;
constexpr int book_code(int from, int to) { return from * 64 + to; }

// Other tools store castling as the king taking its own rook.
struct BookCastle {
    Square king_square;
    Piece king;
    int rook_code;  // e1h1 and the like
    int move_code;  // the king's two-square move
};

constexpr BookCastle book_castles[4] = {
    {E1, WHITE_KING, book_code(4, 7), book_code(4, 6)},
    {E1, WHITE_KING, book_code(4, 0), book_code(4, 2)},
    {E8, BLACK_KING, book_code(60, 63), book_code(60, 62)},
    {E8, BLACK_KING, book_code(60, 56), book_code(60, 58)},
};

static bool book_code_matches(const Board* board, int code, Move move) {
    int squares = move & BOOK_SQUARES_MASK;
    int piece = code >> 12;
    if (piece != 0) {
        // Only a promotion record names a piece, and only the promotion to it matches.
        return piece <= 4 && move_is_promotion(move) && squares == (code & BOOK_SQUARES_MASK) &&
               move_promotion_kind(move) == piece - 1;
    }
    if (squares == code) return true;
    if (!move_is_castle(move)) return false;
    for (const BookCastle& castle : book_castles) {
        if (code == castle.rook_code && squares == castle.move_code &&
            board->squares[castle.king_square] == castle.king) {
            return true;
        }
    }
    return false;
}

Move book_move(const Board* board) {
    if (book_file == nullptr || book_size == 0) return NO_MOVE;

    uint64_t key = board->position_key;
    int i = book_find(key);
    if (i == book_size) return NO_MOVE;

    // Each record replaces the earlier choice with probability weight / sum,
    // so every record ends up chosen in proportion to its weight. The sum has
    // 64 bits: a key may have any number of records.
    // At most BOOK_KEY_LIMIT records are looked at, a block at a time.
    int chosen = 0;
    int64_t sum = 0;
    unsigned char block[BOOK_BLOCK_RECORDS * BOOK_RECORD_SIZE];
    const int end = book_size - i < BOOK_KEY_LIMIT ? book_size : i + BOOK_KEY_LIMIT;
    bool same_key = true;
    while (same_key && i < end) {
        int want = end - i < BOOK_BLOCK_RECORDS ? end - i : BOOK_BLOCK_RECORDS;
        int got = read_records(block, i, want);
        if (got == 0) break;
        for (int r = 0; r < got; r++) {
            BookEntry entry;
            decode_entry(&entry, block + r * BOOK_RECORD_SIZE);
            if (entry.key != key) {
                same_key = false;
                break;
            }
            sum += entry.weight;
            if (random_below(sum) < entry.weight) chosen = entry.move;
        }
        if (got < want) break;
        i += got;
    }
    if (chosen == 0) return NO_MOVE;

    MoveList list;
    movegen_legal(board, &list);
    for (int j = 0; j < list.size; j++) {
        if (book_code_matches(board, chosen, list.move[j])) return list.move[j];
    }
    return NO_MOVE;
}
