// The material table: per material configuration, balance, phase, ending code,
// scale factors and flags.
#pragma once

void material_init();
void material_read_options();
