// Placeholder: replaced by king safety.
#include "eval/king.h"
void king_attack_init() {}
