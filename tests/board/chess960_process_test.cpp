// Chess960 through the UCI pipe: the option, a game whose move list castles
// as the king taking its rook, and castling in the engine's own answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/uci_text.h"

namespace {

// Sends the lines, then waits (generously) for the search's bestmove; every
// line of output up to it.
std::vector<std::string> search_dialogue(const std::vector<std::string>& input) {
    EngineProcess engine;
    EXPECT_TRUE(engine_start(&engine));
    for (const std::string& line : input) EXPECT_TRUE(engine_send(&engine, line));
    bool found = false;
    std::vector<std::string> lines = engine_read_until(&engine, "bestmove", 60000, &found);
    EXPECT_TRUE(found);
    engine_send(&engine, "quit");
    engine_wait(&engine, 10000);
    engine_stop(&engine);
    return lines;
}

TEST(Chess960Process, CastlingTextInBothDirections) {
    struct Case {
        const char* name;
        std::vector<std::string> input;
        const char* bestmove;  // the answer's first four characters, or "" for any
    };
    const Case cases[] = {
        // Both sides castle in the move list (king on b, rook on a; king on
        // g, rook on h, the king staying where it is).
        {"move list",
         {"uci", "setoption name UCI_Chess960 value true",
          "position fen rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1 moves b1a1 b8a8 g1h1",
          "go depth 3"},
         ""},
        // The only legal move is castling with the king staying on g1 and the
        // rook going from h1 to f1.
        {"answer castles",
         {"uci", "setoption name UCI_Chess960 value true", "position fen 1k6/8/b7/8/4n3/7p/7P/6KR w H - 0 1",
          "go depth 3"},
         "g1h1"},
        // Classical mode understands the king taking its rook and answers
        // with the king's two-column move.
        {"classical",
         {"uci", "position fen 1k6/8/8/8/8/b7/5P1P/4K2R w K - 0 1 moves e1h1 b8a8", "go depth 1"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = search_dialogue(c.input);
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines)
            EXPECT_FALSE(starts_with(line, "info string illegal move")) << line;
        ASSERT_TRUE(starts_with(lines.back(), "bestmove ")) << lines.back();
        if (c.bestmove[0] != '\0') {
            EXPECT_EQ(lines.back().substr(9, 4), c.bestmove);
        }
    }
}

}  // namespace
