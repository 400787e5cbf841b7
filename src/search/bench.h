// "vorn bench [DEPTH]": a fixed-depth search over built-in positions whose
// total node count is the engine's signature.
#pragma once

int bench_command(int argc, char** argv);
