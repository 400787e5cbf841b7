#!/usr/bin/env bash
# Instruction and branch figures of one engine run under callgrind: the
# figures that commit messages about speed quote.
#
#   tools/instructions.sh [DEPTH]             runs "build/vorn bench [DEPTH]"
#   tools/instructions.sh -- PROGRAM ARGS...  runs any engine command line
#
# It prints the total instructions executed, the conditional branches and the
# simulated mispredictions of them, and, when the run's last output line starts
# with a node count (as "vorn bench" ends: "7892062 nodes 2311993 nps"), each
# of them per node.
#
# Building: when build/vorn is missing, the release engine is built first
# ("make", JOBS parallel jobs, default 2); an existing build/vorn is used as it
# is, so rebuild it yourself after changing the code. Set ENGINE to measure
# another binary with the bench form (ENGINE=build-pgo/vorn tools/instructions.sh 6).
#
# The cache simulation is off (it does not change the figures printed here and
# doubles the run time); the branch simulation is valgrind's, a model of a
# simple predictor, so its misprediction counts compare builds with each other
# rather than predict any real processor. Callgrind runs the engine about fifty
# times slower than natively: "bench 6" takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

command -v valgrind > /dev/null || {
  echo "instructions.sh: valgrind is not installed (apt-get install valgrind)" >&2
  exit 2
}

if [ $# -gt 0 ] && [ "$1" = "--" ]; then
  shift
  [ $# -gt 0 ] || usage
  command=("$@")
else
  [ $# -le 1 ] || usage
  if [ $# -eq 1 ] && ! [[ $1 =~ ^[0-9]+$ ]]; then usage; fi
  engine=${ENGINE:-build/vorn}
  if [ ! -x "$engine" ]; then
    if [ "$engine" = build/vorn ]; then
      echo "instructions.sh: build/vorn is missing; building the release engine" >&2
      make JOBS="${JOBS:-2}" > /dev/null
    else
      echo "instructions.sh: no engine at $engine" >&2
      exit 2
    fi
  fi
  command=("$engine" bench "$@")
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "command: ${command[*]}"
status=0
valgrind --tool=callgrind --cache-sim=no --branch-sim=yes --callgrind-out-file="$work/callgrind.out" \
  "${command[@]}" > "$work/output" 2> "$work/valgrind" < /dev/null || status=$?
if [ "$status" -ne 0 ] || [ ! -s "$work/callgrind.out" ]; then
  echo "instructions.sh: the run failed (exit status $status)" >&2
  tail -n 20 "$work/valgrind" >&2
  exit 1
fi

# The engine's bench writes its summary last; the node count opens that line.
last=$(tail -n 1 "$work/output")
nodes=""
[[ $last =~ ^([0-9]+)\ nodes ]] && nodes=${BASH_REMATCH[1]}

# The events line names the columns of the totals (or summary) line.
awk -v nodes="$nodes" -v last="$last" -v what="${command[*]}" '
  function grouped(n,    text) {
    text = sprintf("%.0f", n)
    while (text ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", text)
    return text
  }
  function row(name, label, n, digits) {
    printf "%-4s %-28s %16s", name, label, grouped(n)
    if (nodes > 0) printf "   %10." digits "f per node", n / nodes
    printf "\n"
  }
  /^events:/ { for (i = 2; i <= NF; i++) column[$i] = i - 1 }
  /^(totals|summary):/ { for (i = 2; i <= NF; i++) total[i - 1] = $i }
  END {
    ir = total[column["Ir"]]; bc = total[column["Bc"]]; bcm = total[column["Bcm"]]
    if (ir == "") { print "instructions.sh: no totals in the callgrind output" > "/dev/stderr"; exit 1 }
    if (nodes > 0) printf "nodes %s (last line: %s)\n", grouped(nodes), last
    row("Ir", "instructions", ir, 1)
    row("Bc", "conditional branches", bc, 1)
    row("Bcm", "mispredicted (simulated)", bcm, 2)
    if (bc > 0) printf "%-4s %-28s %15.2f%%\n", "", "of conditional branches", 100 * bcm / bc
    printf "summary: Ir %s, Bcm %s (%s)\n", grouped(ir), grouped(bcm), what
  }' "$work/callgrind.out"
