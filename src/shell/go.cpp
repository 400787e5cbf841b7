// The "go" command: its arguments become the search limits (a depth, a normal
// and a maximum thinking time, the infinite flag), then the search runs and
// the best move is sent or held back for "stop"/"ponderhit".

#include "shell/go.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/io.h"
#include "board/board.h"
#include "search/search.h"
#include "shell/go_limits.h"
#include "shell/loop.h"
#include "shell/option.h"
#include "shell/report.h"

namespace {

constexpr int MOVES_TO_GO_DEFAULT = 30;
constexpr double TIME_RESERVE_FACTOR = 0.95;
constexpr double TIME_RESERVE_SECONDS = 1.0;
constexpr double PONDER_FACTOR = 1.25;
constexpr double MOVE_TIME_NORMAL_FACTOR = 5.0;
constexpr int SEARCH_DEPTH_MAX = 20;   // "Search Depth" declares "min 0 max 20"
constexpr int SEARCH_TIME_MAX = 3600;  // "Search Time" declares "min 0 max 3600"

// The next blank-separated token of the line, terminated in place; nullptr at
// the end. Runs of blanks count as one separator.
char* next_token(char** cursor) {
    char* p = *cursor;
    while (*p == ' ') p++;
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char* start = p;
    while (*p != '\0' && *p != ' ') p++;
    if (*p == ' ') *p++ = '\0';
    *cursor = p;
    return start;
}

// A decimal number as atoi reads it (leading digits, 0 when there are none),
// but brought into the range of an int instead of overflowing.
int read_int(const char* token) {
    long long value = strtoll(token, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool keyword_takes_argument(const char* token) {
    static const char* const keywords[] = {"binc",     "btime", "depth", "mate", "movestogo",
                                           "movetime", "nodes", "winc",  "wtime"};
    for (const char* keyword : keywords)
        if (strcmp(token, keyword) == 0) return true;
    return false;
}

// A number as read_int reads it: an optional sign and at least one digit.
bool token_is_number(const char* token) {
    if (*token == '-' || *token == '+') token++;
    return *token >= '0' && *token <= '9';
}

double non_negative(int value) { return value < 0 ? 0.0 : value; }

int at_least_one(int value) { return value < 1 ? 1 : value; }

}  // namespace

int64_t read_int64(const char* token) {
    int64_t value = 0;
    if (sscanf(token, "%" SCNd64, &value) != 1) return 0;
    return value;
}

void go_clock_times(double t, double i, int n, bool ponder, double* normal_time, double* max_time) {
    if (t <= SHORT_CLOCK_SECONDS) {
        go_short_clock_times(t, i, n, ponder, normal_time, max_time);
        return;
    }
    double reserve = t * TIME_RESERVE_FACTOR - TIME_RESERVE_SECONDS;
    if (reserve < 0.0) reserve = 0.0;
    const double total = reserve + (n - 1) * i;
    double share = total / n;
    if (ponder) share *= PONDER_FACTOR;
    double normal = share < reserve ? share : reserve;
    double maximum = normal > total * 0.5 ? normal : total * 0.5;
    if (maximum > reserve) maximum = reserve;
    *normal_time = normal;
    *max_time = maximum;
}

void go_short_clock_times(double t, double i, int n, bool ponder, double* normal_time, double* max_time) {
    if (t < 0.0) t = 0.0;
    if (i < 0.0) i = 0.0;
    double limit = t - SHORT_CLOCK_MARGIN;
    if (limit < 0.0) limit = 0.0;
    double normal = t / n + SHORT_CLOCK_INCREMENT_SHARE * i;
    if (ponder) normal *= PONDER_FACTOR;
    double maximum = 2.0 * normal;
    if (normal > limit) normal = limit;
    if (maximum > limit) maximum = limit;
    *normal_time = normal;
    *max_time = maximum;
}

void parse_go(char* line) {
    // A figure that was not given stays at -1.
    int depth = -1;
    int mate = -1;
    int moves_to_go = -1;
    double white_time = -1.0, black_time = -1.0;
    double white_inc = -1.0, black_inc = -1.0;
    double move_time = -1.0;
    bool infinite = false;
    bool ponder = false;
    int64_t nodes = 0;
    bool searchmoves = false;
    MoveList moves;
    moves.size = 0;

    char* cursor = line;
    next_token(&cursor);  // "go"
    for (char* token = next_token(&cursor); token != nullptr; token = next_token(&cursor)) {
        char* argument = nullptr;
        if (keyword_takes_argument(token)) {
            // A keyword without its number is dropped; a word in the number's
            // place is read as the next keyword ("go depth infinite").
            while (*cursor == ' ') cursor++;
            if (!token_is_number(cursor)) {
                send("info string parse_go(): missing argument");
                continue;
            }
            argument = next_token(&cursor);
        }
        // Negative clock figures count as 0 (answer at once), negative depths
        // and mate distances as 1: every limit given ends the search.
        if (strcmp(token, "binc") == 0) {
            black_inc = non_negative(read_int(argument)) * 0.001;
        } else if (strcmp(token, "btime") == 0) {
            black_time = non_negative(read_int(argument)) * 0.001;
        } else if (strcmp(token, "depth") == 0) {
            depth = at_least_one(read_int(argument));
        } else if (strcmp(token, "infinite") == 0) {
            infinite = true;
        } else if (strcmp(token, "mate") == 0) {
            mate = at_least_one(read_int(argument));
        } else if (strcmp(token, "movestogo") == 0) {
            moves_to_go = read_int(argument);
        } else if (strcmp(token, "movetime") == 0) {
            move_time = non_negative(read_int(argument)) * 0.001;
        } else if (strcmp(token, "nodes") == 0) {
            nodes = read_int64(argument);
        } else if (strcmp(token, "ponder") == 0) {
            ponder = true;
        } else if (strcmp(token, "winc") == 0) {
            white_inc = non_negative(read_int(argument)) * 0.001;
        } else if (strcmp(token, "wtime") == 0) {
            white_time = non_negative(read_int(argument)) * 0.001;
        } else if (strcmp(token, "searchmoves") == 0) {
            searchmoves = true;
        } else if (searchmoves) {
            // Every other word after "searchmoves" names a root move.
            searchmoves_add(&moves, token);
        }
        // Anything else is skipped.
    }

    search_clear();
    report_clear();

    // The two options are cut to their declared ranges ("min 0 max 20" and
    // "min 0 max 3600"): a larger figure would search until stopped.
    int option_depth = option_get_int("Search Depth");
    if (option_depth > SEARCH_DEPTH_MAX) option_depth = SEARCH_DEPTH_MAX;
    if (option_depth > 0) depth = option_depth;
    if (depth >= 0) {
        search_limits.depth_is_limited = true;
        search_limits.depth_limit = depth;
    } else if (mate >= 0) {
        search_limits.depth_is_limited = true;
        // Mates beyond the deepest iteration need no exact depth.
        search_limits.depth_limit = mate >= 32 ? 63 : mate * 2 - 1;
    }

    const bool white = position_board.side_to_move == WHITE;
    const double own_time = white ? white_time : black_time;
    double increment = white ? white_inc : black_inc;
    if (moves_to_go < 1 || moves_to_go > MOVES_TO_GO_DEFAULT) moves_to_go = MOVES_TO_GO_DEFAULT;
    if (increment < 0.0) increment = 0.0;

    int option_time = option_get_int("Search Time");
    if (option_time > SEARCH_TIME_MAX) option_time = SEARCH_TIME_MAX;
    if (option_time > 0) move_time = option_time;

    if (move_time >= 0.0) {
        search_limits.time_is_limited = true;
        search_limits.normal_time = MOVE_TIME_NORMAL_FACTOR * move_time;
        search_limits.max_time = move_time;
    } else if (own_time >= 0.0) {
        search_limits.time_is_limited = true;
        go_clock_times(own_time, increment, moves_to_go, option_get_bool("Ponder"),
                       &search_limits.normal_time, &search_limits.max_time);
    }

    // The time lost in transit comes off every budget; 0 keeps them as computed.
    int overhead_ms = option_get_int("Move Overhead");
    if (overhead_ms > MOVE_OVERHEAD_MAX_MS) overhead_ms = MOVE_OVERHEAD_MAX_MS;
    const double overhead = overhead_ms * 0.001;
    if (search_limits.time_is_limited && overhead > 0.0) {
        search_limits.normal_time = move_overhead_cut(search_limits.normal_time, overhead);
        search_limits.max_time = move_overhead_cut(search_limits.max_time, overhead);
    }

    // A node limit of 0 or less is no limit. When none of the moves named
    // by searchmoves is legal, every legal move is searched.
    if (nodes > 0) {
        search_limits.nodes_are_limited = true;
        search_limits.node_limit = static_cast<uint64_t>(nodes);
    }
    if (moves.size > 0) {
        search_limits.moves_are_restricted = true;
        search_limits.search_moves = moves;
    }

    // With no limit at all (a bare "go", or only figures that limit nothing
    // here) the search runs as "go infinite" does: until "stop".
    if (!search_limits.depth_is_limited && !search_limits.time_is_limited && !search_limits.nodes_are_limited)
        infinite = true;

    search_limits.infinite = infinite || ponder;

    engine_state.searching = true;
    engine_state.delay_bestmove = infinite || ponder;
    engine_state.bestmove_pending = false;

    search();
    search_update_current();

    engine_state.searching = false;
    engine_state.bestmove_pending = engine_state.delay_bestmove;
    if (!engine_state.delay_bestmove) send_best_move();
}
