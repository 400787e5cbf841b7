// The table of UCI options.

#include "shell/option.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/io.h"
#include "search/tablebase.h"
#include "search/tt.h"
#include "shell/loop.h"

OptionRow option_table[OPTION_COUNT + 1] = {
    {"Hash", true, "16", "spin", "min 4 max 1024", nullptr},
    {"Search Time", true, "0", "spin", "min 0 max 3600", nullptr},
    {"Search Depth", true, "0", "spin", "min 0 max 20", nullptr},
    {"Ponder", true, "false", "check", "", nullptr},
    {"OwnBook", true, "true", "check", "", nullptr},
    {"BookFile", true, "performance.bin", "string", "", nullptr},
    {"MultiPV", true, "1", "spin", "min 1 max 10", nullptr},
    {"NullMove Pruning", true, "Always", "combo", "var Always var Fail High var Never", nullptr},
    {"NullMove Reduction", true, "3", "spin", "min 1 max 4", nullptr},
    {"Verification Search", true, "Always", "combo", "var Always var Endgame var Never", nullptr},
    {"Verification Reduction", true, "5", "spin", "min 1 max 6", nullptr},
    {"History Pruning", true, "true", "check", "", nullptr},
    {"History Threshold", true, "70", "spin", "min 0 max 100", nullptr},
    {"Futility Pruning", true, "true", "check", "", nullptr},
    {"Futility Margin", true, "100", "spin", "min 0 max 500", nullptr},
    {"Extended Futility Margin", true, "300", "spin", "min 0 max 900", nullptr},
    {"Delta Pruning", true, "true", "check", "", nullptr},
    {"Delta Margin", true, "50", "spin", "min 0 max 500", nullptr},
    {"Quiescence Check Plies", true, "1", "spin", "min 0 max 2", nullptr},
    {"Material", true, "100", "spin", "min 0 max 400", nullptr},
    {"Piece Activity", true, "100", "spin", "min 0 max 400", nullptr},
    {"King Safety", true, "100", "spin", "min 0 max 400", nullptr},
    {"Pawn Structure", true, "100", "spin", "min 0 max 400", nullptr},
    {"Passed Pawns", true, "100", "spin", "min 0 max 400", nullptr},
    {"Vorn Lazy Eval", true, "true", "check", "", nullptr},
    {"Vorn Lazy Eval Margin", true, "200", "spin", "min 0 max 900", nullptr},
    {"Vorn Exchange Bonus", false, "40", "spin", "min 0 max 100", nullptr},
    {"Vorn King Safety", true, "false", "check", "", nullptr},
    {"Vorn King Safety Margin", true, "1700", "spin", "min 500 max 3000", nullptr},
    {"Vorn Extended History Pruning", true, "false", "check", "", nullptr},
    {"Vorn History Threshold", false, "15", "spin", "min 0 max 100", nullptr},
    // Syzygy tablebases (search/tablebase.h).
    {"SyzygyPath", true, "<empty>", "string", "", nullptr},
    {"SyzygyProbeDepth", true, "1", "spin", "min 1 max 100", nullptr},
    {"Syzygy50MoveRule", true, "true", "check", "", nullptr},
    {"SyzygyProbeLimit", true, "7", "spin", "min 0 max 7", nullptr},
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
};

bool string_equal_nocase(const char* s1, const char* s2) {
    while (true) {
        int c1 = tolower(static_cast<unsigned char>(*s1++));
        int c2 = tolower(static_cast<unsigned char>(*s2++));
        if (c1 != c2) return false;
        if (c1 == '\0') return true;
    }
}

void option_init() {
    for (OptionRow* row = option_table; row->name != nullptr; row++)
        option_set(row->name, row->default_value);
}

void option_list() {
    for (const OptionRow* row = option_table; row->name != nullptr; row++) {
        if (!row->declared) continue;
        if (row->extra != nullptr && row->extra[0] != '\0')
            send("option name %s type %s default %s %s", row->name, row->type, row->value, row->extra);
        else
            send("option name %s type %s default %s", row->name, row->type, row->value);
    }
}

OptionRow* option_find(const char* name) {
    for (OptionRow* row = option_table; row->name != nullptr; row++)
        if (string_equal_nocase(row->name, name)) return row;
    return nullptr;
}

bool option_set(const char* name, const char* value) {
    OptionRow* row = option_find(name);
    if (row == nullptr) return false;
    char* copy = my_strdup(value);
    free(row->value);
    row->value = copy;
    return true;
}

const char* option_get(const char* name) {
    const OptionRow* row = option_find(name);
    if (row == nullptr) my_fatal("option_get(): unknown option \"%s\"\n", name);
    return row->value;
}

bool option_get_bool(const char* name) {
    const char* value = option_get(name);
    return string_equal_nocase(value, "true") || string_equal_nocase(value, "yes") ||
           string_equal_nocase(value, "1");
}

int option_get_int(const char* name) {
    // Reads like atoi (leading blanks, a sign, digits up to the first other
    // character, 0 without digits), but a number beyond the range of int is cut
    // to the nearest end instead of overflowing.
    long value = strtol(option_get(name), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void parse_setoption(char* line) {
    char* name = strstr(line, "name ");
    char* value = strstr(line, "value ");
    if (name == nullptr || value == nullptr || name >= value) return;

    // The name runs up to the character before "value " (normally a blank);
    // neither text is trimmed, so the value may be empty.
    value[-1] = '\0';
    name += 5;
    if (name > value - 1) name = value - 1;  // "name value ...": an empty name
    value += 6;
    option_set(name, value);

    // Syzygy: a new path loads its tables at once.
    if (string_equal_nocase(name, "SyzygyPath")) tb_set_path(option_get("SyzygyPath"));

    if (engine_state.initialised && string_equal_nocase(name, "Hash") && option_get_int("Hash") >= 4) {
        tt_release();
        tt_allocate();
    }
}
