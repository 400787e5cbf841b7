// Placeholder: replaced by the search settings.
#include "search/settings.h"
SearchSettings search_settings;
int qs_check_limit;
void search_settings_read(Board*, MoveList*) {}
