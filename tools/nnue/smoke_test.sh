#!/usr/bin/env bash
# Loads a network file into the engine through "EvalFile" and searches with
# it, talking UCI through pipes as a GUI does:
#
#   tools/nnue/smoke_test.sh ENGINE NET
#
# Fails when the engine refuses the file or gives no best move; skips (exit
# 0, with a note) when the engine has no "EvalFile" option yet.
set -euo pipefail
engine=$1
net=$2

coproc ENGINE { "$engine"; }
# Bash forgets ENGINE and ENGINE_PID once the engine has ended: keep copies.
engine_pid=$ENGINE_PID
exec {to}>&"${ENGINE[1]}" {from}<&"${ENGINE[0]}"

send() { echo "$1" >&"$to"; }
# Reads engine lines until one starts with $1; the lines go to stdout.
until_line() {
  local line
  while IFS= read -r line <&"$from"; do
    echo "$line"
    case $line in "$1"*) return 0 ;; esac
  done
  echo "smoke test: the engine ended before \"$1\"" >&2
  return 1
}

send uci
options=$(until_line uciok)
if ! grep -q "^option name EvalFile " <<< "$options"; then
  send quit
  wait "$engine_pid" || true
  echo "smoke test SKIPPED: $engine has no EvalFile option (an engine without the network)"
  exit 0
fi
send "setoption name EvalFile value $(realpath "$net")"
grep -q "^option name Use NNUE " <<< "$options" && send "setoption name Use NNUE value true"
send isready
loaded=$(until_line readyok)
echo "$loaded" | grep "EvalFile" || true
if grep -q "refused" <<< "$loaded"; then
  send quit
  echo "smoke test FAILED: the engine refused $net" >&2
  exit 1
fi
send "position startpos moves e2e4 e7e5 g1f3"
send "go depth 10"
search=$(until_line bestmove)
tail -n 2 <<< "$search"
send quit
status=0
wait "$engine_pid" || status=$?
[ "$status" -eq 0 ] || {
  echo "smoke test FAILED: the engine exited with status $status" >&2
  exit 1
}
grep -q "^bestmove [a-h][1-8][a-h][1-8]" <<< "$search" || {
  echo "smoke test FAILED: no legal-looking best move" >&2
  exit 1
}
echo "smoke test passed"
