// The built-in network: the bytes of src/eval/nnue/default.nnue, placed in
// the program's read-only data by the assembler when this file is compiled
// (CMake passes the file's path as VORN_DEFAULT_NET), so that a fresh build
// needs no download and no generator.

#include "eval/nnue/network.h"

#ifndef VORN_DEFAULT_NET
#error "VORN_DEFAULT_NET must name the built-in network file"
#endif

#if defined(_WIN32)
#define VORN_NET_SECTION ".section .rdata,\"dr\"\n"
#else
#define VORN_NET_SECTION ".section .rodata\n"
#endif

asm(VORN_NET_SECTION
    ".balign 64\n"
    ".globl vorn_builtin_net\n"
    "vorn_builtin_net:\n"
    ".incbin \"" VORN_DEFAULT_NET
    "\"\n"
    ".globl vorn_builtin_net_end\n"
    "vorn_builtin_net_end:\n"
    ".byte 0\n"
    ".text\n");

extern "C" const uint8_t vorn_builtin_net[];
extern "C" const uint8_t vorn_builtin_net_end[];

const uint8_t* nnue_builtin_data() { return vorn_builtin_net; }

size_t nnue_builtin_size() { return static_cast<size_t>(vorn_builtin_net_end - vorn_builtin_net); }
