// Measures how quickly the engine answers while it searches: the time from
// "stop" to "bestmove" during "go infinite", and from "isready" to "readyok"
// during a search, on a middlegame position.
//
//   responsiveness [ENGINE] [--tries N] [--think MS] [--fen FEN] [--movetime MS]
//                  [--option NAME=VALUE]...
//
// Each try starts "go infinite", lets it think for MS milliseconds (default
// 200, varied by up to a half so that the command meets the search at
// different points), then sends the command and times the answer. Prints the
// median and the maximum over N tries (default 50) of each kind. --fen
// measures another position; --movetime also times "go movetime MS" from the
// command to "bestmove". Exit status 1 when an answer did not come within ten
// seconds.
// Each --option is sent as "setoption" after "uci" (for example --option
// Threads=16).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_process.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const DEFAULT_FEN = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";
constexpr int ANSWER_TIMEOUT_MS = 10000;

double elapsed_ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

void summary(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    size_t n = times.size();
    double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    printf("%-22s median %7.2f ms   max %7.2f ms   (%zu tries)\n", what, median, times.back(), n);
}

}  // namespace

int main(int argc, char** argv) {
    int tries = 50, think_ms = 200, movetime_ms = 0;
    std::string fen = DEFAULT_FEN;
    int first = 1;
    std::vector<std::string> options;
    if (argc >= 2 && argv[1][0] != '-') {
        engine_binary = argv[1];
        first = 2;
    }
    for (int i = first; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        if (arg == "--tries")
            tries = atoi(argv[i + 1]);
        else if (arg == "--think")
            think_ms = atoi(argv[i + 1]);
        else if (arg == "--fen")
            fen = argv[i + 1];
        else if (arg == "--movetime")
            movetime_ms = atoi(argv[i + 1]);
        else if (arg == "--option" && strchr(argv[i + 1], '=') != nullptr)
            options.push_back(argv[i + 1]);
    }
    if (tries < 1) tries = 1;
    const std::string position = "position fen " + fen;

    EngineProcess engine;
    if (!engine_start(&engine)) {
        fprintf(stderr, "responsiveness: cannot start %s\n", engine_binary);
        return 1;
    }
    bool found = false;
    engine_send(&engine, "uci");
    engine_read_until(&engine, "uciok", ANSWER_TIMEOUT_MS, &found);
    for (const std::string& option : options) {
        size_t equals = option.find('=');
        engine_send(&engine,
                    "setoption name " + option.substr(0, equals) + " value " + option.substr(equals + 1));
    }
    engine_send(&engine, "isready");
    engine_read_until(&engine, "readyok", ANSWER_TIMEOUT_MS, &found);
    if (!found) {
        fprintf(stderr, "responsiveness: the engine does not answer\n");
        return 1;
    }

    std::mt19937 rng(1);
    std::uniform_int_distribution<int> jitter(-think_ms / 2, think_ms / 2);
    std::vector<double> stop_times, ready_times, movetime_times;
    for (int i = 0; i < tries; i++) {
        // "stop" during "go infinite".
        engine_send(&engine, position);
        engine_send(&engine, "go infinite");
        std::this_thread::sleep_for(std::chrono::milliseconds(think_ms + jitter(rng)));
        Clock::time_point sent = Clock::now();
        engine_send(&engine, "stop");
        engine_read_until(&engine, "bestmove", ANSWER_TIMEOUT_MS, &found);
        if (!found) {
            fprintf(stderr, "responsiveness: no bestmove after stop\n");
            return 1;
        }
        stop_times.push_back(elapsed_ms(sent));

        // "isready" during a search, which then goes on until "stop".
        engine_send(&engine, position);
        engine_send(&engine, "go infinite");
        std::this_thread::sleep_for(std::chrono::milliseconds(think_ms + jitter(rng)));
        sent = Clock::now();
        engine_send(&engine, "isready");
        engine_read_until(&engine, "readyok", ANSWER_TIMEOUT_MS, &found);
        if (!found) {
            fprintf(stderr, "responsiveness: no readyok during the search\n");
            return 1;
        }
        ready_times.push_back(elapsed_ms(sent));
        engine_send(&engine, "stop");
        engine_read_until(&engine, "bestmove", ANSWER_TIMEOUT_MS, &found);
        if (!found) {
            fprintf(stderr, "responsiveness: no bestmove after stop\n");
            return 1;
        }

        if (movetime_ms > 0) {
            engine_send(&engine, position);
            sent = Clock::now();
            engine_send(&engine, "go movetime " + std::to_string(movetime_ms));
            engine_read_until(&engine, "bestmove", ANSWER_TIMEOUT_MS, &found);
            if (!found) {
                fprintf(stderr, "responsiveness: no bestmove after go movetime\n");
                return 1;
            }
            movetime_times.push_back(elapsed_ms(sent));
        }
    }
    engine_send(&engine, "quit");
    engine_wait(&engine, 5000);
    engine_stop(&engine);

    summary("stop -> bestmove", stop_times);
    summary("isready -> readyok", ready_times);
    if (movetime_ms > 0)
        summary(("go movetime " + std::to_string(movetime_ms) + " -> bestmove").c_str(), movetime_times);
    return 0;
}
