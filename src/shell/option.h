// The table of UCI options. Values are kept as text and converted by the reader.
#pragma once

struct OptionRow {
    const char* name;
    bool declared;
    const char* default_value;
    const char* type;
    const char* extra;
    char* value;
};

constexpr int OPTION_COUNT = 45;

extern OptionRow option_table[OPTION_COUNT + 1];

void option_init();
void option_list();
bool option_set(const char* name, const char* value);
OptionRow* option_find(const char* name);
const char* option_get(const char* name);
bool option_get_bool(const char* name);
int option_get_int(const char* name);
bool string_equal_nocase(const char* s1, const char* s2);
void parse_setoption(char* line);
