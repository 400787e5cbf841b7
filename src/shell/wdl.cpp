// The win/draw/loss model: a logistic curve in the score whose midpoint and
// spread depend on the material left, with constants fitted to Vorn's games.

#include "shell/wdl.h"

#include <cmath>
#include <cstdio>

#include "board/types.h"
#include "shell/wdl_model.h"

bool report_show_wdl = false;

namespace {

// The midpoint and spread are never allowed below these: a negative midpoint
// would let the win and loss shares add up to more than the whole.
constexpr double MIDPOINT_MIN = 0.0;
constexpr double SPREAD_MIN = 1.0;

double polynomial(const double* coefficients, double x) {
    double value = 0.0;
    for (int i = WDL_DEGREE; i >= 0; i--) value = value * x + coefficients[i];
    return value;
}

// The share of games won with score s (centipawns) for the side to move.
double win_share(double s, double a, double b) { return 1.0 / (1.0 + std::exp(-(s - a) / b)); }

}  // namespace

int wdl_material(const Board* board) {
    static const int worth[6] = {1, 3, 3, 5, 9, 0};
    int material = 0;
    for (int kind = KIND_PAWN; kind < KIND_KING; kind++)
        material += worth[kind] * (board->count_by_index[2 * kind] + board->count_by_index[2 * kind + 1]);
    return material;
}

Wdl wdl_from_value(int value, int material) {
    if (value > SCORE_TB_WIN_BOUND) return {1000, 0, 0};
    if (value < -SCORE_TB_WIN_BOUND) return {0, 0, 1000};
    int m = material;
    if (m < WDL_MATERIAL_MIN) m = WDL_MATERIAL_MIN;
    if (m > WDL_MATERIAL_MAX) m = WDL_MATERIAL_MAX;
    const double x = m / WDL_MATERIAL_SCALE;
    double a = polynomial(WDL_A, x);
    double b = polynomial(WDL_B, x);
    if (a < MIDPOINT_MIN) a = MIDPOINT_MIN;
    if (b < SPREAD_MIN) b = SPREAD_MIN;
    const int win = static_cast<int>(std::lround(1000.0 * win_share(value, a, b)));
    const int loss = static_cast<int>(std::lround(1000.0 * win_share(-value, a, b)));
    // With a midpoint of at least 0 the two shares add up to at most the
    // whole; rounding could still pass 1000 by one.
    const int draw = 1000 - win - loss;
    if (draw < 0) return value >= 0 ? Wdl{win, 0, loss + draw} : Wdl{win + draw, 0, loss};
    return {win, draw, loss};
}

const char* wdl_text(int value, int material, char* buffer, int size) {
    if (!report_show_wdl) return "";
    const Wdl wdl = wdl_from_value(value, material);
    std::snprintf(buffer, static_cast<size_t>(size), " wdl %d %d %d", wdl.win, wdl.draw, wdl.loss);
    return buffer;
}
