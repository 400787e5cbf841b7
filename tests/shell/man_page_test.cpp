// The manual page against the engine: every option the engine lists in
// answer to "uci" has an entry that gives its type and default.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

std::string man_page_path() {
    std::string here = __FILE__;  // .../tests/shell/man_page_test.cpp
    for (int i = 0; i < 3; i++) here = here.substr(0, here.rfind('/'));
    return here + "/doc/vorn.6";
}

// The names of a ".B" or ".BR" heading: its bare and quoted words, without
// the ", " separators.
std::vector<std::string> heading_names(const std::string& line) {
    std::vector<std::string> names;
    if (line.rfind(".B ", 0) == 0) {
        names.push_back(line.substr(3));
        return names;
    }
    if (line.rfind(".BR ", 0) != 0) return names;
    std::string rest = line.substr(4);
    size_t i = 0;
    while (i < rest.size()) {
        if (rest[i] == ' ') {
            i++;
        } else if (rest[i] == '"') {
            size_t end = rest.find('"', i + 1);
            std::string word = rest.substr(i + 1, end - i - 1);
            if (word != ", ") names.push_back(word);
            i = end + 1;
        } else {
            size_t end = rest.find(' ', i);
            if (end == std::string::npos) end = rest.size();
            names.push_back(rest.substr(i, end - i));
            i = end;
        }
    }
    return names;
}

}  // namespace

TEST(ManPage, DescribesEveryOptionWithItsTypeAndDefault) {
    std::ifstream in(man_page_path());
    ASSERT_TRUE(in.good()) << man_page_path();
    std::vector<std::string> page;
    for (std::string line; std::getline(in, line);) page.push_back(line);

    // The entries of the OPTIONS section: heading names -> description.
    std::map<std::string, std::string> entries;
    bool options = false;
    for (size_t i = 0; i + 2 < page.size(); i++) {
        if (page[i].rfind(".SH ", 0) == 0) options = page[i] == ".SH OPTIONS";
        if (!options || page[i] != ".TP") continue;
        for (const std::string& name : heading_names(page[i + 1])) entries[name] = page[i + 2];
    }

    int status = -1;
    std::string err;
    std::vector<std::string> lines = engine_run("uci\n", {}, &status, &err);
    int listed = 0;
    for (const std::string& line : lines) {
        if (line.rfind("option name ", 0) != 0) continue;
        listed++;
        const size_t type_at = line.find(" type ");
        const std::string name = line.substr(12, type_at - 12);
        std::istringstream rest(line.substr(type_at + 6));
        std::string type, keyword, value;
        rest >> type >> keyword;
        std::getline(rest, value);
        if (!value.empty()) value = value.substr(1);
        // The default runs to the range or the choices (a string's may be empty).
        for (const char* end : {" min ", " var "})
            if (value.find(end) != std::string::npos) value = value.substr(0, value.find(end));
        const std::string expected = type == "button" ? "button" : type + ", default " + value;
        ASSERT_EQ(entries.count(name), 1u) << "no entry for " << name;
        EXPECT_EQ(entries[name].rfind(expected, 0), 0u) << name << ": " << entries[name];
    }
    EXPECT_GT(listed, 0);
}
