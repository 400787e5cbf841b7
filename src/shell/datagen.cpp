// "vorn datagen": self-play games for the training data of the learned
// evaluation.
//
// Each worker plays games from varied starts (an opening of the EPD file or
// random plies from the start position, then random plies when asked), with
// a detached search of a fixed node budget per move, its own small
// transposition table and no book. A searched position is kept when its side
// to move is not in check and its best move is neither a capture nor a
// promotion; once the game is decided (by the rules, by adjudication or by
// the tablebases) its kept positions get the result and go to the file.
//
// The search keeps its game board, options and table per process, so the
// workers are processes: the parent starts them, receives their games
// through one pipe each, numbers the games, appends them to the file and
// shows the progress. A build without processes (Windows) plays in one.

#include "shell/datagen.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "board/attack.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/nnue/nnue.h"
#include "search/picker.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/tt.h"
#include "shell/loop.h"
#include "shell/option.h"

namespace {

// A start whose first search scores beyond this for either side is dropped.
constexpr int START_MARGIN = 400;
// Adjudication: a score this large for the same side on so many plies in a
// row is a win; one this small on so many plies in a row, from the given
// ply on, is a draw. A game this long is a draw.
constexpr int WIN_SCORE = 2500;
constexpr int WIN_PLIES = 4;
constexpr int DRAW_SCORE = 10;
constexpr int DRAW_PLIES = 8;
constexpr int DRAW_FROM_PLY = 80;
constexpr int MAX_GAME_PLIES = 600;
constexpr double PROGRESS_SECONDS = 10.0;
constexpr int MAX_WORKERS = 256;

struct Config {
    int threads = 0;
    uint64_t positions = 1000000;
    uint64_t nodes = 5000;
    std::string out = "data.bin";
    uint64_t seed = 1;
    std::string openings;
    // -1: the default, 8 from the start position and 2 after an opening: the
    // search of a fixed node budget from an emptied table plays the same game
    // from the same start, and an opening file has a few thousand starts.
    int random_plies = -1;
    std::string syzygy;
    std::string network;  // empty: the hand-written evaluation; "built-in" or a network file
};

using Record = uint8_t[DATAGEN_RECORD_BYTES];

inline uint64_t splitmix(uint64_t* state) {
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void put_u16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// ---- Arguments ----

bool read_count(const char* text, uint64_t min, uint64_t max, uint64_t* value) {
    char* end = nullptr;
    errno = 0;
    if (text[0] == '-') return false;
    unsigned long long v = strtoull(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || v < min || v > max) return false;
    *value = v;
    return true;
}

void usage() {
    fprintf(stderr,
            "usage: vorn datagen [--threads N] [--positions N] [--nodes N] [--out FILE] [--seed N]\n"
            "                    [--openings EPD] [--random-plies K] [--syzygy DIR] [--nnue FILE]\n"
            "  --threads N       worker processes (default: every core)\n"
            "  --positions N     positions to append (default 1000000)\n"
            "  --nodes N         nodes searched per move (default 5000)\n"
            "  --out FILE        the file the records are appended to (default data.bin)\n"
            "  --seed N          seed of the random choices (default 1)\n"
            "  --openings EPD    start from random positions of this file\n"
            "  --random-plies K  random plies after the start (default 8 from the start\n"
            "                    position, 2 after an opening)\n"
            "  --syzygy DIR      adjudicate by these Syzygy tables\n"
            "  --nnue FILE       evaluate with this network (\"built-in\": the built-in one)\n"
            "                    instead of the hand-written evaluation\n");
}

bool parse_arguments(int argc, char** argv, Config* config) {
    for (int i = 2; i < argc; i++) {
        const char* name = argv[i];
        if (i + 1 >= argc) {
            fprintf(stderr, "vorn datagen: %s needs a value\n", name);
            return false;
        }
        const char* value = argv[++i];
        uint64_t n = 0;
        bool ok = true;
        if (strcmp(name, "--threads") == 0) {
            ok = read_count(value, 1, MAX_WORKERS, &n);
            config->threads = static_cast<int>(n);
        } else if (strcmp(name, "--positions") == 0) {
            ok = read_count(value, 1, UINT64_MAX, &config->positions);
        } else if (strcmp(name, "--nodes") == 0) {
            ok = read_count(value, 1, UINT64_MAX, &config->nodes);
        } else if (strcmp(name, "--seed") == 0) {
            ok = read_count(value, 0, UINT64_MAX, &config->seed);
        } else if (strcmp(name, "--random-plies") == 0) {
            ok = read_count(value, 0, 100, &n);
            config->random_plies = static_cast<int>(n);
        } else if (strcmp(name, "--out") == 0) {
            config->out = value;
            ok = value[0] != '\0';
        } else if (strcmp(name, "--openings") == 0) {
            config->openings = value;
        } else if (strcmp(name, "--syzygy") == 0) {
            config->syzygy = value;
        } else if (strcmp(name, "--nnue") == 0) {
            config->network = value;
            ok = value[0] != '\0';
        } else {
            fprintf(stderr, "vorn datagen: unknown argument %s\n", name);
            return false;
        }
        if (!ok) {
            fprintf(stderr, "vorn datagen: bad value for %s: %s\n", name, value);
            return false;
        }
    }
    return true;
}

// The positions of an EPD file: the first four fields of each line that
// reads as a legal position, with the move counters "0 1".
bool load_openings(const std::string& path, std::vector<std::string>* openings) {
    FILE* file = fopen(path.c_str(), "r");
    if (file == nullptr) {
        fprintf(stderr, "vorn datagen: cannot read the openings %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    char line[1024];
    static Board scratch;
    while (fgets(line, sizeof line, file) != nullptr) {
        std::string fen;
        int fields = 0;
        for (char* token = strtok(line, " \t\r\n"); token != nullptr && fields < 4;
             token = strtok(nullptr, " \t\r\n"), fields++) {
            if (fields > 0) fen += ' ';
            fen += token;
        }
        if (fields < 4) continue;
        fen += " 0 1";
        char message[128];
        if (board_read_fen(&scratch, fen.c_str(), message, sizeof message)) openings->push_back(fen);
    }
    fclose(file);
    if (openings->empty()) {
        fprintf(stderr, "vorn datagen: no position in the openings %s\n", path.c_str());
        return false;
    }
    return true;
}

// ---- One game ----

// Whether neither side has the men to mate: bare kings, or one knight or
// bishop besides them.
bool insufficient_material(const Board* board) {
    if (board->pawn_list_size[WHITE] + board->pawn_list_size[BLACK] > 0) return false;
    const int* count = board->count_by_index;
    if (count[INDEX_WHITE_ROOK] + count[INDEX_BLACK_ROOK] + count[INDEX_WHITE_QUEEN] +
            count[INDEX_BLACK_QUEEN] >
        0)
        return false;
    int minors = count[INDEX_WHITE_KNIGHT] + count[INDEX_BLACK_KNIGHT] + count[INDEX_WHITE_BISHOP] +
                 count[INDEX_BLACK_BISHOP];
    return minors <= 1;
}

// Whether the position has occurred twice before (since the last
// irreversible move, with the same side to move).
bool threefold(const Board* board) {
    int limit = board->halfmove_clock;
    if (limit > board->key_history_size) limit = board->key_history_size;
    int seen = 0;
    for (int d = 4; d <= limit; d += 2)
        if (board->key_history[board->key_history_size - d] == board->position_key && ++seen >= 2)
            return true;
    return false;
}

int result_for(int side, bool wins) {
    if (wins) return side == WHITE ? RESULT_WHITE_WINS : RESULT_BLACK_WINS;
    return side == WHITE ? RESULT_BLACK_WINS : RESULT_WHITE_WINS;
}

// The result when the rules or the tables decide the position, else -1.
int decided_result(Board* board, const MoveList* legal) {
    const int side = board->side_to_move;
    if (legal->size == 0) return board_in_check(board) ? result_for(side, false) : RESULT_DRAW;
    if (board->halfmove_clock >= 100 || threefold(board) || insufficient_material(board)) return RESULT_DRAW;
    if (board->castling == 0 && tb_largest() > 0 && board->total_count <= tb_largest()) {
        switch (tb_probe_wdl_result(board)) {
            case 0:
                return result_for(side, false);
            case 1:
            case 2:
            case 3:
                return RESULT_DRAW;
            case 4:
                return result_for(side, true);
            default:
                break;
        }
    }
    return -1;
}

struct Worker {
    const Config* config;
    const std::vector<std::string>* openings;
    uint64_t rng;
};

// Sets the start of a game on the game board: an opening or the start
// position, then the random plies. False when a random ply found no move.
bool set_start(Worker* worker, int* plies) {
    const Config& config = *worker->config;
    int random_plies = config.random_plies;
    if (worker->openings->empty()) {
        board_from_fen(&position_board, START_FEN);
        if (random_plies < 0) random_plies = 8;
    } else {
        const auto& openings = *worker->openings;
        board_from_fen(&position_board, openings[splitmix(&worker->rng) % openings.size()].c_str());
        if (random_plies < 0) random_plies = 2;
    }
    *plies = 0;
    for (int i = 0; i < random_plies; i++) {
        MoveList list;
        movegen_legal(&position_board, &list);
        if (list.size == 0) return false;
        UndoRecord undo;
        board_make_move(&position_board, &undo, list.move[splitmix(&worker->rng) % list.size]);
        ++*plies;
    }
    return true;
}

// Plays one game and fills records with its kept positions (game numbers
// left 0). False when the start was dropped.
bool play_game(Worker* worker, std::vector<uint8_t>* records) {
    records->clear();
    int ply = 0;
    if (!set_start(worker, &ply)) return false;
    tt_clear();
    ordering_reset();

    int win_run = 0, win_sign = 0, draw_run = 0;
    int result = -1;
    bool first = true;
    while (result < 0) {
        MoveList legal;
        movegen_legal(&position_board, &legal);
        result = decided_result(&position_board, &legal);
        if (result >= 0) break;
        if (ply >= MAX_GAME_PLIES) {
            result = RESULT_DRAW;
            break;
        }

        search_clear();
        search_limits.nodes_are_limited = true;
        search_limits.node_limit = worker->config->nodes;
        search();
        const Move move = search_best[0].move;
        const int score = search_best[0].value;
        const int side = position_board.side_to_move;
        const int score_white = side == WHITE ? score : -score;
        if (first && (score > START_MARGIN || score < -START_MARGIN)) return false;
        first = false;
        if (move == NO_MOVE) return false;  // cannot happen with a legal move to play

        const bool capture = position_board.squares[move_to(move)] != EMPTY || move_is_en_passant(move);
        if (!board_in_check(&position_board) && !capture && !move_is_promotion(move)) {
            size_t at = records->size();
            records->resize(at + DATAGEN_RECORD_BYTES);
            datagen_pack(&position_board, score_white, RESULT_DRAW, 0, records->data() + at);
        }

        // Adjudication by the search scores.
        const int sign = score_white > 0 ? 1 : -1;
        if (score_white >= WIN_SCORE || score_white <= -WIN_SCORE) {
            win_run = win_sign == sign ? win_run + 1 : 1;
            win_sign = sign;
        } else {
            win_run = 0;
            win_sign = 0;
        }
        draw_run = ply >= DRAW_FROM_PLY && score_white <= DRAW_SCORE && score_white >= -DRAW_SCORE
                       ? draw_run + 1
                       : 0;
        if (win_run >= WIN_PLIES) result = win_sign > 0 ? RESULT_WHITE_WINS : RESULT_BLACK_WINS;
        if (draw_run >= DRAW_PLIES) result = RESULT_DRAW;

        UndoRecord undo;
        board_make_move(&position_board, &undo, move);
        board_trim_history(&position_board);
        ply++;
    }
    for (size_t at = 0; at < records->size(); at += DATAGEN_RECORD_BYTES)
        (*records)[at + 26] = static_cast<uint8_t>(result);
    return true;
}

// The engine state of a worker: default options apart from a small table of
// its own and no book, the hand-written evaluation unless a network is given
// (whatever the default of "Use NNUE"), and the tables when given.
void worker_setup(const Config& config) {
    option_set("Hash", "16");
    option_set("OwnBook", "false");
    option_set("Threads", "1");
    // The network was loaded before the workers started; the option turns it on.
    option_set("Use NNUE", config.network.empty() ? "false" : "true");
    init();
    eval_read_options();
    if (!config.syzygy.empty()) tb_set_path(config.syzygy.c_str());
    search_detached = true;
}

// ---- The file ----

struct Sink {
    FILE* file = nullptr;
    uint64_t target = 0;
    uint64_t written = 0;
    uint64_t games = 0;
    uint32_t next_id = 0;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point last_report;
};

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void report_progress(Sink* sink, bool final) {
    const double elapsed = seconds_since(sink->start);
    const double rate = elapsed > 0.0 ? static_cast<double>(sink->written) / elapsed : 0.0;
    const uint64_t left = sink->target - sink->written;
    const double eta = rate > 0.0 ? static_cast<double>(left) / rate : 0.0;
    const long long eta_s = static_cast<long long>(eta);
    fprintf(
        stderr,
        "datagen: %" PRIu64 " positions (%" PRIu64 " games), %.0f positions/s, %lld:%02lld:%02lld left%s\n",
        sink->written, sink->games, rate, eta_s / 3600, eta_s / 60 % 60, eta_s % 60, final ? " (done)" : "");
    sink->last_report = std::chrono::steady_clock::now();
}

// Opens the output for appending. A tail shorter than a record (a run cut
// off while writing) is dropped, so that every later record stays aligned;
// the games are numbered on from the last record's number.
bool sink_open(Sink* sink, const Config& config) {
    std::error_code error;
    const std::filesystem::path path(config.out);
    uintmax_t size = std::filesystem::exists(path, error) ? std::filesystem::file_size(path, error) : 0;
    if (error) size = 0;
    if (size % DATAGEN_RECORD_BYTES != 0) {
        uintmax_t whole = size - size % DATAGEN_RECORD_BYTES;
        std::filesystem::resize_file(path, whole, error);
        if (error) {
            fprintf(stderr, "vorn datagen: cannot cut the partial record at the end of %s: %s\n",
                    config.out.c_str(), error.message().c_str());
            return false;
        }
        fprintf(stderr, "vorn datagen: dropped a partial record of %ju bytes at the end of %s\n",
                size - whole, config.out.c_str());
        size = whole;
    }
    if (size >= DATAGEN_RECORD_BYTES) {
        FILE* in = fopen(config.out.c_str(), "rb");
        uint8_t last[DATAGEN_RECORD_BYTES];
        if (in != nullptr && fseek(in, -DATAGEN_RECORD_BYTES, SEEK_END) == 0 &&
            fread(last, 1, sizeof last, in) == sizeof last)
            sink->next_id = get_u32(last + 28) + 1;
        if (in != nullptr) fclose(in);
    }
    sink->file = fopen(config.out.c_str(), "ab");
    if (sink->file == nullptr) {
        fprintf(stderr, "vorn datagen: cannot write %s: %s\n", config.out.c_str(), strerror(errno));
        return false;
    }
    sink->target = config.positions;
    sink->start = sink->last_report = std::chrono::steady_clock::now();
    return true;
}

// Appends a game (cut at the target), numbered; false on a write error.
bool sink_game(Sink* sink, uint8_t* records, size_t count) {
    if (count == 0) return true;
    const uint64_t room = sink->target - sink->written;
    if (count > room) count = static_cast<size_t>(room);
    const uint32_t id = sink->next_id++;
    for (size_t i = 0; i < count; i++) put_u32(records + i * DATAGEN_RECORD_BYTES + 28, id);
    if (fwrite(records, DATAGEN_RECORD_BYTES, count, sink->file) != count || fflush(sink->file) != 0) {
        fprintf(stderr, "vorn datagen: writing failed: %s\n", strerror(errno));
        return false;
    }
    sink->written += count;
    sink->games++;
    if (seconds_since(sink->last_report) >= PROGRESS_SECONDS) report_progress(sink, false);
    return true;
}

// ---- Running the workers ----

// One worker in this process, writing to the sink itself.
int run_in_process(const Config& config, const std::vector<std::string>& openings, Sink* sink) {
    worker_setup(config);
    Worker worker{&config, &openings, config.seed * 0x100000001B3ull};
    std::vector<uint8_t> records;
    while (sink->written < sink->target) {
        if (!play_game(&worker, &records)) continue;
        if (!sink_game(sink, records.data(), records.size() / DATAGEN_RECORD_BYTES)) return 1;
    }
    return 0;
}

#ifndef _WIN32

bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool read_all(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A worker process: plays games until its pipe is closed. Each game goes out
// as its record count (u32) followed by its records.
[[noreturn]] void worker_main(const Config& config, const std::vector<std::string>& openings, int index,
                              int fd) {
    worker_setup(config);
    Worker worker{&config, &openings,
                  config.seed * 0x100000001B3ull + static_cast<uint64_t>(index) * 0x51ED27ull};
    std::vector<uint8_t> records;
    while (true) {
        if (!play_game(&worker, &records)) continue;
        uint32_t count = static_cast<uint32_t>(records.size() / DATAGEN_RECORD_BYTES);
        if (count == 0) continue;
        uint8_t header[4];
        put_u32(header, count);
        if (!write_all(fd, header, sizeof header) || !write_all(fd, records.data(), records.size())) _exit(0);
    }
}

int run_processes(const Config& config, const std::vector<std::string>& openings, Sink* sink) {
    // A worker whose parent has gone ends on its next write.
    signal(SIGPIPE, SIG_DFL);
    fflush(stdout);
    fflush(stderr);
    std::vector<pid_t> pids;
    std::vector<pollfd> pipes;
    for (int i = 0; i < config.threads; i++) {
        int fds[2];
        if (pipe(fds) != 0) {
            fprintf(stderr, "vorn datagen: cannot make a pipe: %s\n", strerror(errno));
            break;
        }
        pid_t pid = fork();
        if (pid < 0) {
            fprintf(stderr, "vorn datagen: cannot start a worker: %s\n", strerror(errno));
            close(fds[0]);
            close(fds[1]);
            break;
        }
        if (pid == 0) {
            close(fds[0]);
            for (const pollfd& p : pipes) close(p.fd);
            fclose(sink->file);
            worker_main(config, openings, i, fds[1]);
        }
        close(fds[1]);
        pids.push_back(pid);
        pipes.push_back(pollfd{fds[0], POLLIN, 0});
    }
    int status = pids.empty() ? 1 : 0;
    std::vector<uint8_t> records;
    int open_pipes = static_cast<int>(pipes.size());
    while (status == 0 && sink->written < sink->target && open_pipes > 0) {
        int ready = poll(pipes.data(), pipes.size(), 1000);
        if (ready < 0 && errno != EINTR) break;
        for (pollfd& p : pipes) {
            if (p.fd < 0 || p.revents == 0) continue;
            uint8_t header[4];
            if (!read_all(p.fd, header, sizeof header)) {
                // The worker has ended: it never does unless it failed.
                fprintf(stderr, "vorn datagen: a worker stopped\n");
                close(p.fd);
                p.fd = -1;
                open_pipes--;
                continue;
            }
            const uint32_t count = get_u32(header);
            records.resize(static_cast<size_t>(count) * DATAGEN_RECORD_BYTES);
            if (!read_all(p.fd, records.data(), records.size())) continue;
            if (!sink_game(sink, records.data(), count)) {
                status = 1;
                break;
            }
            if (sink->written >= sink->target) break;
        }
        if (seconds_since(sink->last_report) >= PROGRESS_SECONDS) report_progress(sink, false);
    }
    for (const pollfd& p : pipes)
        if (p.fd >= 0) close(p.fd);
    for (pid_t pid : pids) kill(pid, SIGTERM);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    if (status == 0 && sink->written < sink->target) status = 1;
    return status;
}

#endif

}  // namespace

void datagen_pack(const Board* board, int score_white, int result, uint32_t game_id,
                  uint8_t out[DATAGEN_RECORD_BYTES]) {
    memset(out, 0, DATAGEN_RECORD_BYTES);
    uint64_t occupied = board->occupied[WHITE] | board->occupied[BLACK];
    for (int i = 0; i < 8; i++) out[i] = static_cast<uint8_t>(occupied >> (8 * i));
    int n = 0;
    for (int s = 0; s < 64; s++) {
        if (!((occupied >> s) & 1)) continue;
        const int index = piece_index[board->squares[square_from_index[s]]];
        const int code = (index & 1) * 8 + (index >> 1);
        out[8 + n / 2] |= static_cast<uint8_t>(n % 2 == 0 ? code : code << 4);
        n++;
    }
    if (score_white > DATAGEN_SCORE_LIMIT || score_white >= SCORE_MATE_BOUND)
        score_white = DATAGEN_SCORE_LIMIT;
    if (score_white < -DATAGEN_SCORE_LIMIT || score_white <= -SCORE_MATE_BOUND)
        score_white = -DATAGEN_SCORE_LIMIT;
    put_u16(out + 24, static_cast<uint16_t>(static_cast<int16_t>(score_white)));
    out[26] = static_cast<uint8_t>(result);
    out[27] = static_cast<uint8_t>(board->side_to_move);
    put_u32(out + 28, game_id);
}

int datagen_command(int argc, char** argv) {
    Config config;
    if (!parse_arguments(argc, argv, &config)) {
        usage();
        return 1;
    }
    if (config.threads == 0) {
        unsigned cores = std::thread::hardware_concurrency();
        config.threads = cores == 0 ? 1 : cores > MAX_WORKERS ? MAX_WORKERS : static_cast<int>(cores);
    }
    engine_startup(false);
    std::vector<std::string> openings;
    if (!config.openings.empty() && !load_openings(config.openings, &openings)) return 1;
    if (!config.network.empty() && config.network != "built-in") {
        std::string message;
        if (!nnue_use_file(config.network.c_str(), &message)) {
            fprintf(stderr, "vorn datagen: %s\n", message.c_str());
            return 1;
        }
    }
    if (!config.syzygy.empty() && !tb_available())
        fprintf(stderr, "vorn datagen: this build reads no tablebases: --syzygy is ignored\n");

    Sink sink;
    if (!sink_open(&sink, config)) return 1;
    fprintf(stderr,
            "datagen: %d workers, %" PRIu64 " positions, %" PRIu64 " nodes per move, appending to %s\n",
            config.threads, config.positions, config.nodes, config.out.c_str());
#ifdef _WIN32
    int status = run_in_process(config, openings, &sink);
#else
    int status = config.threads == 1 ? run_in_process(config, openings, &sink)
                                     : run_processes(config, openings, &sink);
#endif
    if (fclose(sink.file) != 0) status = 1;
    report_progress(&sink, true);
    return status;
}
