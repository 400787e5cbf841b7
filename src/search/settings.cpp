// The search settings: the search options converted once per search, and the
// starting order of the root moves.

#include "search/settings.h"

#include "search/picker.h"
#include "search/tt.h"

SearchOptions search_options;
SearchSettings search_settings;
thread_local int qs_check_limit;

// A combo value switches a rule on, off, or on with a restriction.
static void read_switch(OptionSwitch value, bool* on, bool* only) {
    *on = value != OptionSwitch::Never;
    *only = *on && value != OptionSwitch::Always;
}

// A spin option cut to its declared range: "setoption" stores any text, and
// values outside the range would turn reductions into extensions (a null move
// searched deeper than the node never ends) or overflow the margins.
static int read_spin(int value, int min, int max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

static void settings_read_options() {
    const SearchOptions* o = &search_options;
    SearchSettings* s = &search_settings;
    read_switch(o->null_move, &s->null_move, &s->null_move_fail_high_only);
    s->null_move_reduction = read_spin(o->null_move_reduction, 1, 4);
    read_switch(o->verification, &s->verification, &s->verification_endgame_only);
    s->verification_reduction = read_spin(o->verification_reduction, 1, 6);
    s->history_pruning = o->history_pruning;
    // A percentage in 1/16384 units, rounded down after adding half a percent.
    int percent = read_spin(o->history_threshold, 0, 100);
    s->history_threshold = (percent * HISTORY_RATIO_ONE + 50) / 100;
    s->history_pruning_extended = o->history_pruning_extended;
    // "Vorn History Threshold" has no effect on the search.
    s->futility_pruning = o->futility_pruning;
    s->futility_margin = read_spin(o->futility_margin, 0, 500);
    s->futility_margin_extended = read_spin(o->futility_margin_extended, 0, 900);
    s->delta_pruning = o->delta_pruning;
    s->delta_margin = read_spin(o->delta_margin, 0, 500);
    s->qs_check_plies = read_spin(o->qs_check_plies, 0, 2);
    qs_check_limit = 1 - s->qs_check_plies;
    s->classic = o->classic;
    // A limited strength plays with the search its levels were fitted with
    // (search/strength.h): the node caps of the levels count the nodes of the
    // design's search, which the later techniques would make stronger.
    const bool modern = !s->classic && !o->limit_strength;
    s->reverse_futility = modern;
    s->late_move_reduction = modern;
    s->late_move_pruning = modern;
    s->null_move_adaptive = modern;
    s->aspiration_widening = modern;
    s->futility_deep = modern;
    s->move_ordering = modern;
    s->eval_correction = modern;
}

// First by origin, destination and promotion kind, so that later ties keep
// that order; then by the picker's ordering value with the table move first.
static void settings_order_root(Board* root_board, MoveList* root_list) {
    for (int i = 0; i < root_list->size; i++) {
        Move move = root_list->move[i];
        root_list->value[i] = static_cast<int16_t>(-((move & 4095) * 4 + move_promotion_kind(move)));
    }
    movelist_sort(root_list);

    int trans_move = NO_MOVE;
    int lower_depth, upper_depth, lower_bound, upper_bound;
    tt_probe(root_board->position_key, &trans_move, &lower_depth, &upper_depth, &lower_bound, &upper_bound);

    movelist_score(root_list, root_board, 0, trans_move);
    movelist_sort(root_list);
}

void search_settings_read(Board* root_board, MoveList* root_list) {
    settings_read_options();
    settings_order_root(root_board, root_list);
}
