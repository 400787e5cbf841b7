// Drives the engine binary through pipes, the way a chess GUI does.
#pragma once

#include <string>
#include <vector>

struct EngineProcess {
    int pid = -1;
    int to_engine = -1;    // engine's standard input
    int from_engine = -1;  // engine's standard output
    int err_engine = -1;   // engine's standard error
    std::string out_buffer;
    std::string err_text;
    std::vector<std::string> transcript;  // every line read so far
};

// The engine program started by engine_start: the built engine by default;
// tools point it at another build.
extern const char* engine_binary;

// Starts engine_binary with the given arguments, in the given working directory
// (empty: the test's own).
bool engine_start(EngineProcess* engine, const std::vector<std::string>& args = {},
                  const std::string& workdir = "");
// Sends one line (a newline is appended).
bool engine_send(EngineProcess* engine, const std::string& line);
// Sends raw bytes exactly as given.
bool engine_send_raw(EngineProcess* engine, const std::string& bytes);
// Reads one output line; false on end of output or after timeout_ms.
bool engine_read_line(EngineProcess* engine, std::string* line, int timeout_ms);
// Reads lines until one starts with the prefix; returns every line read, the
// matching one last. found tells whether it came before the timeout.
std::vector<std::string> engine_read_until(EngineProcess* engine, const std::string& prefix, int timeout_ms,
                                           bool* found);
// Lines that arrive within timeout_ms (used to check that nothing is sent).
std::vector<std::string> engine_read_for(EngineProcess* engine, int timeout_ms);
// Closes the engine's standard input.
void engine_close_input(EngineProcess* engine);
// Waits for the engine to exit; returns its exit status, 128 + signal when it
// was killed by a signal, or -1 (and kills it) after timeout_ms.
int engine_wait(EngineProcess* engine, int timeout_ms);
// Standard error collected so far (complete after engine_wait).
const std::string& engine_stderr(EngineProcess* engine);
// Kills the engine if it still runs and closes every pipe.
void engine_stop(EngineProcess* engine);

// Runs the engine on a whole input text with its input closed at the end and
// returns its standard output lines; status and standard error as out values.
std::vector<std::string> engine_run(const std::string& input, const std::vector<std::string>& args,
                                    int* status, std::string* err, int timeout_ms = 60000,
                                    const std::string& workdir = "");
