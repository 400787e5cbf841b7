#!/usr/bin/env bash
# Writes openings.epd: the position after each line of opening_lines.txt
# (well-known main lines, balanced), with Debian's stockfish as the FEN writer.
# Usage: tools/threads/make_openings.sh   (from the repository root)
set -euo pipefail
cd "$(dirname "$0")"
engine=${STOCKFISH:-/usr/games/stockfish}
: > openings.epd
while read -r line; do
  [ -n "$line" ] || continue
  fen=$(printf 'position startpos moves %s\nd\nquit\n' "$line" | "$engine" | sed -n 's/^Fen: //p')
  # EPD: the four position fields, then the move counters as operations.
  set -- $fen
  echo "$1 $2 $3 $4 hmvc $5; fmvn $6;" >> openings.epd
done < opening_lines.txt
wc -l openings.epd
