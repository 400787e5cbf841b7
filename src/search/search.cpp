// Placeholder: replaced by the search driver.
#include "search/search.h"
SearchLimits search_limits;
SearchInfo search_info;
SearchRoot search_root;
BestLine search_best[MULTIPV_MAX];
void search_clear() {}
void search() {}
void search_check() {}
void search_update_current() {}
