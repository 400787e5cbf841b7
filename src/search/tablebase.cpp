// Syzygy tablebases through the Fathom library.
//
// The library reads every file named like a table in the folders it is
// given and trusts what it reads: a file with the wrong contents or cut short
// makes it print to standard output or read outside the file. So the files
// are checked first (name, size, magic number, then a few probes in a child
// process that may crash without harm), and when a file fails that the
// library would read, the library is given a private folder of links to the
// sound files instead of the user's folders; where no such folder can be
// made, the probes keep away from the faulty tables themselves.
//
// The library sets a table up the first time a probe needs it, with no lock
// in this build of it, so every win/draw/loss table is set up while the
// tables load (read_table): the search threads only read them.

#include "search/tablebase.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/io.h"
#include "board/tables.h"
#include "search/thread.h"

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

const char* const TB_CHECK_COMMAND = "--syzygy-check";

int tb_root_report_value(const Board* root, int value) {
    if (!root_ranked || root->position_key != root_key) return value;
    if (value > SCORE_MATE_BOUND || value < -SCORE_MATE_BOUND) return value;
    return root_value;
}

#if defined(VORN_SYZYGY)

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tbprobe.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

int largest = 0;
bool use_rule50 = true;  // "Syzygy50MoveRule" of the current search
int table_count = 0;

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
// The descriptor on which a checking process reports (start_check).
constexpr int CHECK_REPORT_FD = 3;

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

// The men besides the kings: for each side the count of queens, rooks,
// bishops, knights and pawns.
struct Material {
    int count[2][5];
};

Material material_of_sides(const std::string& white, const std::string& black) {
    Material m{};
    for (int side = 0; side < 2; side++)
        for (char man : side == 0 ? white : black)
            if (const char* at = std::strchr("QRBNP", man)) m.count[side][at - "QRBNP"]++;
    return m;
}

Material material_of_sets(const Sets& s) {
    Material m{};
    const uint64_t kinds[5] = {s.queens, s.rooks, s.bishops, s.knights, s.pawns};
    for (int k = 0; k < 5; k++) {
        m.count[0][k] = __builtin_popcountll(kinds[k] & s.white);
        m.count[1][k] = __builtin_popcountll(kinds[k] & s.black);
    }
    return m;
}

// Whether the library's probe of a position of material m can come to the
// table of material t, which serves both colourings. From a position men
// are only ever taken off or promoted: each side of t needs no more pawns
// than that side has in m, and every man it has beyond m's must be one of
// the pawns promoted.
bool may_reach(const Material& m, const Material& t) {
    auto side_reaches = [](const int* from, const int* to) {
        if (to[4] > from[4]) return false;
        int promoted = 0;
        for (int k = 0; k < 4; k++) promoted += to[k] > from[k] ? to[k] - from[k] : 0;
        return promoted <= from[4] - to[4];
    };
    return (side_reaches(m.count[0], t.count[0]) && side_reaches(m.count[1], t.count[1])) ||
           (side_reaches(m.count[0], t.count[1]) && side_reaches(m.count[1], t.count[0]));
}

enum Fault { SOUND, UNREADABLE, NOT_A_TABLE, CUT_SHORT, DAMAGED };

struct TableFile {
    std::string name;          // "KQvKR.rtbw"
    std::string path;          // where it was found
    std::string white, black;  // "KQ", "KR"
    Material material;
    bool wdl;
    Fault fault;
    // The library itself passes over an unreadable file and one whose size
    // is not that of a table; any other faulty file it would read.
    bool library_reads;
};

const char* fault_text(Fault fault) {
    switch (fault) {
        case UNREADABLE:
            return "cannot be read";
        case NOT_A_TABLE:
            return "is not a table";
        case CUT_SHORT:
            return "is cut short";
        default:
            return "is cut short or damaged";
    }
}

// The first check of a file: its magic number and its size.
Fault file_fault(const std::string& path, bool wdl, long* size) {
    *size = -1;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return UNREADABLE;
    unsigned char head[4] = {0, 0, 0, 0};
    size_t got = std::fread(head, 1, 4, file);
    std::fseek(file, 0, SEEK_END);
    *size = std::ftell(file);
    std::fclose(file);
    if (got != 4 || std::memcmp(head, wdl ? WDL_MAGIC : DTZ_MAGIC, 4) != 0) return NOT_A_TABLE;
    // Every table file is a whole number of 64-byte blocks after a 16-byte head.
    if (*size < 80 || *size % 64 != 16) return CUT_SHORT;
    return SOUND;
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

// The files named like tables in the folders (the first of two files with
// one name, as the library would take it), each with the fault of its first
// check; every folder that cannot be read and every faulty file is reported.
std::vector<TableFile> scan_folders(const std::vector<std::string>& folders) {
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
            TableFile f;
            if (!material_of(name.substr(0, dot), &f.white, &f.black)) continue;
            bool duplicate = false;
            for (const TableFile& other : files) duplicate = duplicate || other.name == name;
            if (duplicate) continue;
            f.name = name;
            f.path = folder + "/" + name;
            f.material = material_of_sides(f.white, f.black);
            f.wdl = suffix == ".rtbw";
            long size = 0;
            f.fault = file_fault(f.path, f.wdl, &size);
            f.library_reads = f.fault != UNREADABLE && size % 64 == 16;
            if (f.fault != SOUND)
                send("info string Syzygy: %s %s, skipped", f.path.c_str(), fault_text(f.fault));
            files.push_back(f);
        }
    }
    return files;
}

// --- Positions of a table --------------------------------------------------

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

// Whether the side to move can neither capture nor promote.
bool is_quiet(const Sets& s) {
    const uint64_t occupied = s.white | s.black;
    const uint64_t mine = s.white_to_move ? s.white : s.black, theirs = s.white_to_move ? s.black : s.white;
    const uint64_t seventh = s.white_to_move ? 0x00FF000000000000ull : 0x000000000000FF00ull;
    if (s.ep != 0 || (s.pawns & mine & seventh) != 0) return false;
    for (uint64_t rest = theirs; rest != 0; rest &= rest - 1)
        if (attackers_of(tb_lsb(rest), occupied, s, s.white_to_move) != 0) return false;
    return true;
}

uint64_t next_random(uint64_t* seed) {
    *seed ^= *seed << 13;
    *seed ^= *seed >> 7;
    *seed ^= *seed << 17;
    return *seed;
}

// A legal placement of a table's men from the random sequence, or false
// when this try gave none. A quiet one has nothing for the side to move to
// take and no pawn to promote: the library's win/draw/loss probe then reads
// this one table and no other (it looks at captures and promotions first).
bool random_position(const TableFile& f, bool white_to_move, bool quiet, uint64_t* seed, Sets* out) {
    Sets s{};
    s.white_to_move = white_to_move;
    uint64_t occupied = 0;
    for (int colour = 0; colour < 2; colour++) {
        for (char man : colour == 0 ? f.white : f.black) {
            unsigned sq = static_cast<unsigned>(next_random(seed) % 64);
            uint64_t bit = uint64_t(1) << sq;
            if ((occupied & bit) != 0 || (man == 'P' && (sq < 8 || sq >= 56))) return false;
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
    // The side that has just moved may not be in check.
    const uint64_t theirs = white_to_move ? s.black : s.white;
    if (attackers_of(tb_lsb(s.kings & theirs), occupied, s, white_to_move) != 0) return false;
    if (quiet && !is_quiet(s)) return false;
    *out = s;
    return true;
}

unsigned probe_wdl_sets(const Sets& s) {
    return tb_probe_wdl(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops, s.knights, s.pawns, 0, 0, 0,
                        s.white_to_move);
}

// A few positions of the file's table, each probed once: quiet ones for a
// win/draw/loss file, so that a fault shows on this file alone; any ones for
// a distance-to-zero file, whose probe also reads win/draw/loss tables. A
// file cut short inside its data makes the probe read outside it; that is
// what the child process below is there for.
void probe_samples(const TableFile& f) {
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    int probed = 0;
    for (int attempt = 0; attempt < 4000 && probed < 16; attempt++) {
        Sets s;
        if (!random_position(f, (attempt & 1) == 0, f.wdl, &seed, &s)) continue;
        if (f.wdl)
            probe_wdl_sets(s);
        else
            tb_probe_root(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops, s.knights, s.pawns, 0, 0,
                          0, s.white_to_move, nullptr);
        probed++;
    }
}

// The library reads a table the first time a probe needs it, and this build
// of it takes no lock while it does: two threads that come to one table at
// once both set it up, and one reads it half made. So every win/draw/loss
// table is read here, while no search runs, by the probe of a quiet
// position; the search threads then only read what is already there. (The
// distance-to-zero tables are read by the root ranking alone, which the
// main thread does before the helpers start.) False when the library could
// not use the table.
bool read_table(const TableFile& f) {
    uint64_t seed = 0x2545F4914F6CDD1Dull;
    for (int attempt = 0; attempt < 4000; attempt++) {
        Sets s;
        if (random_position(f, (attempt & 1) == 0, true, &seed, &s))
            return probe_wdl_sets(s) != TB_RESULT_FAILED;
    }
    return false;
}

// --- What the library is given ----------------------------------------------

// Only faulty files the library would read need keeping from it; then it
// is given a private folder of links to the sound ones.
bool must_hide(const TableFile& f) { return f.fault != SOUND && f.library_reads; }

// The folder of links of this process, when one was made, and the folders
// it may be made in.
std::string link_folder;
constexpr const char* LINK_PREFIX = "vorn-syzygy-";

// The temporary folder: TMPDIR when set (a folder the user named is not
// passed over for another), else /tmp.
std::vector<std::string> temporary_folders() {
    const char* tmp = std::getenv("TMPDIR");
    return {tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp"};
}

// Removes a folder of links (nothing but symbolic links in it), and
// nothing else.
void remove_links(const std::string& folder) {
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string path = folder + "/" + entry->d_name;
            struct stat info;
            if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) unlink(path.c_str());
        }
        closedir(dir);
    }
    rmdir(folder.c_str());
}

void remove_link_folder() {
    if (link_folder.empty()) return;
    remove_links(link_folder);
    link_folder.clear();
}

// The folders of links left by engines that ended without removing theirs
// (a crash or a kill): each is named after its process, "vorn-syzygy-PID-",
// and goes once that process is gone.
void remove_stale_link_folders() {
    for (const std::string& tmp : temporary_folders()) {
        DIR* dir = opendir(tmp.c_str());
        if (dir == nullptr) continue;
        std::vector<std::string> stale;
        while (dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (std::strncmp(name, LINK_PREFIX, std::strlen(LINK_PREFIX)) != 0) continue;
            char* end = nullptr;
            long pid = std::strtol(name + std::strlen(LINK_PREFIX), &end, 10);
            if (end == nullptr || *end != '-' || pid <= 0 || pid == static_cast<long>(getpid())) continue;
            if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(tmp + "/" + name);
        }
        closedir(dir);
        for (const std::string& folder : stale) {
            struct stat info;
            if (lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid())
                remove_links(folder);
        }
    }
}

// A private folder of links to the given files, in the first temporary
// folder that takes one; empty when none does.
std::string make_link_folder(const std::vector<const TableFile*>& files) {
    remove_link_folder();
    static bool cleanup_registered = false;
    if (!cleanup_registered) {
        std::atexit(remove_link_folder);
        cleanup_registered = true;
    }
    char cwd[4096];
    const bool have_cwd = getcwd(cwd, sizeof cwd) != nullptr;
    for (const std::string& tmp : temporary_folders()) {
        std::string pattern = tmp + "/" + LINK_PREFIX + std::to_string(getpid()) + "-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) continue;
        link_folder = buffer.data();
        bool linked = true;
        for (const TableFile* f : files) {
            std::string target = f->path;
            if (target[0] != '/' && have_cwd) target = std::string(cwd) + "/" + target;
            linked = linked && symlink(target.c_str(), (link_folder + "/" + f->name).c_str()) == 0;
        }
        if (linked) return link_folder;
        remove_link_folder();
    }
    return "";
}

std::string join_folders(const std::vector<std::string>& folders) {
    std::string joined;
    for (const std::string& folder : folders) {
        if (!joined.empty()) joined += ':';
        joined += folder;
    }
    return joined;
}

// The library's view of the tables. Normally the user's folders, or the
// private folder of links when some file must be kept from the library.
// When no folder of links can be made, the user's folders all the same:
// the tables that must not be read are then kept from the library by the
// probes themselves, which leave alone every position that could lead into
// one (guarded), so that every sound table still serves.
struct View {
    std::string path;
    bool guarded = false;
    std::vector<Material> wdl_guard;  // no probe of a position that may reach these
    std::vector<Material> dtz_guard;  // no distance-to-zero ranking that may reach these
};

bool reaches_any(const Material& m, const std::vector<Material>& guard) {
    for (const Material& t : guard)
        if (may_reach(m, t)) return true;
    return false;
}

View make_view(const std::vector<std::string>& folders, const std::vector<TableFile>& files) {
    View view;
    bool hide = false;
    for (const TableFile& f : files) hide = hide || must_hide(f);
    if (!hide) {
        remove_link_folder();
        view.path = join_folders(folders);
        return view;
    }
    std::vector<const TableFile*> sound;
    for (const TableFile& f : files)
        if (f.fault == SOUND) sound.push_back(&f);
    view.path = make_link_folder(sound);
    if (!view.path.empty()) return view;
    view.path = join_folders(folders);
    view.guarded = true;
    for (const TableFile& f : files)
        if (must_hide(f)) (f.wdl ? view.wdl_guard : view.dtz_guard).push_back(f.material);
    return view;
}

// The program that checks files in a process of its own
// (tb_set_check_program); empty: a forked copy of this process checks them.
std::string check_program;

// The check itself, in the checking process: probes the listed files in
// order, writing to out_fd the place of each file as it starts on it and a
// mark when it is through; a crash leaves the file it was on as the last
// place written.
void check_files(const std::string& view_path, const std::vector<TableFile>& list, int out_fd) {
    tb_init(view_path.c_str());
    for (size_t k = 0; k < list.size(); k++) {
        uint32_t place = static_cast<uint32_t>(k);
        if (write(out_fd, &place, sizeof place) != sizeof place) _exit(1);
        probe_samples(list[k]);
    }
    uint32_t done = 0xFFFFFFFFu;
    if (write(out_fd, &done, sizeof done) != sizeof done) _exit(1);
}

// Starts the process that checks the listed files, with out_fd as its
// report (read_fd, the other end, closed in it); its id, or -1. The engine
// starts a fresh copy of itself: a forked copy of a process with search
// threads may find a lock of the memory allocator held by one of them and
// never get through. Its standard streams go nowhere, so that whatever the
// library prints stays out of the engine's output.
pid_t start_check(const std::string& view_path, const std::vector<TableFile>& list, int out_fd, int read_fd) {
    std::fflush(stdout);
    if (!check_program.empty()) {
        std::vector<std::string> words = {check_program, TB_CHECK_COMMAND, view_path};
        for (const TableFile& f : list) words.push_back((f.wdl ? "w" : "z") + f.white + "v" + f.black);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(&word[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) != 0) return -1;
        posix_spawn_file_actions_addclose(&actions, read_fd);
        posix_spawn_file_actions_adddup2(&actions, out_fd, CHECK_REPORT_FD);
        if (out_fd != CHECK_REPORT_FD) posix_spawn_file_actions_addclose(&actions, out_fd);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = -1;
        int error = posix_spawn(&child, check_program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return error == 0 ? child : -1;
    }
    pid_t child = fork();
    if (child == 0) {
        close(read_fd);
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        check_files(view_path, list, out_fd);
        _exit(0);
    }
    return child;
}

// Probes the files in a checking process, the win/draw/loss files first. A
// process that dies leaves the file it was on as the damaged one; the next
// one goes on after it with a view that keeps that file from the library, so
// that no later file is blamed for it.
void crash_check(const std::vector<std::string>& folders, std::vector<TableFile>* files, View* view) {
    std::vector<size_t> order;
    for (int pass = 0; pass < 2; pass++)
        for (size_t i = 0; i < files->size(); i++)
            if ((*files)[i].fault == SOUND && (*files)[i].wdl == (pass == 0)) order.push_back(i);
    size_t start = 0;
    while (start < order.size()) {
        // In a guarded view a distance-to-zero probe could run into a damaged
        // table; the guard keeps the search from those files anyway.
        std::vector<TableFile> list;
        std::vector<size_t> index;
        for (size_t k = start; k < order.size(); k++) {
            const TableFile& f = (*files)[order[k]];
            if (view->guarded && !f.wdl && reaches_any(f.material, view->wdl_guard)) continue;
            list.push_back(f);
            index.push_back(order[k]);
        }
        if (list.empty()) break;
        int fds[2];
        if (pipe(fds) != 0) break;
        pid_t child = start_check(view->path, list, fds[1], fds[0]);
        close(fds[1]);
        uint32_t last = 0xFFFFFFFEu, value;
        if (child > 0)
            while (read(fds[0], &value, sizeof value) == sizeof value) last = value;
        close(fds[0]);
        if (child > 0) waitpid(child, nullptr, 0);
        if (last == 0xFFFFFFFFu) break;                          // every file probed
        if (last == 0xFFFFFFFEu || last >= index.size()) break;  // no check possible
        TableFile& f = (*files)[index[last]];
        f.fault = DAMAGED;
        send("info string Syzygy: %s %s, skipped", f.path.c_str(), fault_text(f.fault));
        *view = make_view(folders, *files);
        start = static_cast<size_t>(std::find(order.begin(), order.end(), index[last]) - order.begin()) + 1;
    }
}

// The library prints its complaints (and, when it drops tables it had,
// failed unmappings of tables it never mapped) on the standard streams,
// which belong to the protocol: they go nowhere while it starts or reads.
template <typename Work>
void without_output(Work work) {
    std::fflush(stdout);
    std::fflush(stderr);
    int saved_out = dup(1), saved_err = dup(2);
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0 && saved_out >= 0 && saved_err >= 0) {
        dup2(null_fd, 1);
        dup2(null_fd, 2);
    }
    work();
    std::fflush(stdout);
    std::fflush(stderr);
    if (saved_out >= 0) dup2(saved_out, 1);
    if (saved_err >= 0) dup2(saved_err, 2);
    for (int fd : {saved_out, saved_err, null_fd})
        if (fd >= 0) close(fd);
}

// The library's own start. Its tb_free cannot be followed by another
// start, so tables are dropped by a start on a path that holds none.
bool library_init(const char* path) {
    bool ok = false;
    without_output([&] { ok = tb_init(path); });
    return ok;
}

bool library_loaded = false;
// The view the library was started on; its guards are read by every probe.
View view_in_use;

void unload() {
    if (library_loaded) library_init("/dev/null");
    library_loaded = false;
    largest = 0;
    table_count = 0;
    tb_cardinality = 0;
    view_in_use = View();
    remove_link_folder();
}

// Whether a probe of the position may run into a table kept from the
// search: one whose material may lead into such a table, unless it is
// quiet and so reads its own table alone (and that is not one of them).
bool guarded(const Sets& s) {
    if (view_in_use.wdl_guard.empty()) return false;
    const Material m = material_of_sets(s);
    if (!reaches_any(m, view_in_use.wdl_guard)) return false;
    if (!is_quiet(s)) return true;
    for (const Material& t : view_in_use.wdl_guard)
        if (may_reach(m, t) && may_reach(t, m)) return true;  // the same men
    return false;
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

void tb_set_check_program(const char* program) { check_program = program != nullptr ? program : ""; }

int tb_check_main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::vector<TableFile> list;
    for (int i = 3; i < argc; i++) {
        TableFile f;
        const char* entry = argv[i];
        if ((entry[0] != 'w' && entry[0] != 'z') || !material_of(entry + 1, &f.white, &f.black)) return 2;
        f.wdl = entry[0] == 'w';
        f.material = material_of_sides(f.white, f.black);
        f.fault = SOUND;
        f.library_reads = true;
        list.push_back(f);
    }
    check_files(argv[2], list, CHECK_REPORT_FD);
    return 0;
}

bool tb_available() { return true; }
int tb_largest() { return largest; }
int tb_table_count() { return table_count; }

void tb_set_path(const char* path) {
    // Helpers of the last search may still be on their way out, in a probe
    // of the tables about to be dropped.
    threads_wait();
    unload();
    if (path == nullptr || path[0] == '\0' || std::strcmp(path, "<empty>") == 0) return;
    remove_stale_link_folders();

    std::vector<std::string> folders = split_path(path);
    std::vector<TableFile> files = scan_folders(folders);
    auto sound_wdl = [&files](const std::string& white, const std::string& black) {
        for (const TableFile& f : files)
            if (f.wdl && f.fault == SOUND && f.white == white && f.black == black) return true;
        return false;
    };
    bool any_sound = false;
    for (const TableFile& f : files) any_sound = any_sound || f.fault == SOUND;
    if (!any_sound) {
        send("info string Syzygy: no tables found in %s", path);
        return;
    }

    View view = make_view(folders, files);
    crash_check(folders, &files, &view);
    if (view.path.empty() || !std::any_of(files.begin(), files.end(),
                                          [](const TableFile& f) { return f.wdl && f.fault == SOUND; })) {
        send("info string Syzygy: no usable tables in %s", path);
        remove_link_folder();
        return;
    }

    library_loaded = true;
    if (!library_init(view.path.c_str())) {
        send("info string Syzygy: the tables in %s could not be loaded", path);
        unload();
        return;
    }
    // Every win/draw/loss table is read now (read_table); one the library
    // cannot use is kept from the search as a damaged one.
    std::vector<TableFile*> unread;
    without_output([&] {
        for (TableFile& f : files)
            if (f.wdl && f.fault == SOUND && !read_table(f)) unread.push_back(&f);
    });
    for (TableFile* f : unread) {
        f->fault = DAMAGED;
        view.wdl_guard.push_back(f->material);
        send("info string Syzygy: %s %s, skipped", f->path.c_str(), fault_text(f->fault));
    }
    view_in_use = view;

    int wdl = 0, dtz = 0;
    for (const TableFile& f : files) {
        if (f.fault != SOUND) continue;
        if (f.wdl) {
            wdl++;
        } else if (sound_wdl(f.white, f.black)) {
            dtz++;
        } else {
            send("info string Syzygy: %s is not used without its win/draw/loss table", f.path.c_str());
        }
    }
    largest = static_cast<int>(TB_LARGEST);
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
    // The ranking probes the position after every move: in a guarded view
    // the material alone decides. A distance-to-zero table kept from the
    // library leaves the ranking to win/draw/loss.
    const Material material = material_of_sets(s);
    if (reaches_any(material, view_in_use.wdl_guard)) return;
    const bool dtz_allowed = !reaches_any(material, view_in_use.dtz_guard);
    static TbRootMoves results;
    int ok =
        dtz_allowed && tb_probe_root_dtz(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops, s.knights,
                                         s.pawns, static_cast<unsigned>(board->halfmove_clock), 0, s.ep,
                                         s.white_to_move, repeated_since_zeroing(board), rule50, &results);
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
    if (guarded(s)) return false;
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
    if (guarded(s)) return -1;
    unsigned wdl = tb_probe_wdl(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops, s.knights, s.pawns,
                                0, 0, s.ep, s.white_to_move);
    return wdl == TB_RESULT_FAILED ? -1 : static_cast<int>(wdl);
}

#else  // no tablebase library in this build

void tb_set_check_program(const char*) {}
int tb_check_main(int, char**) { return 2; }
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
