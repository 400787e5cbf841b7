// Playing at a chosen rating: the plan of a rating (node cap, lines, noise),
// the lines kept after each complete iteration and the choice among them.

#include "search/strength.h"

#include <chrono>
#include <cmath>
#include <random>

#include "board/types.h"
#include "search/settings.h"

thread_local bool strength_limited = false;
thread_local BestLine strength_choice;

namespace {

// The levels between which a rating is interpolated: the node cap
// geometrically, the noise linearly. Fitted with tools/strength/calibrate.sh
// against the rating ladder of the sparring engine (see the README's table).
struct StrengthLevel {
    int elo;
    double nodes;
    int noise;
};

constexpr StrengthLevel LEVELS[] = {
    {1350, 2500, 170}, {1500, 5157, 113}, {1675, 9000, 47}, {1850, 41461, 22}, {2000, 220000, 0},
};
constexpr int LEVEL_COUNT = sizeof LEVELS / sizeof LEVELS[0];
static_assert(LEVELS[0].elo == STRENGTH_ELO_MIN && LEVELS[LEVEL_COUNT - 1].elo == STRENGTH_ELO_MAX,
              "the levels span the declared range");

// The lines of the last complete iteration of this search, best first.
thread_local BestLine kept[MULTIPV_MAX];
thread_local int kept_count = 0;
thread_local StrengthPlan plan;
thread_local uint64_t random_state = 0;

// splitmix64: a small generator with a good spread from any seed.
uint64_t random_next(uint64_t* state) {
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool mated(int value) { return value < -SCORE_MATE_BOUND; }

}  // namespace

StrengthPlan strength_plan(int elo) {
    if (elo < STRENGTH_ELO_MIN) elo = STRENGTH_ELO_MIN;
    if (elo > STRENGTH_ELO_MAX) elo = STRENGTH_ELO_MAX;
    int i = 0;
    while (i + 2 < LEVEL_COUNT && elo > LEVELS[i + 1].elo) i++;
    const StrengthLevel& low = LEVELS[i];
    const StrengthLevel& high = LEVELS[i + 1];
    const double t = static_cast<double>(elo - low.elo) / (high.elo - low.elo);
    StrengthPlan p;
    p.elo = elo;
    p.nodes = static_cast<uint64_t>(std::lround(low.nodes * std::pow(high.nodes / low.nodes, t)));
    p.noise = static_cast<int>(std::lround(low.noise + (high.noise - low.noise) * t));
    p.lines = p.noise > 0 ? STRENGTH_LINES : 1;
    return p;
}

int strength_choose(const BestLine* lines, int count, int noise, uint64_t* state) {
    int chosen = 0;
    if (count <= 1 || lines[0].move == NO_MOVE) return 0;
    // A mate or a table win in hand is played: a choice among winning lines
    // of different lengths need not make progress.
    if (lines[0].value > SCORE_TB_WIN_BOUND) return 0;
    long best = SCORE_NONE;
    for (int i = 0; i < count; i++) {
        if (lines[i].move == NO_MOVE) continue;
        if (mated(lines[i].value) && !mated(lines[0].value)) continue;
        const long raise = noise > 0 ? static_cast<long>(random_next(state) % noise) : 0;
        const long value = lines[i].value + raise;
        if (value > best) {
            best = value;
            chosen = i;
        }
    }
    return chosen;
}

void strength_begin() {
    strength_choice.move = NO_MOVE;
    kept_count = 0;
    strength_limited = search_options.limit_strength && !search_options.classic;
    if (!strength_limited) return;
    if (random_state == 0) {
        std::random_device device;
        random_state = (static_cast<uint64_t>(device()) << 32) ^ device() ^
                       static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    plan = strength_plan(search_options.elo);
    if (search_limits.multipv_last < plan.lines - 1) search_limits.multipv_last = plan.lines - 1;
    if (!search_limits.nodes_are_limited || search_limits.node_limit > plan.nodes) {
        search_limits.nodes_are_limited = true;
        search_limits.node_limit = plan.nodes;
    }
}

void strength_iteration_done() {
    if (!strength_limited) return;
    kept_count = search_limits.multipv_last + 1;
    for (int i = 0; i < kept_count; i++) {
        kept[i].move = search_best[i].move;
        kept[i].value = search_best[i].value;
        kept[i].flags = search_best[i].flags;
        kept[i].depth = search_best[i].depth;
        pv_copy(kept[i].pv, search_best[i].pv);
    }
}

void strength_end() {
    if (!strength_limited || kept_count == 0) return;
    const int count = kept_count < plan.lines ? kept_count : plan.lines;
    const int chosen = strength_choose(kept, count, plan.noise, &random_state);
    const BestLine* line = &kept[chosen];
    strength_choice.move = line->move;
    strength_choice.value = line->value;
    strength_choice.flags = line->flags;
    strength_choice.depth = line->depth;
    pv_copy(strength_choice.pv, line->pv);
}

int strength_kept_lines(const BestLine** lines) {
    *lines = kept;
    return kept_count;
}
