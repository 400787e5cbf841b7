#!/usr/bin/env bash
# Strength of the tables: Vorn with the Syzygy tables against the same
# engine without them, at 10+0.1, from the short openings in openings.pgn
# (each played with both colours). Prints fastchess's closing summary, with
# the Elo difference of "tables" against "none".
#   tools/tablebase/strength.sh [ENGINE] [SYZYGY_DIR] [ROUNDS] [CONCURRENCY]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
engine=${1:-$root/build/vorn}
tables=${2:-$(cd "$root/../shared/syzygy" 2> /dev/null && pwd || echo /work/shared/syzygy)}
rounds=${3:-200}
concurrency=${4:-4}
fastchess=${FASTCHESS:-$root/../shared/tools/fastchess}
[ -x "$fastchess" ] || fastchess=/work/shared/tools/fastchess
out=${OUT:-$root/build/tablebase}
mkdir -p "$out"
cd "$out"  # fastchess leaves its config.json in the working folder

"$fastchess" -engine cmd="$engine" name=tables option.SyzygyPath="$tables" \
  -engine cmd="$engine" name=none \
  -each tc=10+0.1 option.Hash=16 option.OwnBook=false \
  -rounds "$rounds" -games 2 -repeat -concurrency "$concurrency" \
  -openings file="$here/openings.pgn" format=pgn order=random \
  -pgnout file="$out/strength.pgn" 2>&1 | tee "$out/strength.log" | grep -E "^(Results|Elo|SPRT|LOS|Games|Ptnml|Finished)" || true
