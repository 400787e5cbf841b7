// Placeholder: replaced by the evaluation.
#include "eval/eval.h"
#include "shell/option.h"
int activity_weight = 256, king_safety_weight = 256, passer_weight = 256;
bool lazy_eval_enabled = true;
int lazy_eval_margin = 200, king_safety_margin = 1700;
bool king_safety_variant = false;
int option_weight(const char* name) { return (option_get_int(name) * 256 + 50) / 100; }
int eval_position(const Board*, int, int) { return 0; }
void eval_read_options() {}
int eval_command(int, char**) { return 1; }
