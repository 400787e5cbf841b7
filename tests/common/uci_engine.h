// A started engine driven through pipes as a GUI drives it, for process
// tests: its banner read, lines sent, and output read up to an expected line
// with a generous timeout (only a missing answer fails, never a slow one).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_process.h"

constexpr int UCI_ANSWER_MS = 60000;

struct UciEngine {
    EngineProcess process;
    UciEngine() {
        EXPECT_TRUE(engine_start(&process));
        std::string line;
        EXPECT_TRUE(engine_read_line(&process, &line, UCI_ANSWER_MS));
        EXPECT_EQ(line, "Vorn 1.0 UCI by Bellweather and Corvane");
    }
    ~UciEngine() { engine_stop(&process); }
    UciEngine(const UciEngine&) = delete;
    UciEngine& operator=(const UciEngine&) = delete;

    void send(const std::string& line) { EXPECT_TRUE(engine_send(&process, line)); }
    // The lines read up to and including the first that starts with prefix.
    std::vector<std::string> until(const std::string& prefix, int timeout_ms = UCI_ANSWER_MS) {
        bool found = false;
        std::vector<std::string> lines = engine_read_until(&process, prefix, timeout_ms, &found);
        EXPECT_TRUE(found) << "no line starting with \"" << prefix << "\"";
        return lines;
    }
    // Sends "isready" and waits for its answer: the engine is then idle.
    void ready() {
        send("isready");
        until("readyok");
    }
    // Searches without the opening book, whatever file the working folder holds.
    void book_off() { send("setoption name OwnBook value false"); }
};
