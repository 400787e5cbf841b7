// Short fixed-seed runs of the robustness tools against the engine of this
// build tree (in build-sanitize/ the sanitizer-built engine): generated
// sessions of well-formed and malformed input must each end with status 0 or
// with one of the engine's fatal messages, and self-play games must consist of
// legal moves played within the clock. The tools print the seed and the input
// of any failing session.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

// build/tools/NAME next to the engine build/vorn.
std::string tool_path(const std::string& name) {
    std::string engine = engine_binary;
    size_t slash = engine.rfind('/');
    std::string dir = slash == std::string::npos ? "." : engine.substr(0, slash);
    return dir + "/tools/" + name;
}

// Runs a tool with the engine as first argument; returns its output lines.
std::vector<std::string> run_tool(const std::string& name, std::vector<std::string> args, int* status) {
    std::string tool = tool_path(name);
    std::string engine = engine_binary;
    args.insert(args.begin(), engine);
    const char* saved = engine_binary;
    engine_binary = tool.c_str();
    std::string err;
    std::vector<std::string> lines = engine_run("", args, status, &err, 300000);
    engine_binary = saved;
    if (!err.empty()) lines.push_back(err);
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace

TEST(RobustnessTools, GeneratedSessionsEndCleanly) {
    if (access(tool_path("fuzz").c_str(), X_OK) != 0) GTEST_SKIP() << "fuzz tool not built";
    int status = -1;
    std::vector<std::string> lines =
        run_tool("fuzz", {"--seed", "1", "--sessions", "40", "--out", testing::TempDir()}, &status);
    EXPECT_EQ(status, 0) << joined(lines);
}

TEST(RobustnessTools, SelfPlayIsLegalAndWithinTheClock) {
    if (access(tool_path("soak").c_str(), X_OK) != 0) GTEST_SKIP() << "soak tool not built";
    std::vector<std::string> args = {"--games", "2", "--seed", "1", "--max-plies", "120"};
#ifdef VORN_SANITIZED
    // A sanitizer's engine runs several times slower, and more so beside other
    // work: at 1 s + 10 ms a game its clock would measure the machine's load.
    // Ten times the time keeps the test one of the engine's time keeping.
    args.insert(args.end(), {"--time-scale", "10"});
#endif
    int status = -1;
    std::vector<std::string> lines = run_tool("soak", args, &status);
    EXPECT_EQ(status, 0) << joined(lines);
}
