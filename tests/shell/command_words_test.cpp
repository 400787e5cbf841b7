// The command line read as words: runs of blanks and tabs around and between
// them become single blanks, except inside the value of a "setoption".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/loop.h"

TEST(CommandWords, PaddingBecomesSingleBlanks) {
    struct Case {
        std::string line;
        std::string words;
    };
    const Case cases[] = {
        {"isready", "isready"},
        {"  isready", "isready"},
        {"isready \t ", "isready"},
        {"\t go \t depth\t\t3 ", "go depth 3"},
        {"", ""},
        {" \t \t", ""},
        {"stop\rnow", "stop\rnow"},  // only blanks and tabs separate words
        {"setoption\tname  Clear   Hash", "setoption name Clear Hash"},
        // The value keeps its inner spacing, without the white space around it.
        {"setoption  name BookFile  value \t my  books/a\tb.bin \t",
         "setoption name BookFile value my  books/a\tb.bin"},
        {"setoption name BookFile value \t ", "setoption name BookFile value"},
        {"setoption name Hash value", "setoption name Hash value"},
        // Only the word "value" of a setoption keeps the rest as written.
        {"position  fen value  x", "position fen value x"},
        {"setoption name  values  a  b", "setoption name values a b"},
    };
    for (const Case& c : cases) {
        std::vector<char> line(c.line.begin(), c.line.end());
        line.push_back('\0');
        command_normalise(line.data());
        EXPECT_EQ(std::string(line.data()), c.words) << '"' << c.line << '"';
    }
}
