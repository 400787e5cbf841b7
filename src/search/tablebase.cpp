// Syzygy tablebases through the Fathom library.
//
// The library reads every file named like a table in the folders it is
// given and trusts what it reads: a file with the wrong contents or cut short
// makes it print to standard output or read outside the file. So the files
// are checked first (name, size, magic number, then a few probes in a child
// process that may crash without harm), and when any file fails, the library
// is given a private folder of links to the files that passed instead of the
// user's folders.

#include "search/tablebase.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/io.h"
#include "board/tables.h"

int tb_cardinality = 0;
int tb_probe_depth = 1;
std::atomic<uint64_t> tb_hits{0};

namespace {

// The result of the root ranking of the current search.
bool root_ranked = false;
uint64_t root_key = 0;
int root_value = 0;
char hits_text[40];

}  // namespace

const char* tb_hits_text() {
    if (tb_largest() == 0) return "";
    std::snprintf(hits_text, sizeof hits_text, " tbhits %llu",
                  static_cast<unsigned long long>(tb_hits.load(std::memory_order_relaxed)));
    return hits_text;
}

int tb_root_report_value(const Board* root, int value) {
    if (!root_ranked || root->position_key != root_key) return value;
    if (value > SCORE_MATE_BOUND || value < -SCORE_MATE_BOUND) return value;
    return root_value;
}

#if defined(VORN_SYZYGY)

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tbprobe.h>
#include <unistd.h>

#include <cstdlib>

namespace {

struct TableFile {
    std::string name;  // "KQvKR.rtbw"
    std::string path;  // where it was found
    bool wdl;
};

int largest = 0;
bool use_rule50 = true;  // "Syzygy50MoveRule" of the current search
int table_count = 0;
std::string link_folder;  // the private folder of links, when one was made

// The 64-square sets of a board for the library (a1 = 0, as the board's own).
struct Sets {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool white_to_move;
};

Sets sets_of(const Board* board) {
    Sets s{};
    s.white = board->occupied[WHITE];
    s.black = board->occupied[BLACK];
    s.pawns = board->pawn_set[WHITE] | board->pawn_set[BLACK];
    for (int colour = 0; colour < 2; colour++) {
        for (int i = 0; i < board->piece_list_size[colour]; i++) {
            Square sq = board->piece_list[colour][i];
            uint64_t bit = square_bit(sq);
            switch (piece_kind[board->squares[sq]]) {
                case KIND_KING:
                    s.kings |= bit;
                    break;
                case KIND_QUEEN:
                    s.queens |= bit;
                    break;
                case KIND_ROOK:
                    s.rooks |= bit;
                    break;
                case KIND_BISHOP:
                    s.bishops |= bit;
                    break;
                case KIND_KNIGHT:
                    s.knights |= bit;
                    break;
                default:
                    break;
            }
        }
    }
    s.ep = board->en_passant != NO_SQUARE ? static_cast<unsigned>(square_index[board->en_passant]) : 0;
    s.white_to_move = board->side_to_move == WHITE;
    return s;
}

// --- Checking the files --------------------------------------------------

constexpr unsigned char WDL_MAGIC[4] = {0x71, 0xE8, 0x23, 0x5D};
constexpr unsigned char DTZ_MAGIC[4] = {0xD7, 0x66, 0x0C, 0xA5};
constexpr int MEN_MAX = 7;

// "KQvKR" -> the men of each side as kind letters; false for any other name.
bool material_of(const std::string& stem, std::string* white, std::string* black) {
    size_t v = stem.find('v');
    if (v == std::string::npos || stem.find('v', v + 1) != std::string::npos) return false;
    *white = stem.substr(0, v);
    *black = stem.substr(v + 1);
    for (const std::string* side : {white, black}) {
        if (side->empty() || (*side)[0] != 'K') return false;
        for (size_t i = 1; i < side->size(); i++)
            if (std::strchr("QRBNP", (*side)[i]) == nullptr) return false;
    }
    int men = static_cast<int>(white->size() + black->size());
    return men >= 3 && men <= MEN_MAX;
}

// Why the file cannot be a table, or nullptr when it may be one.
const char* file_fault(const std::string& path, bool wdl) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "cannot be read";
    unsigned char head[4] = {0, 0, 0, 0};
    size_t got = std::fread(head, 1, 4, file);
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fclose(file);
    if (got != 4 || std::memcmp(head, wdl ? WDL_MAGIC : DTZ_MAGIC, 4) != 0) return "is not a table";
    // Every table file is a whole number of 64-byte blocks after a 16-byte head.
    if (size < 80 || size % 64 != 16) return "is cut short";
    return nullptr;
}

std::vector<std::string> split_path(const char* path) {
#if defined(_WIN32)
    const char separator = ';';
#else
    const char separator = ':';
#endif
    std::vector<std::string> folders;
    std::string current;
    for (const char* p = path;; p++) {
        if (*p == separator || *p == '\0') {
            if (!current.empty()) folders.push_back(current);
            current.clear();
            if (*p == '\0') break;
        } else {
            current += *p;
        }
    }
    return folders;
}

// The candidate files of the folders (the first of two files with one name
// wins, as the library would take it); every folder or file that fails is
// reported and left out.
std::vector<TableFile> scan_folders(const std::vector<std::string>& folders, int* rejected) {
    std::vector<TableFile> files;
    for (const std::string& folder : folders) {
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) {
            send("info string Syzygy: folder %s cannot be read, skipped", folder.c_str());
            continue;
        }
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
        closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            size_t dot = name.rfind('.');
            if (dot == std::string::npos) continue;
            std::string suffix = name.substr(dot);
            if (suffix != ".rtbw" && suffix != ".rtbz") continue;
            std::string white, black;
            if (!material_of(name.substr(0, dot), &white, &black)) continue;
            bool duplicate = false;
            for (const TableFile& f : files) duplicate = duplicate || f.name == name;
            if (duplicate) continue;
            std::string path = folder + "/" + name;
            const char* fault = file_fault(path, suffix == ".rtbw");
            if (fault != nullptr) {
                send("info string Syzygy: %s %s, skipped", path.c_str(), fault);
                (*rejected)++;
                continue;
            }
            files.push_back({name, path, suffix == ".rtbw"});
        }
    }
    return files;
}

// A few legal placements of a table's men, found with a fixed random
// sequence, each probed once. A file cut short inside its data makes the
// probe read outside it; that is what the child process below is there for.
uint64_t attackers_of(unsigned sq, uint64_t occupied, const Sets& s, bool by_white) {
    uint64_t them = by_white ? s.white : s.black;
    uint64_t a = tb_king_attacks(sq) & s.kings;
    a |= tb_knight_attacks(sq) & s.knights;
    a |= tb_bishop_attacks(sq, occupied) & (s.bishops | s.queens);
    a |= tb_rook_attacks(sq, occupied) & (s.rooks | s.queens);
    // A pawn of the attacker's colour attacks sq when a pawn of the other
    // colour standing on sq would attack the pawn.
    a |= tb_pawn_attacks(sq, !by_white) & s.pawns;
    return a & them;
}

void probe_samples(const std::string& stem, bool wdl) {
    std::string white, black;
    if (!material_of(stem, &white, &black)) return;
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&seed]() {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    int probed = 0;
    for (int attempt = 0; attempt < 2000 && probed < 16; attempt++) {
        Sets s{};
        s.white_to_move = (attempt & 1) == 0;
        uint64_t occupied = 0;
        bool ok = true;
        for (int colour = 0; colour < 2 && ok; colour++) {
            const std::string& men = colour == 0 ? white : black;
            for (char man : men) {
                unsigned sq = static_cast<unsigned>(next() % 64);
                uint64_t bit = uint64_t(1) << sq;
                if ((occupied & bit) != 0 || (man == 'P' && (sq < 8 || sq >= 56))) {
                    ok = false;
                    break;
                }
                occupied |= bit;
                (colour == 0 ? s.white : s.black) |= bit;
                switch (man) {
                    case 'K':
                        s.kings |= bit;
                        break;
                    case 'Q':
                        s.queens |= bit;
                        break;
                    case 'R':
                        s.rooks |= bit;
                        break;
                    case 'B':
                        s.bishops |= bit;
                        break;
                    case 'N':
                        s.knights |= bit;
                        break;
                    default:
                        s.pawns |= bit;
                        break;
                }
            }
        }
        if (!ok) continue;
        // The side that has just moved may not be in check.
        uint64_t their_king = s.kings & (s.white_to_move ? s.black : s.white);
        if (attackers_of(tb_lsb(their_king), occupied, s, s.white_to_move) != 0) continue;
        if (wdl)
            tb_probe_wdl(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops, s.knights, s.pawns, 0, 0, 0,
                         s.white_to_move);
        else
            tb_probe_root(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops, s.knights, s.pawns, 0, 0,
                          0, s.white_to_move, nullptr);
        probed++;
    }
}

// Probes each file in a child process that reports on a pipe the index of
// the file it starts on and a mark when it finishes; a child that dies
// leaves the file it was on as the faulty one, and a new child goes on after
// it. Returns the indices of the faulty files.
std::vector<size_t> crash_check(const std::string& library_path, const std::vector<TableFile>& files) {
    std::vector<size_t> faulty;
    size_t start = 0;
    while (start < files.size()) {
        int fds[2];
        if (pipe(fds) != 0) break;
        fflush(stdout);
        pid_t child = fork();
        if (child < 0) {
            close(fds[0]);
            close(fds[1]);
            break;
        }
        if (child == 0) {
            close(fds[0]);
            // Whatever the library prints stays out of the engine's output.
            int null_fd = open("/dev/null", O_WRONLY);
            if (null_fd >= 0) {
                dup2(null_fd, 1);
                dup2(null_fd, 2);
            }
            tb_init(library_path.c_str());
            for (size_t i = start; i < files.size(); i++) {
                uint32_t index = static_cast<uint32_t>(i);
                if (write(fds[1], &index, sizeof index) != sizeof index) _exit(1);
                const std::string& name = files[i].name;
                probe_samples(name.substr(0, name.rfind('.')), files[i].wdl);
            }
            uint32_t done = 0xFFFFFFFFu;
            if (write(fds[1], &done, sizeof done) != sizeof done) _exit(1);
            _exit(0);
        }
        close(fds[1]);
        uint32_t last = 0xFFFFFFFEu, value;
        while (read(fds[0], &value, sizeof value) == sizeof value) last = value;
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (last == 0xFFFFFFFFu) break;  // every file probed
        if (last == 0xFFFFFFFEu) break;  // the child never started: no check possible
        faulty.push_back(last);
        start = last + 1;
    }
    return faulty;
}

void remove_link_folder() {
    if (link_folder.empty()) return;
    if (DIR* dir = opendir(link_folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((link_folder + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(link_folder.c_str());
    link_folder.clear();
}

// A private folder of links to the given files; empty when none can be made.
std::string make_link_folder(const std::vector<TableFile>& files) {
    remove_link_folder();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/vorn-syzygy-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return "";
    link_folder = buffer.data();
    static bool cleanup_registered = false;
    if (!cleanup_registered) {
        std::atexit(remove_link_folder);
        cleanup_registered = true;
    }
    for (const TableFile& f : files) {
        std::string target = f.path;
        if (target[0] != '/') {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd) != nullptr) target = std::string(cwd) + "/" + target;
        }
        if (symlink(target.c_str(), (link_folder + "/" + f.name).c_str()) != 0) {
            remove_link_folder();
            return "";
        }
    }
    return link_folder;
}

std::string join_folders(const std::vector<std::string>& folders) {
    std::string joined;
    for (const std::string& folder : folders) {
        if (!joined.empty()) joined += ':';
        joined += folder;
    }
    return joined;
}

// The library's own start. It prints its complaints (and, when it drops
// tables it had, failed unmappings of tables it never mapped) on the
// standard streams, which belong to the protocol: they go nowhere while it
// runs. Its tb_free cannot be followed by another start, so tables are
// dropped by a start on a path that holds none.
bool library_init(const char* path) {
    std::fflush(stdout);
    std::fflush(stderr);
    int saved_out = dup(1), saved_err = dup(2);
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0 && saved_out >= 0 && saved_err >= 0) {
        dup2(null_fd, 1);
        dup2(null_fd, 2);
    }
    bool ok = tb_init(path);
    std::fflush(stdout);
    std::fflush(stderr);
    if (saved_out >= 0) dup2(saved_out, 1);
    if (saved_err >= 0) dup2(saved_err, 2);
    for (int fd : {saved_out, saved_err, null_fd})
        if (fd >= 0) close(fd);
    return ok;
}

bool library_loaded = false;

void unload() {
    if (library_loaded) library_init("/dev/null");
    library_loaded = false;
    largest = 0;
    table_count = 0;
    tb_cardinality = 0;
    remove_link_folder();
}

// The library's move and the engine's: origin, destination and promotion.
bool same_move(TbMove tb_move, Move move) {
    if (static_cast<int>(TB_MOVE_FROM(tb_move)) != move_from_index(move)) return false;
    if (static_cast<int>(TB_MOVE_TO(tb_move)) != move_to_index(move)) return false;
    unsigned promotes = TB_MOVE_PROMOTES(tb_move);
    if (!move_is_promotion(move)) return promotes == TB_PROMOTES_NONE;
    // Engine kinds 0 knight .. 3 queen; library 1 queen .. 4 knight.
    return promotes == static_cast<unsigned>(4 - move_promotion_kind(move));
}

// Whether a position since the last irreversible move occurs twice in the
// game (the library then plays safe with wins that need the full distance).
bool repeated_since_zeroing(const Board* board) {
    int count = board->halfmove_clock;
    if (count > board->key_history_size) count = board->key_history_size;
    const uint64_t* keys = board->key_history + board->key_history_size - count;
    for (int i = 0; i <= count; i++) {
        uint64_t key = i == count ? board->position_key : keys[i];
        for (int j = i + 2; j <= count; j += 2) {
            uint64_t other = j == count ? board->position_key : keys[j];
            if (other == key) return true;
        }
    }
    return false;
}

// The library scores a root move from its own range (a win near
// TB_VALUE_MATE - TB_MAX_MATE_PLY, a draw 0); the engine's score for it.
int engine_value(int32_t tb_score) {
    const int32_t win = TB_VALUE_MATE - TB_MAX_MATE_PLY - 1;
    if (tb_score >= win - 1000) return SCORE_TB_WIN - (win - tb_score > 255 ? 255 : win - tb_score);
    if (tb_score <= -win + 1000) return -SCORE_TB_WIN + (tb_score + win > 255 ? 255 : tb_score + win);
    if (tb_score > 0) return 1;
    if (tb_score < 0) return -1;
    return 0;
}

}  // namespace

bool tb_available() { return true; }
int tb_largest() { return largest; }
int tb_table_count() { return table_count; }

void tb_set_path(const char* path) {
    unload();
    if (path == nullptr || path[0] == '\0' || std::strcmp(path, "<empty>") == 0) return;

    std::vector<std::string> folders = split_path(path);
    int rejected = 0;
    std::vector<TableFile> files = scan_folders(folders, &rejected);
    if (files.empty()) {
        send("info string Syzygy: no tables found in %s", path);
        return;
    }

    // The library sees the user's folders while they hold nothing it should
    // not read, else the links to the files that passed.
    std::string library_path = join_folders(folders);
    if (rejected > 0) library_path = make_link_folder(files);
    std::vector<size_t> faulty = crash_check(library_path, files);
    if (!faulty.empty()) {
        std::vector<TableFile> kept;
        for (size_t i = 0; i < files.size(); i++) {
            bool bad = false;
            for (size_t f : faulty) bad = bad || f == i;
            if (bad)
                send("info string Syzygy: %s is cut short or damaged, skipped", files[i].path.c_str());
            else
                kept.push_back(files[i]);
        }
        files = kept;
        library_path = make_link_folder(files);
    }
    if (library_path.empty() || files.empty()) {
        send("info string Syzygy: no usable tables in %s", path);
        return;
    }

    library_loaded = true;
    if (!library_init(library_path.c_str())) {
        send("info string Syzygy: the tables in %s could not be loaded", path);
        unload();
        return;
    }
    largest = static_cast<int>(TB_LARGEST);
    int wdl = 0, dtz = 0;
    for (const TableFile& f : files) (f.wdl ? wdl : dtz)++;
    table_count = wdl;
    tb_cardinality = largest;
    send("info string Syzygy: %d tables found (%d with distance-to-zero), up to %d men", wdl, dtz, largest);
}

void tb_search_start(const Board* board, MoveList* moves, int probe_depth, bool rule50, int probe_limit) {
    tb_hits.store(0, std::memory_order_relaxed);
    root_ranked = false;
    if (largest == 0) return;
    tb_probe_depth = probe_depth < 1 ? 1 : probe_depth;
    use_rule50 = rule50;
    tb_cardinality = probe_limit < largest ? (probe_limit < 0 ? 0 : probe_limit) : largest;

    if (board->total_count > largest || board->castling != 0 || moves->size == 0) return;
    Sets s = sets_of(board);
    static TbRootMoves results;
    int ok = tb_probe_root_dtz(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops, s.knights, s.pawns,
                               static_cast<unsigned>(board->halfmove_clock), 0, s.ep, s.white_to_move,
                               repeated_since_zeroing(board), rule50, &results);
    if (!ok)
        ok = tb_probe_root_wdl(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops, s.knights, s.pawns,
                               static_cast<unsigned>(board->halfmove_clock), 0, s.ep, s.white_to_move, rule50,
                               &results);
    if (!ok || results.size == 0) return;

    // Every root move must have its rank, or the ranking is not used.
    int32_t rank[MOVELIST_SIZE], score[MOVELIST_SIZE];
    int32_t best_rank = INT32_MIN;
    for (int i = 0; i < moves->size; i++) {
        bool found = false;
        for (unsigned j = 0; j < results.size && !found; j++) {
            if (!same_move(results.moves[j].move, moves->move[i])) continue;
            rank[i] = results.moves[j].tbRank;
            score[i] = results.moves[j].tbScore;
            found = true;
        }
        if (!found) return;
        if (rank[i] > best_rank) best_rank = rank[i];
    }
    int kept = 0;
    for (int i = 0; i < moves->size; i++) {
        if (rank[i] != best_rank) continue;
        root_value = engine_value(score[i]);
        moves->move[kept] = moves->move[i];
        moves->value[kept] = moves->value[i];
        kept++;
    }
    moves->size = kept;
    root_ranked = true;
    root_key = board->position_key;
    tb_hits.fetch_add(1, std::memory_order_relaxed);
}

bool tb_probe_node(const Board* board, int height, int* score, int* bound) {
    Sets s = sets_of(board);
    unsigned wdl = tb_probe_wdl(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops, s.knights, s.pawns,
                                0, 0, s.ep, s.white_to_move);
    if (wdl == TB_RESULT_FAILED) return false;
    tb_hits.fetch_add(1, std::memory_order_relaxed);
    const int win = SCORE_TB_WIN - height;
    switch (wdl) {
        case TB_WIN:
            *score = win;
            *bound = 2;
            return true;
        case TB_LOSS:
            *score = -win;
            *bound = 1;
            return true;
        case TB_CURSED_WIN:
            *score = use_rule50 ? 1 : win;
            *bound = use_rule50 ? 3 : 2;
            return true;
        case TB_BLESSED_LOSS:
            *score = use_rule50 ? -1 : -win;
            *bound = use_rule50 ? 3 : 1;
            return true;
        default:
            *score = 0;
            *bound = 3;
            return true;
    }
}

int tb_probe_wdl_result(const Board* board) {
    if (largest == 0 || board->total_count > largest || board->castling != 0) return -1;
    Sets s = sets_of(board);
    unsigned wdl = tb_probe_wdl(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops, s.knights, s.pawns,
                                0, 0, s.ep, s.white_to_move);
    return wdl == TB_RESULT_FAILED ? -1 : static_cast<int>(wdl);
}

#else  // no tablebase library in this build

bool tb_available() { return false; }
int tb_largest() { return 0; }
int tb_table_count() { return 0; }

void tb_set_path(const char* path) {
    if (path == nullptr || path[0] == '\0' || std::strcmp(path, "<empty>") == 0) return;
    send("info string Syzygy: this build has no tablebase support");
}

void tb_search_start(const Board*, MoveList*, int, bool, int) {
    tb_hits.store(0, std::memory_order_relaxed);
    root_ranked = false;
}

bool tb_probe_node(const Board*, int, int*, int*) { return false; }
int tb_probe_wdl_result(const Board*) { return -1; }

#endif
