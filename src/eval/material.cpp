// Placeholder: replaced by the material table.
#include "eval/material.h"
void material_init() {}
void material_read_options() {}
