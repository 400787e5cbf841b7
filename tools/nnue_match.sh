#!/usr/bin/env bash
# The learned evaluation against the hand-written one: the same engine and
# search, "Use NNUE" true against false, an SPRT match at 10+0.1 with one
# thread each from the balanced openings.
#
#   tools/nnue_match.sh [ENGINE [OUT_DIR [CONCURRENCY [ROUNDS [EVALFILE]]]]]
#
# TC overrides the time control. Defaults: build/vorn, build/nnue-match, 3 games at once, 400
# rounds of two games (colours swapped), the built-in network. The PGN,
# fastchess's log and its resume file (config.json: "fastchess -config
# file=config.json" in OUT_DIR goes on with an interrupted match) go to
# OUT_DIR; the last lines of the log carry the result ("Elo: ... LLR ...").
set -euo pipefail
cd "$(dirname "$0")/.."

engine=${1:-build/vorn}
out=${2:-build/nnue-match}
concurrency=${3:-3}
rounds=${4:-400}
evalfile=${5:-}
# The tools sit next to the repository, in ../shared.
fastchess=${FASTCHESS:-../shared/tools/fastchess}
openings=${OPENINGS:-tools/strength/balanced-8ply.epd}

mkdir -p "$out"
engine=$(realpath "$engine")
openings=$(realpath "$openings")
[ -n "$evalfile" ] && evalfile=$(realpath "$evalfile")
# fastchess writes its resume file (config.json) where it runs: in OUT_DIR.
cd "$out"
network=()
[ -n "$evalfile" ] && network=("option.EvalFile=$evalfile")
"$fastchess" \
  -engine cmd="$engine" name=nnue "option.Use NNUE=true" "${network[@]}" \
  -engine cmd="$engine" name=classic "option.Use NNUE=false" \
  -each tc="${TC:-10+0.1}" option.Hash=16 option.OwnBook=false option.Threads=1 \
  -rounds "$rounds" -games 2 -repeat -concurrency "$concurrency" \
  -openings file="$openings" format=epd order=random \
  -sprt elo0=0 elo1=5 alpha=0.05 beta=0.05 \
  -pgnout file=games.pgn 2>&1 | tee fastchess.log
