// The two clocks of the stopwatch: wall-clock time and processor time.
#pragma once

// Seconds of a monotonic wall clock, counted from an arbitrary fixed point;
// never decreases, so a search never reads a negative elapsed time.
double clock_real();
// Seconds of processor time used by the program.
double clock_cpu();
