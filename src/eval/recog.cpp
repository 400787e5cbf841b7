// Placeholder: replaced by the draw recognisers.
#include "eval/recog.h"
bool recog_draw(const Board*) { return false; }
