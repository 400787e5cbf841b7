// Console input: command lines from standard input and the test whether one
// is waiting.
#pragma once

// Reads one command line from standard input; ends the program at end of input.
void get_line(char* line, int size);
// True when a read of standard input would not block.
bool input_available();
