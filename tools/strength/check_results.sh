#!/usr/bin/env bash
# Every result row of tools/strength/RESULTS.md is reproducible: the row's
# commit, built from a clean export (tools/strength/sprt.sh --build), gives
# the bench signature written in the row. Run by hand (it builds every
# commit once; the binaries stay in build/strength/bin/), not in CI.
#
#   tools/strength/check_results.sh [RESULTS.md]
#
# A row is "| commit | change | bench | test | result |"; rows whose commit
# or bench is not a hash or a number (the header, "-") are skipped. Prints
# one line per commit and bench (rows that share both are checked once) and
# "N checked, M differ"; exits non-zero when a row differs or a commit cannot
# be built.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
results=${1:-$here/RESULTS.md}
[ -f "$results" ] || {
  echo "check_results: no file $results" >&2
  exit 1
}

good=0
bad=0
declare -A seen=()
while IFS='|' read -r _ commit _ bench _; do
  commit=$(echo "$commit" | tr -d ' `')
  bench=$(echo "$bench" | tr -d ' `')
  [[ $commit =~ ^[0-9a-f]{7,40}$ && $bench =~ ^[0-9]+$ ]] || continue
  key="$commit $bench"
  [ -z "${seen[$key]:-}" ] || continue
  seen[$key]=1
  if ! binary=$("$here/sprt.sh" --build "$commit"); then
    echo "$commit: cannot be built"
    bad=$((bad + 1))
    continue
  fi
  actual=$("$binary" bench 2>&1 | tail -n 1 | sed -n 's/^\([0-9][0-9]*\) nodes.*/\1/p')
  if [ "$actual" = "$bench" ]; then
    echo "$commit: bench $actual, as in the row"
    good=$((good + 1))
  else
    echo "$commit: bench ${actual:-none}, the row says $bench"
    bad=$((bad + 1))
  fi
done < <(grep '^|' "$results")

echo "$((good + bad)) checked, $bad differ"
[ "$bad" -eq 0 ] && [ "$good" -gt 0 ]
