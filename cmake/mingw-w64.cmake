# Cross-compiling the engine for 64-bit Windows with the mingw-w64 tool chain:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The executable links the C and C++ run-time libraries statically, so
# vorn.exe runs on a bare Windows installation.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORN_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Target triplet of the mingw-w64 tool chain")

find_program(CMAKE_C_COMPILER NAMES ${VORN_MINGW_PREFIX}-gcc ${VORN_MINGW_PREFIX}-gcc-win32)
find_program(CMAKE_CXX_COMPILER NAMES ${VORN_MINGW_PREFIX}-g++ ${VORN_MINGW_PREFIX}-g++-win32)
find_program(CMAKE_RC_COMPILER NAMES ${VORN_MINGW_PREFIX}-windres windres)
if(NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "${VORN_MINGW_PREFIX}-g++ not found: install g++-mingw-w64-x86-64")
endif()

# Libraries and headers come from the target's tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VORN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static run-time: no libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll needed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
