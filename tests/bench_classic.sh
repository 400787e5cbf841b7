#!/usr/bin/env bash
# "vorn bench --classic" gives the original design's bench line for line:
# every position's move, score and node count, and the total (the speed
# figure of the last line is left out).
# Usage: bench_classic.sh ENGINE EXPECTED
set -u
engine=$1
expected=$2
actual=$("$engine" bench --classic 2>&1 | sed -E 's/^([0-9]+ nodes) [0-9]+ nps$/\1/')
if ! diff <(printf '%s\n' "$actual") "$expected"; then
  echo "bench_classic: vorn bench --classic differs from $expected (above: < got, > expected)"
  exit 1
fi
echo "bench_classic: ok"
