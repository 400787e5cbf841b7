// Reading the engine's protocol lines in process tests and tools.

#include "support/uci_text.h"

#include <sstream>

// Treats engine output as plain text: has_line_starting tests each line with starts_with, and
// info_field takes its tokens from words_of.
bool starts_with(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines)
        if (starts_with(line, prefix)) return true;
    return false;
}

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

std::string info_field(const std::string& line, const std::string& key) {
    std::vector<std::string> words = words_of(line);
    // Comparing i + 1 with the size keeps words[i + 1] in range, and unlike size() - 1 cannot wrap
    // when the line is empty.
    for (size_t i = 0; i + 1 < words.size(); i++)
        if (words[i] == key) return words[i + 1];
    return "";
}
