// Output lines, line input and the string tests of the dispatcher.

#include "base/io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Captures standard output around calls of send, and feeds my_file_read_line from temporary files,
// to pin the exact bytes on both sides. send must add the newline itself and cut text to its
// buffer; the reader must strip line ends and return false once the input is used up. The string
// helpers between them are checked for exact, case-sensitive matching.
TEST(Send, WritesOneLine) {
    testing::internal::CaptureStdout();
    send("id name %s", "Vorn");
    send("%d %s", 42, "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "id name Vorn\n42 \n");
}

TEST(Send, CutsALineLongerThanItsBuffer) {
    const std::string long_text(3 * SEND_SIZE, 'x');
    testing::internal::CaptureStdout();
    send("info string %s", long_text.c_str());
    send("after");
    std::string output = testing::internal::GetCapturedStdout();
    // "info string " takes 12 characters and the terminator one, so SEND_SIZE - 1 - 12 of the x's
    // survive. The newline comes on top, which keeps "after" on its own line.
    std::string expected = "info string " + std::string(SEND_SIZE - 1 - 12, 'x') + "\nafter\n";
    EXPECT_EQ(output.size(), expected.size());
    EXPECT_EQ(output, expected);
}

TEST(StringTests, EqualityAndStart) {
    EXPECT_TRUE(string_equal("isready", "isready"));
    EXPECT_FALSE(string_equal("isready", "isready "));
    EXPECT_FALSE(string_equal("isready", "IsReady"));

    struct Case {
        const char* text;
        bool starts;
    };
    const Case cases[] = {
        {"position startpos", true},     {"position ", true},    {"position", false},
        {" position x", false},          {"xposition x", false}, {"go position x", false},
        {"position a position b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(string_start_with(c.text, "position "), c.starts) << '"' << c.text << '"';
}

TEST(StringTests, StrdupCopies) {
    const char text[] = "Fail High";
    char* copy = my_strdup(text);
    EXPECT_STREQ(copy, text);
    // Compares addresses, not text: the copy must have storage of its own, which free then
    // releases.
    EXPECT_NE(copy, text);
    free(copy);
}

namespace {

FILE* file_with(const std::string& bytes) {
    FILE* file = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), file);
    // Without the rewind, reading would start at the end of the bytes just written.
    rewind(file);
    return file;
}

}  // namespace

TEST(ReadLine, RemovesTheLineEnd) {
    // "last" has no newline and must still be returned before the reader reports the end.
    FILE* file = file_with("isready\r\nuci\n\n  go  \r\nlast");
    char line[LINE_SIZE];
    const char* expected[] = {"isready", "uci", "", "  go  ", "last"};
    for (const char* text : expected) {
        ASSERT_TRUE(my_file_read_line(file, line, LINE_SIZE));
        EXPECT_STREQ(line, text);
    }
    EXPECT_FALSE(my_file_read_line(file, line, LINE_SIZE));
    fclose(file);
}

TEST(ReadLine, ReturnsALongLineInPieces) {
    const std::string first(LINE_SIZE - 1, 'a');
    FILE* file = file_with(first + "isready\nuci\n");
    char line[LINE_SIZE];
    ASSERT_TRUE(my_file_read_line(file, line, LINE_SIZE));
    EXPECT_EQ(std::string(line), first);
    ASSERT_TRUE(my_file_read_line(file, line, LINE_SIZE));
    EXPECT_STREQ(line, "isready");
    ASSERT_TRUE(my_file_read_line(file, line, LINE_SIZE));
    EXPECT_STREQ(line, "uci");
    EXPECT_FALSE(my_file_read_line(file, line, LINE_SIZE));
    fclose(file);
}
