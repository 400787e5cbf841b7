// The search settings, read from the options at every search start.
#pragma once

#include <cstdint>

#include "board/movegen.h"

// A combo option that switches a rule on, off, or on with a restriction.
enum class OptionSwitch : uint8_t { Always, Restricted, Never };

// The search's options as the shell passes them down, converted from their
// text but otherwise unchecked: the search cuts them to range when it reads
// them at its start. The shell keeps the record equal to its option table.
struct SearchOptions {
    int multipv;                    // "MultiPV"
    bool own_book;                  // "OwnBook"
    OptionSwitch null_move;         // "NullMove Pruning"
    int null_move_reduction;        // "NullMove Reduction"
    OptionSwitch verification;      // "Verification Search"
    int verification_reduction;     // "Verification Reduction"
    bool history_pruning;           // "History Pruning"
    int history_threshold;          // "History Threshold"
    bool history_pruning_extended;  // "Vorn Extended History Pruning"
    bool futility_pruning;          // "Futility Pruning"
    int futility_margin;            // "Futility Margin"
    int futility_margin_extended;   // "Extended Futility Margin"
    bool delta_pruning;             // "Delta Pruning"
    int delta_margin;               // "Delta Margin"
    int qs_check_plies;             // "Quiescence Check Plies"
    int syzygy_probe_depth;         // "SyzygyProbeDepth"
    bool syzygy_50_move_rule;       // "Syzygy50MoveRule"
    int syzygy_probe_limit;         // "SyzygyProbeLimit"
    bool classic;                   // "Classic Search"
    bool limit_strength;            // "UCI_LimitStrength"
    int elo;                        // "UCI_Elo"
};

extern SearchOptions search_options;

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
    // The design's search exactly: every technique added since is off.
    bool classic;
    // The techniques added since the design, each on unless classic is set.
    bool reverse_futility;     // a node far above beta near the leaves fails high at once
    bool late_move_reduction;  // late moves reduced by the logarithmic table, re-searched at full depth
    bool late_move_pruning;    // quiet moves after a count that grows with depth skipped near the leaves
    bool null_move_adaptive;   // the null move's reduction grows with depth and the margin over beta
    bool aspiration_widening;  // a root score outside the window widens it step by step
    bool futility_deep;        // futility pruning up to depth 6, its margin growing with depth
    bool move_ordering;        // counter move, continuation and capture histories with gravity updates
    bool eval_correction;      // the static evaluation corrected by the pawn structure's learnt error
};

extern SearchSettings search_settings;
extern thread_local int qs_check_limit;  // smallest quiescence depth at which quiet checks are generated

// Reads the options and puts the root moves into their starting order.
void search_settings_read(Board* root_board, MoveList* root_list);
