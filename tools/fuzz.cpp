// Feeds generated UCI sessions to the engine and checks how each one ends.
//
//   fuzz ENGINE [--seed S] [--sessions N] [--seconds T] [--replay SEED]
//        [--dump FILE] [--out DIR] [--timeout MS]
//
// Every session mixes well-formed dialogues with malformed input: missing
// arguments, unknown words, huge and negative numbers, empty lines, lines of
// 70000 characters and more, half lines that are finished later, NUL and other
// control bytes, CR LF endings, FEN texts with every field broken, illegal and
// malformed move lists, bare and negative "go" commands, odd "setoption" names
// and values (book files that are FIFOs, the engine's own input and output, or
// a book with a million records for one key), commands padded with runs of
// blanks and tabs, and commands that arrive while a search runs. Some sessions
// load Syzygy tables (the test tables, a copy of them with one file damaged,
// missing folders) with several threads and search endings of three to five
// men that probe them all the time. Each session ends with "isready" and then
// its input is closed. A session ends only by "quit" or by the end of its input, with status 0 and nothing on
// standard error; without a "quit" every "isready" of the session, the final one included, must have been
// answered with "readyok" (the tool splits the input into lines and words the way the engine does to count
// them). A signal, a sanitizer report, any other status or a hang is a failure: the tool prints the session's
// seed and writes its input to DIR/fuzz-<seed>.txt, so `ENGINE < DIR/fuzz-<seed>.txt` replays it (DIR also
// keeps the FIFO and the huge book the sessions name). Exit status 0 when every session passed, 1 otherwise.
//
// Session k of a run uses the seed S + k; --replay SEED runs that one session
// again (--dump FILE writes its input without running it). The run stops after
// N sessions or T seconds, whichever comes first (defaults: 100 sessions, no
// time bound; with --seconds alone, no session bound).

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "shell/loop.h"
#include "shell/position.h"
#include "support/board_text.h"
#include "support/engine_process.h"

namespace {

using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// One piece of session input and the pause after it, which lets the engine
// start a search before the next command arrives.
struct Chunk {
    std::string bytes;
    int pause_ms;
};

struct Session {
    std::vector<Chunk> chunks;
    void line(const std::string& text, int pause_ms = 0) { chunks.push_back({text + "\n", pause_ms}); }
    void raw(const std::string& bytes, int pause_ms = 0) { chunks.push_back({bytes, pause_ms}); }
    std::string text() const {
        std::string all;
        for (const Chunk& c : chunks) all += c.bytes;
        return all;
    }
};

using Rng = std::mt19937_64;

int pick(Rng& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
bool chance(Rng& rng, int percent) { return pick(rng, 0, 99) < percent; }
template <typename T>
const T& pick_of(Rng& rng, const std::vector<T>& items) {
    return items[static_cast<size_t>(pick(rng, 0, static_cast<int>(items.size()) - 1))];
}

const std::vector<std::string> VALID_FENS = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "4k3/P7/8/8/8/8/8/4K3 w - - 0 1",
    "4k3/8/8/8/8/8/p7/4K3 b - - 0 1",
    "8/8/8/8/8/8/6k1/4K2R w K - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",    // stalemate
    "6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1",  // smothered: checkmate
    "8/8/4k3/8/8/4K3/8/8 w - - 99 120",  // bare kings, old clock
    "2r3k1/pp3ppp/8/8/8/8/PP3PPP/2R3K1 w - - 0 30",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",
    "8/1P6/8/8/8/8/6p1/k6K w - - 0 60",
    "k7/8/8/8/8/8/8/BB2KBB1 w - - 0 1",
};

// Endings of three to five men: the search probes the tables at nearly
// every node after a capture or pawn move.
const std::vector<std::string> TABLE_FENS = {
    "8/p6K/P7/7k/8/8/8/8 w - - 0 1",       "8/8/8/8/8/5k2/4p3/K6R w - - 0 1",
    "8/8/8/8/4k3/6r1/1p6/K2Q4 w - - 0 1",  "8/8/8/8/8/2k5/8/KBN5 w - - 0 1",
    "8/8/3k4/8/8/8/4P3/4K3 w - - 0 1",     "8/1k6/8/2p5/8/3P4/2K5/8 b - - 0 1",
    "8/8/8/3k4/8/8/1P2r3/1K2R3 w - - 0 1", "8/8/4k3/8/2Pp4/8/8/4K3 b - c3 0 1",
};

// Book files made once per run in the output directory: a FIFO nobody writes
// to, and a book of a million records for the start position.
std::string fifo_book_path, huge_book_path;

// Syzygy folders: the test tables, and a copy of them in the output
// directory with KRvKP.rtbw cut to a size a table may have (found only by
// probing it).
#if defined(VORN_TEST_SYZYGY_DIR)
const std::string syzygy_path = VORN_TEST_SYZYGY_DIR;
#else
const std::string syzygy_path = "/nonexistent/syzygy";
#endif
std::string damaged_syzygy_path;

std::string syzygy_value(Rng& rng);

// Plays up to `plies` random legal moves on the board and returns their text.
std::vector<std::string> random_game(Rng& rng, Board* board, int plies) {
    std::vector<std::string> moves;
    for (int i = 0; i < plies; i++) {
        MoveList list;
        movegen_legal(board, &list);
        if (list.size == 0) break;
        Move move = list.move[pick(rng, 0, list.size - 1)];
        moves.push_back(move_text(move));
        if (board->key_history_size >= HISTORY_LIMIT) board_trim_history(board);
        UndoRecord undo;
        board_make_move(board, &undo, move);
    }
    return moves;
}

const char FEN_CHARS[] = "pnbrqkPNBRQK012345678/ wb-KQkqacdefghx9\t";

std::string random_square(Rng& rng) {
    std::string s;
    s += static_cast<char>('a' + pick(rng, 0, 7));
    s += static_cast<char>('1' + pick(rng, 0, 7));
    return s;
}

std::string huge_number(Rng& rng) {
    static const std::vector<std::string> numbers = {
        "0",
        "-0",
        "1",
        "-1",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "4294967296",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "99999999999999999999999",
        "+5",
        "--5",
        "0x10",
        "1e9",
        "12abc",
        "abc",
        "",
        " ",
        "3.5",
        "-999999",
    };
    if (chance(rng, 30)) return std::to_string(pick(rng, -1000, 100000));
    return pick_of(rng, numbers);
}

// A FEN text with one or more faults: broken placement, side, castling, en
// passant or clocks, missing or extra fields, odd blanks, impossible positions.
std::string broken_fen(Rng& rng) {
    static const std::vector<std::string> impossible = {
        "8/8/8/8/8/8/8/8 w - - 0 1",                                        // no king
        "4k3/8/8/8/8/8/8/4K2K w - - 0 1",                                   // two white kings
        "4k3/8/8/8/8/8/8/8 w - - 0 1",                                      // one king
        "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1",                            // nine pawns
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",                                   // pawn on rank 8
        "4k3/8/8/8/8/8/8/p3K3 b - - 0 1",                                   // pawn on rank 1
        "4k3/8/8/8/8/8/8/4K2r b - - 0 1",                                   // side not to move in check
        "4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1",                                  // black in check, white to move
        "rnbqkbnr/pppppppp/nnnnnnnn/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // too many black men
        "qqqqkqqq/qqqqqqqq/8/8/8/8/8/4K3 w - - 0 1",                        // sixteen queens
        "k7/8/8/8/8/8/BBBBBBBB/BBBK4 w - - 0 1",                            // eleven bishops
        "4k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1",                               // castling rights without rooks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1",        // e.p. without a pawn move
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e6 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - a1 0 1",
        "3qk3/8/8/8/8/8/8/3QK3 b - - 0 1",
    };
    if (chance(rng, 20)) return pick_of(rng, impossible);

    std::string fen = pick_of(rng, VALID_FENS);
    int faults = pick(rng, 1, 3);
    for (int f = 0; f < faults; f++) {
        // Split into fields to break one of them on purpose.
        std::vector<std::string> fields;
        size_t start = 0;
        while (start <= fen.size()) {
            size_t blank = fen.find(' ', start);
            if (blank == std::string::npos) blank = fen.size();
            fields.push_back(fen.substr(start, blank - start));
            start = blank + 1;
        }
        size_t which = static_cast<size_t>(pick(rng, 0, static_cast<int>(fields.size()) - 1));
        std::string& field = fields[which];
        switch (pick(rng, 0, 13)) {
            case 0:  // replace a character
                if (!field.empty())
                    field[static_cast<size_t>(pick(rng, 0, static_cast<int>(field.size()) - 1))] =
                        FEN_CHARS[pick(rng, 0, static_cast<int>(sizeof FEN_CHARS) - 2)];
                break;
            case 1:  // delete a character
                if (!field.empty())
                    field.erase(static_cast<size_t>(pick(rng, 0, static_cast<int>(field.size()) - 1)), 1);
                break;
            case 2:  // insert a character
                field.insert(static_cast<size_t>(pick(rng, 0, static_cast<int>(field.size()))), 1,
                             FEN_CHARS[pick(rng, 0, static_cast<int>(sizeof FEN_CHARS) - 2)]);
                break;
            case 3:  // drop the field
                fields.erase(fields.begin() + static_cast<long>(which));
                break;
            case 4:  // duplicate the field
                fields.insert(fields.begin() + static_cast<long>(which), field);
                break;
            case 5:
                field = huge_number(rng);
                break;
            case 6:
                field =
                    pick_of(rng, std::vector<std::string>{"9", "44444444", "8/8/8", "8/8/8/8/8/8/8/8/8",
                                                          "//////////", "p", "", "rnbqkbnr/pppppppp/8/8"});
                break;
            case 7:
                field = pick_of(rng, std::vector<std::string>{"x", "W", "B", "wb", "-", "", "white"});
                break;
            case 8:
                field =
                    pick_of(rng, std::vector<std::string>{"KQkqKQkq", "Kx", "kq-", "--", "QK", "A", "KQkqq"});
                break;
            case 9:
                field = pick_of(
                    rng, std::vector<std::string>{"e9", "i3", "e", "e33", "a0", "-e3", "h6", "a3", "e4"});
                break;
            case 10:  // cut the text short
                fields.resize(static_cast<size_t>(pick(rng, 0, static_cast<int>(fields.size()))));
                break;
            case 11:  // extra fields
                fields.push_back(pick_of(rng, std::vector<std::string>{"0", "moves", "fen", "-", "x"}));
                break;
            case 12: {  // a tab or another control byte (never a newline) inside the field
                int c = pick(rng, 1, 31);
                if (c == '\n') c = '\t';
                field.insert(static_cast<size_t>(pick(rng, 0, static_cast<int>(field.size()))), 1,
                             static_cast<char>(c));
                break;
            }
            case 13:  // high bytes
                field += static_cast<char>(pick(rng, 128, 255));
                break;
        }
        fen.clear();
        for (size_t i = 0; i < fields.size(); i++) {
            if (i > 0) fen += chance(rng, 5) ? "  " : " ";
            fen += fields[i];
        }
    }
    if (chance(rng, 5)) fen = " " + fen;
    if (chance(rng, 5)) fen += " ";
    return fen;
}

// A move text that is malformed or not legal in most positions.
std::string bad_move(Rng& rng) {
    switch (pick(rng, 0, 4)) {
        case 0:
            return random_square(rng) + random_square(rng);
        case 1:
            return random_square(rng) + random_square(rng) +
                   pick_of(rng, std::vector<std::string>{"q", "n", "Q", "k", "x", "p"});
        default:
            return pick_of(rng, std::vector<std::string>{
                                    "e2",    "e2e",   "e",        "e2e4e2e4", "null", "0000",   "a1a1",
                                    "i2i4",  "a0a1",  "e2e4\x01", "e7e8Q",    "e1g1", "e8c8",   "e1c1",
                                    "E2E4",  "e2-e4", "O-O",      "Nf3",      "--",   "e2e4qq", "a7a8q",
                                    "h2h1n", "\t",    "e2e4\r",   "b7b8=Q",   "e5d6"});
    }
}

// "position ..." with a valid or broken FEN and a move list of legal,
// illegal and malformed moves.
std::string position_command(Rng& rng) {
    std::string line = "position ";
    Board board;
    bool valid_fen = true;
    std::string fen;
    if (chance(rng, 40)) {
        line += pick_of(
            rng, std::vector<std::string>{"startpos", "startpos", "anything", "", "start pos", "STARTPOS"});
        fen = START_FEN;
    } else if (chance(rng, 15)) {
        fen = pick_of(rng, TABLE_FENS);
        line += "fen " + fen;
    } else if (chance(rng, 88)) {
        fen = pick_of(rng, VALID_FENS);
        if (chance(rng, 30)) {
            // A position reached by random play.
            board_from_fen(&board, fen.c_str());
            random_game(rng, &board, pick(rng, 1, 80));
            fen = fen_of(board);
        }
        line += "fen " + fen;
    } else {
        valid_fen = false;
        line += pick_of(rng, std::vector<std::string>{"fen ", "fen  ", "fen\t", "fen "}) + broken_fen(rng);
    }
    if (!chance(rng, 70)) return line;

    line += pick_of(rng, std::vector<std::string>{" moves ", " moves ", " moves  ", " moves", " moves\t"});
    std::vector<std::string> moves;
    if (valid_fen) {
        board_from_fen(&board, fen.c_str());
        int plies = chance(rng, 10) ? pick(rng, 100, 700) : pick(rng, 0, 30);
        if (chance(rng, 4)) {
            // A very long game of knight moves there and back: more plies than
            // the key history holds.
            board_from_fen(&board, START_FEN);
            line = "position startpos moves ";
            int rounds = pick(rng, 1000, 1600);
            for (int i = 0; i < rounds; i++) {
                moves.push_back("g1f3");
                moves.push_back("g8f6");
                moves.push_back("f3g1");
                moves.push_back("f6g8");
            }
        } else {
            moves = random_game(rng, &board, plies);
        }
    }
    int faults = chance(rng, 50) ? 0 : pick(rng, 1, 3);
    for (int f = 0; f < faults; f++) {
        size_t at = static_cast<size_t>(pick(rng, 0, static_cast<int>(moves.size())));
        moves.insert(moves.begin() + static_cast<long>(at), bad_move(rng));
    }
    for (size_t i = 0; i < moves.size(); i++) {
        if (i > 0) line += chance(rng, 3) ? "  " : " ";
        line += moves[i];
    }
    if (chance(rng, 10)) line += " ";
    return line;
}

std::string setoption_command(Rng& rng) {
    static const std::vector<std::string> names = {
        "Hash",
        "hash",
        "HASH",
        "Search Time",
        "Search Depth",
        "Ponder",
        "OwnBook",
        "BookFile",
        "MultiPV",
        "NullMove Pruning",
        "NullMove Reduction",
        "Verification Search",
        "Verification Reduction",
        "History Pruning",
        "History Threshold",
        "Futility Pruning",
        "Futility Margin",
        "Extended Futility Margin",
        "Delta Pruning",
        "Delta Margin",
        "Quiescence Check Plies",
        "Material",
        "Piece Activity",
        "King Safety",
        "Pawn Structure",
        "Passed Pawns",
        "Vorn Lazy Eval",
        "Vorn Lazy Eval Margin",
        "Vorn Exchange Bonus",
        "Vorn King Safety",
        "Vorn King Safety Margin",
        "Vorn Extended History Pruning",
        "Vorn History Threshold",
        "Threads",
        "threads",
        "SyzygyPath",
        "SyzygyProbeDepth",
        "Syzygy50MoveRule",
        "SyzygyProbeLimit",
        "",
        " ",
        "Hash ",
        "Nonexistent",
        "name",
        "value",
        "Clear Hash",
        "UCI_AnalyseMode",
        "UCI_LimitStrength",
        "UCI_LimitStrength",
        "UCI_Elo",
        "UCI_ShowWDL",
    };
    static const std::vector<std::string> words = {
        "true",
        "false",
        "TRUE",
        "yes",
        "no",
        "on",
        "1",
        "0",
        "Always",
        "Never",
        "Fail High",
        "Endgame",
        "Sometimes",
        "",
        " ",
        "performance.bin",
        "/",
        ".",
        "/nonexistent/book.bin",
        "/dev/null",
        "/dev/zero",
        "/dev/stdin",
        "/proc/self/fd/0",
        "/proc/self/fd/1",
        "a b c",
        "value",
        "name Hash value 8",
    };
    std::string name = pick_of(rng, names);
    std::string value;
    if (chance(rng, 6)) {
        // Book files that are no regular file, and one with a huge key.
        return "setoption name BookFile value " +
               pick_of(rng, std::vector<std::string>{fifo_book_path, huge_book_path, "/dev/stdin",
                                                     "/proc/self/fd/1"});
    }
    switch (pick(rng, 0, 3)) {
        case 0:
            value = pick_of(rng, words);
            break;
        case 1:
            value = huge_number(rng);
            break;
        case 2:
            value = std::to_string(pick(rng, -10, 1100));
            break;
        default:
            // A value that keeps the engine quick most of the time.
            value = pick_of(rng, std::vector<std::string>{"4", "8", "16", "2", "3", "10", "100", "400"});
            break;
    }
    // Searches must stay short: leave the fixed-time and fixed-depth options small.
    if ((name == "Search Time" || name == "Search Depth") && !chance(rng, 5))
        value = pick_of(rng, std::vector<std::string>{"0", "1", "2", "-1", "abc"});
    // Table sizes beyond what the machine can give are for a dedicated test;
    // above 1024 MiB the table would be real memory, several GiB of it.
    if ((name == "Hash" || name == "hash" || name == "HASH") &&
        (atoll(value.c_str()) > 1024 || (atoll(value.c_str()) > 64 && !chance(rng, 3))))
        value = "32";
    // Thread counts in and out of range, and no number at all.
    if (name == "Threads" || name == "threads")
        value = pick_of(rng,
                        std::vector<std::string>{"0", "1", "2", "16", "256", "1000", "-1", "text", "4", "1"});
    if (name == "SyzygyPath") value = syzygy_value(rng);
    // The limited strength on most of the time it is named, at ratings in
    // and out of its range.
    if (name == "UCI_LimitStrength" && chance(rng, 70)) value = "true";
    if (name == "UCI_Elo" && chance(rng, 60))
        value = pick_of(rng, std::vector<std::string>{"1350", "1675", "2000", "1349", "2001", "-1", "text"});
    switch (pick(rng, 0, 9)) {
        case 0:
            return "setoption name " + name;
        case 1:
            return "setoption value " + value + " name " + name;
        case 2:
            return "setoption name " + name + "  value " + value;
        case 3:
            return "setoption  name " + name + " value " + value;
        case 4:
            return "setoption name value " + value;
        case 5:
            return "setoption " + name + " " + value;
        default:
            return "setoption name " + name + " value " + value;
    }
}

// A "go" command that normally ends quickly; sometimes it has no limit at all
// (then the rest of the session arrives during the search, and the end of the
// input ends it).
std::string go_command(Rng& rng, bool* unbounded) {
    *unbounded = false;
    std::string line = "go";
    switch (pick(rng, 0, 13)) {
        case 0:
        case 1:
            line += " depth " + std::to_string(pick(rng, 1, 3));
            break;
        case 13:
            // Negative figures count as 0 (clocks) or 1 (depths); a bare "go"
            // searches until "stop".
            line +=
                pick_of(rng, std::vector<std::string>{"", " wtime -1 btime -1", " wtime -1", " btime -1",
                                                      " depth -1", " mate -1", " movetime -1",
                                                      " wtime -5000 btime -5000 winc -100 binc -100",
                                                      " wtime 300 btime 300", " wtime 900 btime 50 winc 20"});
            *unbounded = line == "go";
            break;
        case 2:
        case 3:
            line += " movetime " + std::to_string(pick(rng, 0, 50));
            break;
        case 4: {
            int base = pick(rng, 0, 1500);
            line += " wtime " + std::to_string(base) + " btime " + std::to_string(pick(rng, 0, 1500));
            if (chance(rng, 50))
                line +=
                    " winc " + std::to_string(pick(rng, 0, 30)) + " binc " + std::to_string(pick(rng, 0, 30));
            if (chance(rng, 50)) line += " movestogo " + std::to_string(pick(rng, -2, 45));
            break;
        }
        case 5:
            line += " mate " + std::to_string(pick(rng, 0, 2));
            break;
        case 6:
            line += " infinite";
            *unbounded = true;
            break;
        case 7:
            line += " ponder wtime 500 btime 500";
            *unbounded = true;
            break;
        case 8:
            line += " nodes " + huge_number(rng) + " depth 2";
            break;
        case 9:
            line += " depth 2 searchmoves e2e4 " + bad_move(rng) + " " + bad_move(rng);
            break;
        case 10: {
            // Odd and out-of-range arguments, in any order.
            static const std::vector<std::string> keys = {"depth", "movetime",  "wtime", "btime", "winc",
                                                          "binc",  "movestogo", "mate",  "nodes"};
            int count = pick(rng, 1, 4);
            for (int i = 0; i < count; i++) line += " " + pick_of(rng, keys) + " " + huge_number(rng);
            line += " depth " + std::to_string(pick(rng, 1, 2));
            break;
        }
        case 11:
            line += pick_of(rng, std::vector<std::string>{" wtime -100 btime -100 depth 2",
                                                          " movetime -5 depth 1", " depth -3 movetime 20",
                                                          " depth 0", " movetime 0", " frobnicate depth 1",
                                                          " depth 1 depth 2", " infinite depth 2"});
            *unbounded = line.find("infinite") != std::string::npos;
            break;
        default: {
            if (!chance(rng, 30)) {
                line += " depth 1";
                break;
            }
            // A keyword without its argument is dropped with a message; with
            // no other limit the search runs until "stop".
            static const std::vector<std::string> keys = {"depth", "movetime",  "wtime", "btime", "winc",
                                                          "binc",  "movestogo", "mate",  "nodes"};
            line += " " + pick_of(rng, keys);
            if (chance(rng, 30)) line += " " + pick_of(rng, std::vector<std::string>{"abc", "-", "x1"});
            *unbounded = true;
            break;
        }
    }
    return line;
}

// The same command as the protocol allows a GUI to send it: runs of blanks
// and tabs before, between and after its words.
std::string padded(Rng& rng, const std::string& line) {
    auto run = [&rng]() {
        std::string blanks;
        int length = pick(rng, 1, 3);
        for (int i = 0; i < length; i++) blanks += chance(rng, 30) ? '\t' : ' ';
        return blanks;
    };
    std::string text = chance(rng, 50) ? run() : "";
    for (char c : line) text += c == ' ' ? run() : std::string(1, c);
    if (chance(rng, 50)) text += run();
    return text;
}

std::string garbage_line(Rng& rng) {
    std::string line;
    int length = pick(rng, 0, 80);
    for (int i = 0; i < length; i++) {
        int c = pick(rng, 0, 255);
        if (c == '\n') c = ' ';
        line += static_cast<char>(c);
    }
    return line;
}

// A line of about 70000 characters or more: the engine takes its first 65535
// as a command and drops the rest.
std::string long_line(Rng& rng) {
    std::string line;
    switch (pick(rng, 0, 5)) {
        case 4:
            // A command right after the cut must not run.
            line = std::string(65535, 'x') + pick_of(rng, std::vector<std::string>{"quit", "go", "isready"});
            break;
        case 5:
            line = std::string(static_cast<size_t>(pick(rng, 65530, 200000)), 'y') + "quit";
            break;
        case 0:
            line = "position startpos moves ";
            while (line.size() < 70000) line += "g1f3 g8f6 f3g1 f6g8 ";
            break;
        case 1:
            line = "setoption name BookFile value " + std::string(70000, 'x');
            break;
        case 2: {
            // The part beyond the cut starts with a command word.
            line = std::string(65535, ' ');
            line +=
                pick_of(rng, std::vector<std::string>{"isready", "go depth 1", "position fen 8/8/8 w - - 0 1",
                                                      "setoption name Hash value 4", "uci"});
            break;
        }
        default:
            line = "go depth 1 " + std::string(70000, 'a');
            break;
    }
    return line;
}

// A "SyzygyPath" value: the good tables most often, the damaged copy, both,
// and folders that hold none.
std::string syzygy_value(Rng& rng) {
    switch (pick(rng, 0, 9)) {
        case 0:
            return damaged_syzygy_path;
        case 1:
            return damaged_syzygy_path + ":" + syzygy_path;
        case 2:
            return syzygy_path + ":/nonexistent";
        case 3:
            return pick_of(rng,
                           std::vector<std::string>{"<empty>", "", "/nonexistent", "/dev/null", "/", ":"});
        default:
            return syzygy_path;
    }
}

Session generate(uint64_t seed) {
    Rng rng(seed);
    Session s;
    if (chance(rng, 70)) s.line("uci");
    if (chance(rng, 50)) s.line("isready");
    if (chance(rng, 25)) {
        // Tables and threads together, in either order, then an ending.
        std::string threads =
            "setoption name Threads value " + pick_of(rng, std::vector<std::string>{"2", "3", "4"});
        std::string path = "setoption name SyzygyPath value " + syzygy_value(rng);
        bool threads_first = chance(rng, 50);
        s.line(threads_first ? threads : path);
        s.line(threads_first ? path : threads);
        s.line("position fen " + pick_of(rng, TABLE_FENS));
        s.line(pick_of(rng, std::vector<std::string>{"go depth 12", "go nodes 20000", "go movetime 50",
                                                     "go wtime 300 btime 300", "go nodes 5000"}));
    }
    int commands = pick(rng, 3, 30);
    for (int i = 0; i < commands; i++) {
        int pause = chance(rng, 30) ? pick(rng, 0, 30) : 0;
        int kind = pick(rng, 0, 99);
        if (kind < 18) {
            const std::string position = position_command(rng);
            s.line(chance(rng, 15) ? padded(rng, position) : position, pause);
        } else if (kind < 38) {
            bool unbounded = false;
            std::string go = go_command(rng, &unbounded);
            if (chance(rng, 15)) go = padded(rng, go);
            // Some commands arrive while the search runs.
            s.line(go, chance(rng, 50) ? pick(rng, 0, 40) : 0);
            if (unbounded || chance(rng, 30)) {
                int extra = pick(rng, 0, 3);
                for (int e = 0; e < extra; e++) {
                    static const std::vector<std::string> during = {"isready",
                                                                    "uci",
                                                                    "ponderhit",
                                                                    "stop",
                                                                    "position startpos moves e2e4",
                                                                    "go depth 1",
                                                                    "setoption name Hash value 8",
                                                                    "ucinewgame",
                                                                    "debug on",
                                                                    "isready ",
                                                                    "stop\r"};
                    const std::string command = pick_of(rng, during);
                    s.line(chance(rng, 20) ? padded(rng, command) : command, pick(rng, 0, 20));
                }
                if (unbounded && chance(rng, 85))
                    s.line(chance(rng, 70) ? "stop" : "ponderhit", pick(rng, 0, 20));
            }
        } else if (kind < 50) {
            const std::string setoption = setoption_command(rng);
            s.line(chance(rng, 10) ? padded(rng, setoption) : setoption, pause);
        } else if (kind < 60) {
            const std::string command =
                pick_of(rng, std::vector<std::string>{"isready", "uci", "ucinewgame", "stop", "ponderhit",
                                                      "debug on", "debug", "go", "position", "setoption"});
            s.line(chance(rng, 30) ? padded(rng, command) : command, pause);
        } else if (kind < 68) {
            // Unknown words and near misses.
            s.line(pick_of(rng,
                           std::vector<std::string>{"", " ", "\t", "xyzzy", "isready now", " isready",
                                                    "ISREADY", "Go depth 1", "go  depth 1", "register later",
                                                    "quit now", "uci uci", "position  startpos", "eval",
                                                    "perft 3", "d", "flip", "\x1b[A", "stop stop"}),
                   pause);
        } else if (kind < 74) {
            s.line(garbage_line(rng), pause);
        } else if (kind < 78) {
            // Control bytes: NUL inside a line, a bare CR, CR LF endings.
            std::string body =
                pick_of(rng, std::vector<std::string>{"isready", "uci", "go depth 1", "position startpos"});
            switch (pick(rng, 0, 3)) {
                case 0:
                    s.raw(body.substr(0, 2) + std::string(1, '\0') + body.substr(2) + "\n", pause);
                    break;
                case 1:
                    s.raw(body + "\r\n", pause);
                    break;
                case 2:
                    s.raw(body + "\r", pause);
                    break;
                default:
                    s.raw(std::string(1, '\0') + "\n" + body + "\r\n", pause);
                    break;
            }
        } else if (kind < 80) {
            s.line(long_line(rng), pause);
        } else if (kind < 81) {
            s.line("position fen " + broken_fen(rng), pause);
        } else if (kind < 88) {
            s.line("ucinewgame", pause);
            s.line("isready");
        } else if (kind < 90) {
            // Many commands in one burst.
            std::string burst;
            int lines = pick(rng, 10, 200);
            for (int b = 0; b < lines; b++) burst += chance(rng, 50) ? "isready\n" : "\n";
            s.raw(burst, pause);
        } else if (kind < 91) {
            s.line(chance(rng, 50) ? "quit" : "quit ", pause);
        } else if (kind < 95) {
            // Half a line, finished after a while (often during a search).
            std::string body = pick_of(
                rng, std::vector<std::string>{"isready", "stop", "go depth 1", "position startpos moves e2e4",
                                              "ponderhit", "setoption name Hash value 8"});
            size_t cut = static_cast<size_t>(pick(rng, 1, static_cast<int>(body.size()) - 1));
            s.raw(body.substr(0, cut), pick(rng, 5, 60));
            s.raw(body.substr(cut) + "\n", pause);
        } else {
            s.line("isready", pause);
        }
    }
    // The end: often the session lets the last search finish and waits a
    // little, so that searches also run to their end and not only to the end
    // of the input; sometimes a last command comes without its newline.
    if (chance(rng, 50)) {
        s.line("stop");
        s.line("isready", pick(rng, 100, 400));
    }
    if (chance(rng, 10)) s.raw("isr");
    // The last command, which must be answered unless a "quit" came before.
    s.line("isready");
    return s;
}

// The words of a line joined by single blanks: the engine reads any run of
// blanks and tabs as one separator and drops those around the words.
std::string words_of_line(const std::string& line) {
    std::string words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
        if (i == line.size()) break;
        if (!words.empty()) words += ' ';
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') words += line[i++];
    }
    return words;
}

// What the engine makes of the session's bytes: the number of lines whose
// words are "isready" up to the first "quit", and whether a "quit" came.
// Lines are cut at their newline; a line longer than 65535 bytes keeps its
// first 65535 and loses the rest; trailing CRs go, then a NUL ends the text.
void expected_answers(const std::string& input, int* isready, bool* quit) {
    constexpr size_t LINE_MAX_LENGTH = 65535;
    *isready = 0;
    *quit = false;
    size_t start = 0;
    while (start < input.size()) {
        size_t newline = input.find('\n', start);
        size_t end = newline == std::string::npos ? input.size() : newline;
        size_t length = end - start;
        if (length > LINE_MAX_LENGTH) length = LINE_MAX_LENGTH;
        std::string line = input.substr(start, length);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        size_t nul = line.find('\0');
        if (nul != std::string::npos) line.resize(nul);
        line = words_of_line(line);
        if (line == "quit") {
            *quit = true;
            return;
        }
        if (line == "isready") ++*isready;
        if (newline == std::string::npos) break;
        start = newline + 1;
    }
}

// Counts the complete output lines that are exactly "readyok".
void count_answers(EngineProcess* engine, const char* bytes, size_t size);

// Reads whatever the engine has written, without waiting.
void drain(EngineProcess* engine) {
    while (engine->from_engine >= 0) {
        struct pollfd fd = {engine->from_engine, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0) break;
        char buffer[65536];
        ssize_t n = read(engine->from_engine, buffer, sizeof buffer);
        if (n <= 0) {
            close(engine->from_engine);
            engine->from_engine = -1;
            break;
        }
        count_answers(engine, buffer, static_cast<size_t>(n));
        // Only the end of the output is kept for the report.
        engine->out_buffer.append(buffer, static_cast<size_t>(n));
        if (engine->out_buffer.size() > (1u << 20))
            engine->out_buffer.erase(0, engine->out_buffer.size() - (1u << 16));
    }
    engine_stderr(engine);
}

// Writes bytes while reading the engine's output, so that neither side can
// block the other on a full pipe. False when the engine no longer reads (it
// has ended: the rest of the session is dropped) ; *stuck when the deadline
// passed first.
bool pump(EngineProcess* engine, const std::string& bytes, Clock::time_point deadline, bool* stuck) {
    size_t done = 0;
    while (done < bytes.size()) {
        if (Clock::now() > deadline) {
            *stuck = true;
            return false;
        }
        struct pollfd fds[2] = {{engine->to_engine, POLLOUT, 0}, {engine->from_engine, POLLIN, 0}};
        int count = engine->from_engine >= 0 ? 2 : 1;
        if (poll(fds, static_cast<nfds_t>(count), 20) < 0) continue;
        drain(engine);
        if (fds[0].revents & (POLLERR | POLLHUP)) return false;
        if (fds[0].revents & POLLOUT) {
            ssize_t n = write(engine->to_engine, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                return false;
            }
            done += static_cast<size_t>(n);
        }
    }
    return true;
}

void pause_reading(EngineProcess* engine, int ms) {
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        drain(engine);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The output line being read and the "readyok" lines seen, per engine (one
// engine runs at a time).
std::string answer_line;
int readyok_count = 0;

void count_answers(EngineProcess*, const char* bytes, size_t size) {
    for (size_t i = 0; i < size; i++) {
        if (bytes[i] != '\n') {
            if (answer_line.size() < 16)
                answer_line += bytes[i];
            else
                answer_line = "-";
            continue;
        }
        if (answer_line == "readyok") readyok_count++;
        answer_line.clear();
    }
}

struct Verdict {
    bool ok;
    std::string reason;
};

Verdict run_session(const Session& session, int timeout_ms) {
    EngineProcess engine;
    answer_line.clear();
    readyok_count = 0;
    if (!engine_start(&engine)) return {false, "cannot start the engine"};
    fcntl(engine.to_engine, F_SETFL, O_NONBLOCK);
    Clock::time_point start = Clock::now();
    Clock::time_point deadline = start + std::chrono::milliseconds(timeout_ms);
    bool stuck = false;
    for (const Chunk& chunk : session.chunks) {
        if (!pump(&engine, chunk.bytes, deadline, &stuck)) break;
        if (chunk.pause_ms > 0) pause_reading(&engine, chunk.pause_ms);
    }
    engine_close_input(&engine);
    long long left = timeout_ms - ms_since(start);
    // engine_wait keeps reading the output into out_buffer: what it adds is
    // counted afterwards, and the rest once the engine has exited.
    const size_t counted = engine.out_buffer.size();
    int status = stuck ? -1 : engine_wait(&engine, static_cast<int>(left > 1000 ? left : 1000));
    count_answers(&engine, engine.out_buffer.data() + counted, engine.out_buffer.size() - counted);
    if (!stuck && status >= 0) {
        Clock::time_point drain_end = Clock::now() + std::chrono::milliseconds(5000);
        while (engine.from_engine >= 0 && Clock::now() < drain_end) drain(&engine);
    }
    std::string err = engine.err_text;
    engine_stop(&engine);

    if (stuck) return {false, "hang: the engine stopped reading its input"};
    if (status == -1) return {false, "hang: no exit within " + std::to_string(timeout_ms) + " ms"};
    if (status >= 128) return {false, "killed by signal " + std::to_string(status - 128) + "\n" + err};
    if (status != 0) return {false, "status " + std::to_string(status) + "\n" + err};
    if (!err.empty()) return {false, "status 0 with output on standard error:\n" + err};
    int expected = 0;
    bool quit = false;
    expected_answers(session.text(), &expected, &quit);
    if (!quit && readyok_count != expected)
        return {false, "ended without a quit after " + std::to_string(readyok_count) + " readyok for " +
                           std::to_string(expected) + " isready"};
    return {true, ""};
}

bool write_file(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    fwrite(text.data(), 1, text.size(), file);
    return fclose(file) == 0;
}

// The FIFO (kept when it exists) and the huge book: one key, the start
// position's in the widespread format, a million times.
bool make_book_files() {
    struct stat status;
    // Another run may make the same files at the same time: an existing FIFO
    // will do, and the book is written under a name of its own and renamed.
    if (mkfifo(fifo_book_path.c_str(), 0600) != 0 && errno != EEXIST) return false;
    if (stat(huge_book_path.c_str(), &status) == 0 && status.st_size == 16000000) return true;
    const unsigned char record[16] = {0x46, 0x3b, 0x96, 0x18, 0x16, 0x91, 0xfc, 0x9c,
                                      0x03, 0x1c, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};  // e2e4, weight 1
    std::string block;
    for (int i = 0; i < 4096; i++) block.append(reinterpret_cast<const char*>(record), sizeof record);
    const std::string temporary = huge_book_path + "." + std::to_string(getpid());
    FILE* file = fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = true;
    for (int written = 0; written < 1000000 && ok; written += 4096) {
        size_t count = static_cast<size_t>(1000000 - written < 4096 ? 1000000 - written : 4096);
        ok = fwrite(block.data(), 16, count, file) == count;
    }
    ok = fclose(file) == 0 && ok;
    if (ok) ok = rename(temporary.c_str(), huge_book_path.c_str()) == 0;
    if (!ok) remove(temporary.c_str());
    return ok;
}

// The damaged copy of the test tables (remade by every run, each file under
// a name of its own and renamed, as runs may share the directory).
bool make_damaged_tables() {
    if (mkdir(damaged_syzygy_path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    DIR* dir = opendir(syzygy_path.c_str());
    if (dir == nullptr) return true;  // no tables here: the folder stays empty
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
    for (const std::string& name : names) {
        FILE* in = fopen((syzygy_path + "/" + name).c_str(), "rb");
        if (in == nullptr) continue;
        std::string bytes;
        char buffer[65536];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
        fclose(in);
        if (name == "KRvKP.rtbw" && bytes.size() > 64 * 31 + 16) bytes.resize(64 * 31 + 16);
        const std::string target = damaged_syzygy_path + "/" + name;
        const std::string temporary = target + "." + std::to_string(getpid());
        if (!write_file(temporary, bytes) || rename(temporary.c_str(), target.c_str()) != 0) return false;
    }
    return true;
}

void usage() {
    fprintf(stderr,
            "usage: fuzz ENGINE [--seed S] [--sessions N] [--seconds T] [--replay SEED]\n"
            "            [--dump FILE] [--out DIR] [--timeout MS]\n");
    exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) usage();
    engine_binary = argv[1];
    uint64_t seed = 1;
    long sessions = -1;
    double seconds = -1;
    bool replay = false;
    std::string dump, out_dir = ".";
    int timeout_ms = 30000;
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        if (i + 1 >= argc) usage();
        const char* value = argv[++i];
        if (arg == "--seed") {
            seed = strtoull(value, nullptr, 10);
        } else if (arg == "--sessions") {
            sessions = atol(value);
        } else if (arg == "--seconds") {
            seconds = atof(value);
        } else if (arg == "--replay") {
            seed = strtoull(value, nullptr, 10);
            replay = true;
        } else if (arg == "--dump") {
            dump = value;
        } else if (arg == "--out") {
            out_dir = value;
        } else if (arg == "--timeout") {
            timeout_ms = atoi(value);
        } else {
            usage();
        }
    }
    if (sessions < 0 && seconds < 0) sessions = 100;
    if (replay) sessions = 1;
    if (access(engine_binary, X_OK) != 0) {
        fprintf(stderr, "fuzz: %s is not an executable\n", engine_binary);
        return 2;
    }

    // The session generator plays random legal moves with the engine's own
    // move generator.
    engine_startup(false);

    // An engine built with the sanitizers stops at the first report with a
    // status of its own and lets a refused allocation return nothing, so that
    // the engine's own out-of-memory path is the one taken.
    setenv("ASAN_OPTIONS",
           "halt_on_error=1:abort_on_error=0:detect_leaks=1:allocator_may_return_null=1:exitcode=86", 0);
    setenv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1:exitcode=87", 0);

    fifo_book_path = out_dir + "/fuzz-fifo.bin";
    huge_book_path = out_dir + "/fuzz-huge-book.bin";
    if (!make_book_files()) {
        fprintf(stderr, "fuzz: cannot make the book files in %s\n", out_dir.c_str());
        return 2;
    }
    damaged_syzygy_path = out_dir + "/fuzz-syzygy-damaged";
    if (!make_damaged_tables()) {
        fprintf(stderr, "fuzz: cannot copy the tables of %s into %s\n", syzygy_path.c_str(),
                damaged_syzygy_path.c_str());
        return 2;
    }

    if (!dump.empty()) {
        Session session = generate(seed);
        return write_file(dump, session.text()) ? 0 : 1;
    }

    Clock::time_point start = Clock::now();
    long run = 0, failed = 0;
    for (long k = 0; sessions < 0 || k < sessions; k++) {
        if (seconds >= 0 && ms_since(start) >= static_cast<long long>(seconds * 1000)) break;
        uint64_t session_seed = seed + static_cast<uint64_t>(k);
        Session session = generate(session_seed);
        Verdict verdict = run_session(session, timeout_ms);
        run++;
        if (!verdict.ok) {
            failed++;
            std::string path = out_dir + "/fuzz-" + std::to_string(session_seed) + ".txt";
            write_file(path, session.text());
            printf("FAIL seed %" PRIu64 ": %s\n  input: %s (replay: fuzz %s --replay %" PRIu64 ")\n",
                   session_seed, verdict.reason.c_str(), path.c_str(), engine_binary, session_seed);
            fflush(stdout);
        }
    }
    printf("fuzz: %ld sessions from seed %" PRIu64 " in %.1f s, %ld failed\n", run, seed,
           ms_since(start) / 1000.0, failed);
    return failed == 0 ? 0 : 1;
}
