// Playing at a chosen rating ("UCI_LimitStrength", "UCI_Elo"): a search cut
// to a number of nodes that grows with the rating, several root lines, and a
// move chosen among them with a noise that grows as the rating falls, so that
// a weaker level loses by plausible moves rather than by random ones.
#pragma once

#include <cstdint>

#include "search/search.h"

// The declared range of "UCI_Elo" and its default.
constexpr int STRENGTH_ELO_MIN = 1350;
constexpr int STRENGTH_ELO_MAX = 2000;
constexpr int STRENGTH_ELO_DEFAULT = 1675;
// The root lines searched when a level chooses with noise.
constexpr int STRENGTH_LINES = 4;

// What a rating asks of the search.
struct StrengthPlan {
    int elo;         // the rating, cut to the declared range
    uint64_t nodes;  // the node cap of a move
    int lines;       // root lines to choose among (1: the best line is played)
    int noise;       // the most a line's score is raised at random, in centipawns
};

// The plan of a rating; a rating outside the range is cut to its nearest end.
StrengthPlan strength_plan(int elo);

// The line to play among count searched lines (best first): the one whose
// score plus a random raise in [0, noise) is highest, with the raises taken
// from the random state. A line with no move, or one that would turn a
// position not lost into a mate against the side to move, is never chosen.
int strength_choose(const BestLine* lines, int count, int noise, uint64_t* random_state);

// Set for the current search: whether the strength is limited, and the move
// chosen at its end (NO_MOVE when the search's own best line is played).
extern thread_local bool strength_limited;
extern thread_local BestLine strength_choice;

// The driver's hooks: at the start of the search (after the book, before the
// root list is filled) the plan's limits go into search_limits; after each
// complete iteration its lines are kept; at the end one of the kept lines is
// chosen.
void strength_begin();
void strength_iteration_done();
void strength_end();

// The lines kept after the last complete iteration of the current search
// (the ones the choice is made among); returns how many there are. A search
// stopped by its node cap may leave search_best with a later, partial
// iteration, so these and not search_best are the lines a choice comes from.
int strength_kept_lines(const BestLine** lines);
