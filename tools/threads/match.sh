#!/usr/bin/env bash
# Threads 4 against Threads 1 at 10+0.1, from the balanced openings of
# openings.epd, each opening with both colours.
#   tools/threads/match.sh [ENGINE] [ROUNDS] [CONCURRENCY]   (from the repository root)
# ROUNDS pairs of games (default 200, so 400 games); results in build/threads-match.pgn.
set -euo pipefail
engine=${1:-build/vorn}
rounds=${2:-200}
concurrency=${3:-2}
here=$(dirname "$0")
${FASTCHESS:-/work/shared/tools/fastchess} -engine cmd="$engine" name=threads4 option.Threads=4 \
  -engine cmd="$engine" name=threads1 option.Threads=1 \
  -each tc=10+0.1 option.Hash=16 option.OwnBook=false -rounds "$rounds" -games 2 -repeat \
  -concurrency "$concurrency" -openings file="$here/openings.epd" format=epd order=random \
  -pgnout file=build/threads-match.pgn
