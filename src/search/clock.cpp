// The two clocks of the stopwatch: wall-clock time and processor time.

#include "search/clock.h"

#include <chrono>
#include <ctime>

double clock_real() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double clock_cpu() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
