/*
 * Turns FENs and move texts into book records, writes them to a file and manages the temporary
 * folder around it. A record's key is read from a board set up from the FEN, while its move is
 * packed by square_code and move_code or passed in raw. book_write builds the whole file in memory
 * first, and a failed write aborts the process, so a test does not go on with a partial book.
 */
#include "book_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "board/board.h"
#include "board/tables.h"
#include "common/fixtures.h"

// Rank times 8 plus file: a1 is 0, h8 is 63, and "e2" gives 1 * 8 + 4 = 12.
static int square_code(const std::string& text, size_t at) {
    return (text[at + 1] - '1') * 8 + (text[at] - 'a');
}

static int move_code(const std::string& text) {
    // The from square lands in bits 6-11 and the to square in bits 0-5: "e2e4" is 12 * 64 + 28 =
    // 796.
    int code = square_code(text, 0) * 64 + square_code(text, 2);
    if (text.size() > 4) {
        const std::string pieces = "nbrq";
        // A letter outside "nbrq" yields npos, which wraps to 0 when 1 is added and leaves the
        // promotion bits clear.
        code |= static_cast<int>(pieces.find(text[4]) + 1) << 12;
    }
    return code;
}

BookRecord book_record_code(const std::string& fen, int code, int weight) {
    Board board = board_of(fen);
    return BookRecord{board.position_key, static_cast<uint16_t>(code), static_cast<uint16_t>(weight)};
}

BookRecord book_record(const std::string& fen, const std::string& move, int weight) {
    return book_record_code(fen, move_code(move), weight);
}

static void put_integer(std::string* bytes, uint64_t value, int size) {
    // Highest byte first, whatever the host's byte order: 796 in two bytes is 0x03, 0x1C.
    for (int i = size - 1; i >= 0; i--) bytes->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void book_write(const std::string& path, std::vector<BookRecord> records, bool sort,
                const std::string& trailing) {
    if (sort) {
        std::stable_sort(records.begin(), records.end(),
                         [](const BookRecord& a, const BookRecord& b) { return a.key < b.key; });
    }
    std::string bytes;
    for (const BookRecord& record : records) {
        put_integer(&bytes, record.key, 8);
        put_integer(&bytes, record.move, 2);
        put_integer(&bytes, record.weight, 2);
        put_integer(&bytes, 0, 4);  // the two ignored fields
    }
    bytes += trailing;
    FILE* file = fopen(path.c_str(), "wb");
    // fclose is checked too, because buffered bytes may only reach the disk, and fail, at that
    // point.
    if (file == nullptr || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0) {
        perror(path.c_str());
        abort();
    }
}

Move engine_move(const std::string& text, int special) {
    test_engine_init();
    Square from = square_from_index[square_code(text, 0)];
    Square to = square_from_index[square_code(text, 2)];
    return static_cast<Move>(move_make(from, to) | special);
}

std::string book_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-book-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so pattern then holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    return pattern;
}

void book_remove_dir(const std::string& dir) {
    std::error_code error;
    std::filesystem::remove_all(dir, error);
}
