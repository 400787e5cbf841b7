// The opening book: binary search in a file of 16-byte records sorted by
// position key, and a weighted random choice among the records of one key.

#include "book/book.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/io.h"
#include "board/board.h"
#include "board/movegen.h"

static FILE* book_file = nullptr;
static int book_size = 0;  // records

// The stream reads one record at a time: a probe touches about log2(count)
// scattered records, so a larger buffer would only read bytes that are never used.
static char book_buffer[BOOK_RECORD_SIZE];

// Seek and tell with 64-bit offsets, so that books beyond 2 GiB work where
// long has 32 bits.
static inline int book_seek(FILE* file, int64_t offset, int origin) {
#ifdef _WIN32
    return _fseeki64(file, offset, origin);
#else
    return fseeko(file, static_cast<off_t>(offset), origin);
#endif
}

static inline int64_t book_tell(FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return static_cast<int64_t>(ftello(file));
#endif
}

BookOptions book_options;

void book_open() {
    book_close();
    if (!book_options.own_book) return;

    FILE* file = fopen(book_options.file.c_str(), "rb");
    if (file == nullptr) return;
    setvbuf(file, book_buffer, _IOFBF, sizeof book_buffer);

    // Some names open without being readable (a directory on POSIX systems);
    // like a missing file they simply mean no book.
    if (fgetc(file) == EOF && ferror(file)) {
        fclose(file);
        return;
    }

    if (book_seek(file, 0, SEEK_END) != 0) my_fatal("book_open(): fseek(): %s\n", strerror(errno));
    int64_t size = book_tell(file);
    if (size == -1) my_fatal("book_open(): ftell(): %s\n", strerror(errno));

    // Record indices are ints; a file beyond 32 GiB is searched in its first
    // INT_MAX records, so the index arithmetic cannot overflow.
    int64_t count = size / BOOK_RECORD_SIZE;
    book_file = file;
    book_size = count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

void book_close() {
    if (book_file != nullptr && fclose(book_file) == EOF) {
        book_file = nullptr;
        my_fatal("book_close(): fclose(): %s\n", strerror(errno));
    }
    book_file = nullptr;
    book_size = 0;
}

bool book_is_open() { return book_file != nullptr; }

int book_record_count() { return book_size; }

uint64_t read_integer(int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; i++) {
        int byte = fgetc(book_file);
        if (byte == EOF) {
            if (feof(book_file)) my_fatal("read_integer(): fgetc(): EOF reached\n");
            my_fatal("read_integer(): fgetc(): %s\n", strerror(errno));
        }
        value = value * 256 + static_cast<uint64_t>(byte);
    }
    return value;
}

void read_entry(BookEntry* entry, int n) {
    if (book_file == nullptr) {
        *entry = BookEntry{};
        return;
    }
    if (book_seek(book_file, static_cast<int64_t>(n) * BOOK_RECORD_SIZE, SEEK_SET) != 0) {
        my_fatal("read_entry(): fseek(): %s\n", strerror(errno));
    }
    entry->key = read_integer(8);
    entry->move = static_cast<uint16_t>(read_integer(2));
    entry->weight = static_cast<uint16_t>(read_integer(2));
    entry->aux1 = static_cast<uint16_t>(read_integer(2));
    entry->aux2 = static_cast<uint16_t>(read_integer(2));
}

int book_find(uint64_t key) {
    if (book_size < 1) return book_size;

    int lo = 0;
    int hi = book_size - 1;
    BookEntry entry;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        read_entry(&entry, mid);
        if (key > entry.key) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    read_entry(&entry, lo);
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
    int chosen = 0;
    int64_t sum = 0;
    BookEntry entry;
    for (; i < book_size; i++) {
        read_entry(&entry, i);
        if (entry.key != key) break;
        sum += entry.weight;
        if (random_below(sum) < entry.weight) chosen = entry.move;
    }
    if (chosen == 0) return NO_MOVE;

    MoveList list;
    movegen_legal(board, &list);
    for (int j = 0; j < list.size; j++) {
        if (book_code_matches(board, chosen, list.move[j])) return list.move[j];
    }
    return NO_MOVE;
}
