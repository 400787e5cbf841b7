// The table of UCI options.

#include "shell/option.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/io.h"
#include "board/board.h"
#include "book/book.h"
#include "eval/eval.h"
#include "eval/nnue/nnue.h"
#include "search/settings.h"
#include "search/tablebase.h"
#include "search/thread.h"
#include "search/tt.h"
#include "shell/loop.h"
#include "shell/wdl.h"

OptionRow option_table[OPTION_COUNT + 1] = {
    {"Hash", true, "16", "spin", "min 4 max 32768", nullptr},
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
    {"Clear Hash", true, "", "button", "", nullptr},
    {"Move Overhead", true, "0", "spin", "min 0 max 5000", nullptr},
    {"Threads", true, "1", "spin", "min 1 max 256", nullptr},
    {"UCI_Chess960", true, "false", "check", "", nullptr},
    // On: the search and evaluation of the original design, node for node
    // (every later search technique and endgame rule off).
    {"Classic Search", true, "false", "check", "", nullptr},
    // Syzygy tablebases (search/tablebase.h).
    {"SyzygyPath", true, "<empty>", "string", "", nullptr},
    {"SyzygyProbeDepth", true, "1", "spin", "min 1 max 100", nullptr},
    {"Syzygy50MoveRule", true, "true", "check", "", nullptr},
    {"SyzygyProbeLimit", true, "7", "spin", "min 0 max 7", nullptr},
    // Play at a chosen rating (search/strength.h); the range is STRENGTH_ELO_MIN..MAX.
    {"UCI_LimitStrength", true, "false", "check", "", nullptr},
    {"UCI_Elo", true, "1675", "spin", "min 1350 max 2000", nullptr},
    // The chances of win, draw and loss with every score (shell/wdl.h).
    {"UCI_ShowWDL", true, "false", "check", "", nullptr},
    // The learned evaluation (eval/nnue/): on, the static evaluation is the
    // network's; "<empty>" is the built-in network.
    {"Use NNUE", true, "true", "check", "", nullptr},
    {"EvalFile", true, "<empty>", "string", "", nullptr},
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

namespace {

// Set once every row holds a value; until then the records are not filled.
bool options_complete = false;

// Any text other than the two plain words means the restricted form.
OptionSwitch option_get_switch(const char* name, const char* always, const char* never) {
    const char* value = option_get(name);
    if (string_equal_nocase(value, never)) return OptionSwitch::Never;
    if (string_equal_nocase(value, always)) return OptionSwitch::Always;
    return OptionSwitch::Restricted;
}

// The subsystems below the shell never read the table: their option records
// are filled from it after every change, so each reads the current values at
// the moments it always did (the search at its start, the evaluation and the
// book when the shell applies a "setoption").
void option_publish() {
    SearchOptions* search = &search_options;
    search->multipv = option_get_int("MultiPV");
    search->own_book = option_get_bool("OwnBook");
    search->null_move = option_get_switch("NullMove Pruning", "Always", "Never");
    search->null_move_reduction = option_get_int("NullMove Reduction");
    search->verification = option_get_switch("Verification Search", "Always", "Never");
    search->verification_reduction = option_get_int("Verification Reduction");
    search->history_pruning = option_get_bool("History Pruning");
    search->history_threshold = option_get_int("History Threshold");
    search->history_pruning_extended = option_get_bool("Vorn Extended History Pruning");
    search->futility_pruning = option_get_bool("Futility Pruning");
    search->futility_margin = option_get_int("Futility Margin");
    search->futility_margin_extended = option_get_int("Extended Futility Margin");
    search->delta_pruning = option_get_bool("Delta Pruning");
    search->delta_margin = option_get_int("Delta Margin");
    search->qs_check_plies = option_get_int("Quiescence Check Plies");
    search->classic = option_get_bool("Classic Search");

    EvalOptions* eval = &eval_options;
    eval->material = option_get_int("Material");
    eval->piece_activity = option_get_int("Piece Activity");
    eval->king_safety = option_get_int("King Safety");
    eval->pawn_structure = option_get_int("Pawn Structure");
    eval->passed_pawns = option_get_int("Passed Pawns");
    eval->lazy_eval = option_get_bool("Vorn Lazy Eval");
    eval->lazy_eval_margin = option_get_int("Vorn Lazy Eval Margin");
    eval->king_safety_variant = option_get_bool("Vorn King Safety");
    eval->king_safety_margin = option_get_int("Vorn King Safety Margin");
    eval->classic = option_get_bool("Classic Search");
    eval->use_nnue = option_get_bool("Use NNUE");
    eval->limit_strength = option_get_bool("UCI_LimitStrength");

    book_options.own_book = option_get_bool("OwnBook");
    search->syzygy_probe_depth = option_get_int("SyzygyProbeDepth");
    search->syzygy_50_move_rule = option_get_bool("Syzygy50MoveRule");
    search->syzygy_probe_limit = option_get_int("SyzygyProbeLimit");
    book_options.file = option_get("BookFile");
    board_chess960 = option_get_bool("UCI_Chess960");
    search->limit_strength = option_get_bool("UCI_LimitStrength");
    search->elo = option_get_int("UCI_Elo");
    report_show_wdl = option_get_bool("UCI_ShowWDL");
}

}  // namespace

void option_init() {
    // The records are filled once, when every row holds its default.
    options_complete = false;
    for (OptionRow* row = option_table; row->name != nullptr; row++)
        option_set(row->name, row->default_value);
    options_complete = true;
    option_publish();
}

void option_list() {
    for (const OptionRow* row = option_table; row->name != nullptr; row++) {
        if (!row->declared) continue;
        if (strcmp(row->type, "button") == 0) {
            send("option name %s type button", row->name);
            continue;
        }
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
    if (options_complete) option_publish();
    return true;
}

const char* option_get(const char* name) {
    const OptionRow* row = option_find(name);
    // Only the engine's own code names options here, with names from the
    // table: an unknown one is a programming error, never input, so it stays fatal.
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

// A button has no value: "setoption name <button>" presses it, and so does
// the same line with a value, which is ignored.
static bool press_button(char* line) {
    char* name = strstr(line, "name ");
    if (name == nullptr) return false;
    name += 5;
    char* end = strstr(name, " value");
    if (end == nullptr) end = name + strlen(name);
    while (end > name && end[-1] == ' ') end--;
    const char saved = *end;
    *end = '\0';
    const OptionRow* row = option_find(name);
    *end = saved;
    if (row == nullptr || strcmp(row->type, "button") != 0) return false;
    if (string_equal_nocase(row->name, "Clear Hash")) clear_hash();
    return true;
}

void parse_setoption(char* line) {
    // No helper of the last search may still read what the option changes,
    // nor the tables that the shell rebuilds after every "setoption", even
    // one that names no option.
    threads_wait();
    if (press_button(line)) return;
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
    // A network file is read at once; one that cannot be used leaves the
    // network in use as it was, and either way one line says what happened.
    if (string_equal_nocase(name, "EvalFile")) {
        std::string message;
        nnue_use_file(option_get("EvalFile"), &message);
        send("info string %s", message.c_str());
    }

    if (engine_state.initialised && string_equal_nocase(name, "Hash") && option_get_int("Hash") >= 4) {
        tt_allocate(option_get_int("Hash"));
    }
    if (string_equal_nocase(name, "Threads")) threads_set_count(option_get_int("Threads"));
}
