// "go searchmoves" with a book that knows the position: the named moves are
// searched, even when the book move is among them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "book_writer.h"
#include "support/engine_process.h"

TEST(SearchmovesBook, TheBookIsNotAsked) {
    const std::string dir = book_temp_dir();
    book_write(dir + "/performance.bin", {book_record(START_FEN, "e2e4", 1)});
    EngineProcess engine;
    ASSERT_TRUE(engine_start(&engine, {}, dir));
    struct Case {
        const char* go;
        const char* best;
    };
    // Without searchmoves the book answers at once; with them the search does.
    const Case cases[] = {
        {"go depth 4", "bestmove e2e4"},
        {"go depth 4 searchmoves d2d4", "bestmove d2d4"},
        {"go depth 4 searchmoves e2e4", "bestmove e2e4 ponder "},
    };
    for (const Case& c : cases) {
        engine_send(&engine, "position startpos");
        engine_send(&engine, c.go);
        bool found = false;
        std::vector<std::string> lines = engine_read_until(&engine, "bestmove", 60000, &found);
        ASSERT_TRUE(found) << c.go;
        EXPECT_EQ(lines.back().rfind(c.best, 0), 0u) << c.go << ": " << lines.back();
        bool searched = false;  // a book answer has no iteration
        for (const std::string& line : lines) searched = searched || line.rfind("info depth ", 0) == 0;
        EXPECT_EQ(searched, std::string(c.go).find("searchmoves") != std::string::npos) << c.go;
    }
    engine_send(&engine, "quit");
    EXPECT_EQ(engine_wait(&engine, 10000), 0);
    engine_stop(&engine);
    book_remove_dir(dir);
}
