// Console input: command lines from standard input and the test whether one
// is waiting.
#pragma once

// Reads one command line from standard input without its newline and its
// trailing carriage returns; a line longer than size - 1 bytes gives its head
// and the rest of it is dropped. Ends the program (status 0) at end of input.
void get_line(char* line, int size);
// True when get_line would not wait: a whole line is buffered, or the input
// has ended. Half a line does not count; it stays buffered.
bool input_available();
