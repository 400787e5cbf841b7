// The search settings, read from the options at every search start.
#pragma once

#include "board/movegen.h"

struct SearchSettings {
    bool null_move;
    bool null_move_fail_high_only;
    int null_move_reduction;
    bool verification;
    bool verification_endgame_only;
    int verification_reduction;
    bool history_pruning;
    int history_threshold;
    bool history_pruning_extended;
    bool futility_pruning;
    int futility_margin;
    int futility_margin_extended;
    bool delta_pruning;
    int delta_margin;
    int qs_check_plies;
};

extern SearchSettings search_settings;
extern thread_local int qs_check_limit;  // smallest quiescence depth at which quiet checks are generated

// Reads the options and puts the root moves into their starting order.
void search_settings_read(Board* root_board, MoveList* root_list);
