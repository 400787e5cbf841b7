// Compares the search speed of UCI engines side by side: each engine in turn
// searches the same middlegame positions for a fixed time, and the tool
// reports total nodes / total time per engine.
//
//   nps_compare [-t MOVETIME_MS] [-r ROUNDS] [-o NAME=VALUE]... "ENGINE [ARGS...]" ...
//
// for example
//   nps_compare build/vorn "/usr/games/gnuchess --uci" /usr/games/glaurung
//
// Every engine is sent "setoption name Threads value 1" and
// "setoption name OwnBook value false" (engines without such options ignore
// them), then the -o options given before it on the command line (for that
// engine only: "-o Threads=4 build/vorn" measures four threads), then
// "ucinewgame" and one "position fen" + "go movetime" per
// position. The node count of a search is the last "nodes" figure the engine
// reported before its "bestmove"; the time is the wall-clock time from "go"
// to "bestmove".
//
// With -r the whole comparison is repeated, the engines taking turns in every
// round, and a last block gives each engine's median over the rounds: on a
// machine whose speed drifts, turns and medians keep the drift from favouring
// whichever engine happened to run during a fast spell.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_process.h"

static const char* const positions[] = {
    "r1bqkb1r/pp3ppp/2n1pn2/2pp4/3P4/2PBPN2/PP3PPP/RNBQK2R w KQkq - 0 6",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPP1/R4RK1 w - - 0 10",
    "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 0 11",
    "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 12",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPPQ2PP/2KR3R w - - 0 13",
    "2r2rk1/1bqnbppp/p2ppn2/1p6/3NPP2/1BN1B3/PPP1Q1PP/2KR3R w - - 0 14",
};

static std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The value after the word "nodes" in an info line, or -1.
static long long nodes_of(const std::string& line) {
    std::vector<std::string> words = split_words(line);
    for (size_t i = 0; i + 1 < words.size(); i++)
        if (words[i] == "nodes") return atoll(words[i + 1].c_str());
    return -1;
}

// One engine searches every position; returns its nodes per second, or a
// negative value when it failed.
static double measure(const std::string& command, const std::vector<std::string>& options, int movetime) {
    const int answer_ms = movetime * 3 + 10000;
    std::vector<std::string> words = split_words(command);
    std::string program = words[0];
    words.erase(words.begin());
    engine_binary = program.c_str();

    EngineProcess engine;
    bool found = false;
    if (!engine_start(&engine, words) || !engine_send(&engine, "uci")) {
        fprintf(stderr, "%s: cannot start\n", command.c_str());
        return -1;
    }
    engine_read_until(&engine, "uciok", 10000, &found);
    engine_send(&engine, "setoption name Threads value 1");
    engine_send(&engine, "setoption name OwnBook value false");
    for (const std::string& option : options) {
        size_t equals = option.find('=');
        if (equals == std::string::npos) continue;
        engine_send(&engine,
                    "setoption name " + option.substr(0, equals) + " value " + option.substr(equals + 1));
    }
    engine_send(&engine, "ucinewgame");
    engine_send(&engine, "isready");
    engine_read_until(&engine, "readyok", 10000, &found);
    if (!found) {
        fprintf(stderr, "%s: no uciok/readyok\n", command.c_str());
        engine_stop(&engine);
        return -1;
    }

    long long total_nodes = 0;
    double total_seconds = 0;
    bool failed = false;
    for (const char* fen : positions) {
        engine_send(&engine, std::string("position fen ") + fen);
        engine_send(&engine, "isready");
        engine_read_until(&engine, "readyok", 10000, &found);
        auto start = std::chrono::steady_clock::now();
        engine_send(&engine, "go movetime " + std::to_string(movetime));
        std::vector<std::string> lines = engine_read_until(&engine, "bestmove", answer_ms, &found);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        long long nodes = -1;
        for (const std::string& line : lines) {
            long long n = nodes_of(line);
            if (n >= 0) nodes = n;
        }
        if (!found || nodes < 0) {
            fprintf(stderr, "%s: no bestmove or node count for %s\n", command.c_str(), fen);
            failed = true;
            break;
        }
        total_nodes += nodes;
        total_seconds += seconds;
    }
    engine_send(&engine, "quit");
    engine_wait(&engine, 5000);
    engine_stop(&engine);
    if (failed || total_seconds <= 0) return -1;
    double nps = total_nodes / total_seconds;
    std::string label = command;
    for (const std::string& option : options) label += " " + option;
    printf("%-40s %12lld nodes %8.2f s %10.0f nps\n", label.c_str(), total_nodes, total_seconds, nps);
    fflush(stdout);
    return nps;
}

int main(int argc, char** argv) {
    int movetime = 2000;
    int rounds = 1;
    std::vector<std::string> engines;
    std::vector<std::vector<std::string>> engine_options;
    std::vector<std::string> pending;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-t") == 0 && i + 1 < argc) {
            movetime = atoi(argv[++i]);
        } else if (strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
            rounds = atoi(argv[++i]);
        } else if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            pending.push_back(argv[++i]);
        } else {
            engines.push_back(argv[i]);
            engine_options.push_back(pending);
            pending.clear();
        }
    }
    if (engines.empty() || movetime <= 0 || rounds <= 0) {
        fprintf(
            stderr,
            "usage: nps_compare [-t MOVETIME_MS] [-r ROUNDS] [-o NAME=VALUE]... \"ENGINE [ARGS...]\" ...\n");
        return 2;
    }

    int failures = 0;
    std::vector<std::vector<double>> speeds(engines.size());
    for (int round = 1; round <= rounds; round++) {
        if (rounds > 1) printf("round %d\n", round);
        for (size_t e = 0; e < engines.size(); e++) {
            double nps = measure(engines[e], engine_options[e], movetime);
            if (nps < 0) {
                failures++;
                continue;
            }
            speeds[e].push_back(nps);
        }
    }
    if (rounds > 1) {
        printf("median over %d rounds\n", rounds);
        for (size_t e = 0; e < engines.size(); e++) {
            std::vector<double>& v = speeds[e];
            if (v.empty()) continue;
            std::sort(v.begin(), v.end());
            size_t n = v.size();
            double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
            std::string label = engines[e];
            for (const std::string& option : engine_options[e]) label += " " + option;
            printf("%-40s %10.0f nps\n", label.c_str(), median);
        }
    }
    return failures == 0 ? 0 : 1;
}
