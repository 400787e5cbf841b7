// The clock rule of the go command and the mate distances of the reports.

#include <gtest/gtest.h>

#include "shell/go.h"
#include "shell/report.h"

namespace {

struct ClockCase {
    double own_time;
    int moves_to_go;  // already cut to 1..30
    double increment;
    bool ponder;
    double normal_time;
    double max_time;
};

// The two times of one case, and the normal time within the maximum; returns
// the maximum.
double expect_clock_times(const ClockCase& c) {
    double normal = -1, maximum = -1;
    go_clock_times(c.own_time, c.increment, c.moves_to_go, c.ponder, &normal, &maximum);
    EXPECT_NEAR(normal, c.normal_time, 1e-4) << c.own_time << " " << c.moves_to_go << " " << c.increment;
    EXPECT_NEAR(maximum, c.max_time, 1e-4) << c.own_time << " " << c.moves_to_go << " " << c.increment;
    EXPECT_LE(normal, maximum);
    return maximum;
}

}  // namespace

TEST(GoClock, TimeTable) {
    const ClockCase cases[] = {
        {60, 30, 0, false, 1.8667, 28},
        {60, 30, 0, true, 2.3333, 28},
        {10, 5, 0, false, 1.7, 4.25},
        {60, 30, 1, false, 2.8333, 42.5},
        {300, 30, 2, false, 11.4, 171},
        {5, 30, 3, false, 3.025, 3.75},
        // Just above the short-clock bound the reserve rule still holds.
        {1.06, 30, 0, false, 0.0002, 0.0035},
        // One move to go: everything but the reserve, and the maximum too.
        {10, 1, 2, false, 8.5, 8.5},
    };
    for (const ClockCase& c : cases) expect_clock_times(c);
}

// At most 1.05 s on the clock the reserve of 1 s is gone: the short-clock
// rule spends t / n plus half the increment (twice that at most), and never
// more than the clock minus 50 ms.
TEST(GoClock, ShortClockTable) {
    const ClockCase cases[] = {
        {1.05, 30, 0, false, 0.035, 0.07},
        {1, 30, 0, false, 0.0333, 0.0667},
        {0.3, 30, 0, false, 0.01, 0.02},
        {0.3, 30, 0, true, 0.0125, 0.025},
        {0.6, 30, 0.1, false, 0.07, 0.14},
        // A large increment is bounded by the clock minus the margin.
        {0.5, 30, 5, false, 0.45, 0.45},
        // One move to go: all but the margin.
        {1, 1, 0, false, 0.95, 0.95},
        // Within the margin, or nothing left: answer at once.
        {0.04, 30, 0.1, false, 0, 0},
        {0, 30, 0, false, 0, 0},
    };
    for (const ClockCase& c : cases) {
        const double maximum = expect_clock_times(c);
        EXPECT_LE(maximum, c.own_time > SHORT_CLOCK_MARGIN ? c.own_time - SHORT_CLOCK_MARGIN : 0.0);
    }
}

TEST(GoClock, ReadInt64) {
    EXPECT_EQ(read_int64("1000"), 1000);
    EXPECT_EQ(read_int64("-9223372036854775807"), -9223372036854775807LL);
    EXPECT_EQ(read_int64("12abc"), 12);
    EXPECT_EQ(read_int64("abc"), 0);
}

TEST(Report, ValueToMate) {
    struct Case {
        int value;
        int mate;
    };
    const Case cases[] = {{29999, 1},   {29998, 1},   {29997, 2},   {29995, 3},     {29745, 128},
                          {-29998, -1}, {-29997, -1}, {-29996, -2}, {-29745, -127}, {-30000, 0},
                          {29744, 0},   {-29744, 0},  {0, 0},       {150, 0}};
    for (const Case& c : cases) EXPECT_EQ(value_to_mate(c.value), c.mate) << c.value;
}
