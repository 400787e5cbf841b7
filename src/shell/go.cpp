// Placeholder: replaced by the go command.
#include "shell/go.h"
void parse_go(char*) {}
int64_t read_int64(const char*) { return 0; }
void go_clock_times(double, double, int, bool, double*, double*) {}
