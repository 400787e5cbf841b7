// Reading the engine's protocol lines in process tests and tools: prefixes,
// words and the value after a keyword of an "info" line.
#pragma once

#include <string>
#include <vector>

bool starts_with(const std::string& text, const std::string& start);
// Whether any of the lines starts with the prefix.
bool has_line_starting(const std::vector<std::string>& lines, const std::string& prefix);
// The blank-separated words of a line.
std::vector<std::string> words_of(const std::string& line);
// The word after a keyword of an info line ("nodes", "depth", ...), or "" when
// the line has no such keyword or nothing after it.
std::string info_field(const std::string& line, const std::string& key);
