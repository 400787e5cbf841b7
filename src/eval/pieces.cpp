// Placeholder: replaced by piece activity.
#include "eval/pieces.h"
void mobility_init() {}
