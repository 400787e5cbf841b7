#!/usr/bin/env bash
# Smoke test of the Windows build under wine: drives vorn.exe through pipes
# like a GUI (uci, isready, position, go depth 6, go movetime 500, stop during
# go infinite, quit) and checks every answer and the exit status.
#
#   tools/windows-smoke.sh [path/to/vorn.exe]     (default build-windows/vorn.exe)
#
# Exits 0 when every step passed, 1 on a failed step, 2 when wine is missing or
# cannot start a program here.
set -uo pipefail

exe=${1:-build-windows/vorn.exe}
if [ ! -f "$exe" ]; then
  echo "windows-smoke: $exe not found (make windows builds it)" >&2
  exit 1
fi
wine_cmd=$(command -v wine64 || command -v wine || true)
if [ -z "$wine_cmd" ]; then
  echo "windows-smoke: wine is not installed" >&2
  exit 2
fi

# A private wine prefix, created on the first run, and no wine chatter.
export WINEPREFIX=${WINEPREFIX:-$(cd "$(dirname "$exe")" && pwd)/wineprefix}
export WINEDEBUG=-all
if ! timeout 180 "$wine_cmd" cmd /c exit > /dev/null 2>&1; then
  echo "windows-smoke: wine cannot run programs here" >&2
  exit 2
fi

# A Windows GUI talks to the engine through an anonymous Windows pipe, on which
# the engine's non-blocking input test (PeekNamedPipe) works. Wine hands a
# program started from a Linux shell the Linux pipe itself, where that query
# is not supported, so the dialogue goes through a small relay that starts
# vorn.exe on a Windows pipe and copies its own input into it.
relay=$(dirname "$exe")/pipe-relay.exe
mingw_cxx=$(command -v x86_64-w64-mingw32-g++ || true)
if [ ! -f "$relay" ] || [ "$0" -nt "$relay" ]; then
  [ -n "$mingw_cxx" ] || { echo "windows-smoke: x86_64-w64-mingw32-g++ is needed for the relay" >&2; exit 1; }
  relay_source=$(mktemp --suffix=.cpp)
  cat > "$relay_source" << 'EOF'
// pipe-relay PROGRAM: runs PROGRAM with an anonymous pipe as its standard
// input, copies this program's standard input into it from a second thread,
// and exits with the program's exit status as soon as the program ends.
// Standard output and error are shared.
#include <windows.h>
#include <string>
static HANDLE write_end;
static DWORD WINAPI copy_input(void*) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    DWORD got, put;
    while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0)
        if (!WriteFile(write_end, buffer, got, &put, nullptr)) break;
    CloseHandle(write_end);
    return 0;
}
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE read_end;
    if (!CreatePipe(&read_end, &write_end, &sa, 0)) return 3;
    SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = read_end;
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi;
    std::string command = std::string("\"") + argv[1] + "\"";
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 4;
    CloseHandle(read_end);
    CreateThread(nullptr, 0, copy_input, nullptr, 0, nullptr);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(pi.hProcess, &status);
    ExitProcess(status);
}
EOF
  "$mingw_cxx" -O1 -static -o "$relay" "$relay_source" || { rm -f "$relay_source"; exit 1; }
  rm -f "$relay_source"
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT

coproc ENGINE { exec "$wine_cmd" "$relay" "$exe" 2> /dev/null; }
engine_pid=$ENGINE_PID
to_engine=${ENGINE[1]}
from_engine=${ENGINE[0]}

fail() {
  echo "windows-smoke: FAIL: $*" >&2
  echo "--- engine output so far:" >&2
  cat "$log" >&2
  kill "$engine_pid" 2> /dev/null
  exit 1
}

send() { printf '%s\n' "$1" >&"$to_engine" || fail "cannot send \"$1\""; }

# Reads lines until one starts with $1, within $2 seconds; sets $last.
# Windows console output ends lines with CR LF: the CR is dropped.
expect() {
  local prefix=$1 deadline=$((SECONDS + $2)) line
  while [ $SECONDS -lt $deadline ]; do
    if IFS= read -r -t 1 line <&"$from_engine"; then
      line=${line%$'\r'}
      printf '%s\n' "$line" >> "$log"
      if [[ $line == "$prefix"* ]]; then
        last=$line
        return 0
      fi
    elif [ $? -le 128 ]; then
      fail "the engine ended while waiting for \"$prefix\""
    fi
  done
  fail "no \"$prefix\" within $2 s"
}

# Nothing starting with $1 may arrive for $2 seconds.
expect_silence() {
  local prefix=$1 deadline=$((SECONDS + $2)) line
  while [ $SECONDS -lt $deadline ]; do
    if IFS= read -r -t 1 line <&"$from_engine"; then
      line=${line%$'\r'}
      printf '%s\n' "$line" >> "$log"
      [[ $line == "$prefix"* ]] && fail "\"$line\" arrived before it was asked for"
    fi
  done
}

legal_bestmove() {
  [[ $last =~ ^bestmove\ [a-h][1-8][a-h][1-8][nbrq]?( ponder [a-h][1-8][a-h][1-8][nbrq]?)?$ ]] ||
    fail "malformed answer \"$last\""
}

expect "Vorn" 60
send uci
expect uciok 20
grep -q '^id name Vorn$' "$log" || fail "no \"id name Vorn\""
# The same options as every other build (LISTED_OPTIONS of the UCI process
# tests), the tablebase ones included although this build cannot read tables.
options=$(grep -c '^option name ' "$log")
[ "$options" -eq 43 ] || fail "$options option lines instead of 43"
send isready
expect readyok 20
send "setoption name SyzygyPath value C:\\syzygy"
expect "info string Syzygy: this build has no tablebase support" 20
send "setoption name Threads value 4"
send isready
expect readyok 20

send "position startpos moves e2e4 e7e5"
send "go depth 6"
expect bestmove 60
legal_bestmove
grep -q '^info depth 6' "$log" || fail "no \"info depth 6\" line"

send "position startpos"
start=$(date +%s%N)
send "go movetime 500"
expect bestmove 10
legal_bestmove
elapsed=$((($(date +%s%N) - start) / 1000000))
[ "$elapsed" -lt 3000 ] || fail "go movetime 500 took $elapsed ms"

send "go infinite"
expect_silence bestmove 2
send isready
expect readyok 5
start=$(date +%s%N)
send stop
expect bestmove 5
legal_bestmove
stop_ms=$((($(date +%s%N) - start) / 1000000))

send quit
status=0
( sleep 20; kill "$engine_pid" ) > /dev/null 2>&1 &
watchdog=$!
wait "$engine_pid" || status=$?
kill "$watchdog" 2> /dev/null
[ "$status" -eq 0 ] || fail "exit status $status after quit"

echo "windows-smoke: ok (go movetime 500 answered in $elapsed ms, stop in $stop_ms ms)"
