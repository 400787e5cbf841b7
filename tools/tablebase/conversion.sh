#!/usr/bin/env bash
# Conversion of tablebase wins: from each of the 4-man positions in
# conversion.epd (all won by White; made with `positions.py --won`), Vorn
# plays White against Debian's stockfish (no tablebases) at 10+0.1, once with
# the Syzygy tables ("tables") and once without ("none"). A win counts only
# when it comes within the 50-move rule, which fastchess applies.
#   tools/tablebase/conversion.sh tables|none [ENGINE] [SYZYGY_DIR] [CONCURRENCY]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mode=${1:?tables or none}
engine=${2:-$root/build/vorn}
tables=${3:-$root/../shared/syzygy}
concurrency=${4:-4}
fastchess=${FASTCHESS:-$root/../shared/tools/fastchess}
[ -x "$fastchess" ] || fastchess=/work/shared/tools/fastchess
out=${OUT:-$root/build/tablebase}
mkdir -p "$out"
cd "$out"  # fastchess leaves its config.json in the working folder
positions=$(grep -c . "$here/conversion.epd")

vorn_options=()
[ "$mode" = tables ] && vorn_options=(option.SyzygyPath="$tables")
"$fastchess" -engine cmd="$engine" name=vorn-"$mode" "${vorn_options[@]}" option.OwnBook=false \
  -engine cmd=/usr/games/stockfish name=stockfish option.Threads=1 \
  -each tc=10+0.1 option.Hash=16 \
  -rounds "$positions" -games 1 -noswap -concurrency "$concurrency" \
  -openings file="$here/conversion.epd" format=epd order=sequential \
  -pgnout file="$out/conversion-$mode.pgn" > "$out/conversion-$mode.log" 2>&1
wins=$(grep -c '^\[Result "1-0"\]' "$out/conversion-$mode.pgn" || true)
games=$(grep -c '^\[Result ' "$out/conversion-$mode.pgn" || true)
echo "$mode: Vorn converted $wins of $games won positions"
grep '^\[Termination\|^\[Result' "$out/conversion-$mode.pgn" | sort | uniq -c
