#!/bin/sh
# Chess960 games under fastchess from the 960 start positions of chess960.epd
# (made by startpos.py). Usage, from the top of the source tree:
#   tools/chess960/play.sh self ENGINE [ROUNDS]       the engine against itself
#   tools/chess960/play.sh glaurung ENGINE [ROUNDS]   against /usr/games/glaurung
# Each round plays one start position with both colours. Output goes to
# chess960-<mode>.pgn and chess960-<mode>.log in the current directory.
# CONTROL sets the time control (default tc=2+0.05; st=0.25 gives each
# engine 0.25 s per move).
set -e
mode=$1
engine=$2
rounds=${3:-100}
here=$(dirname "$0")
fastchess=${FASTCHESS:-../shared/tools/fastchess}
case $mode in
self) other="-engine cmd=$engine name=vorn2 option.UCI_Chess960=true" ;;
# glaurung starts 7 search threads by default: one, as Vorn has, keeps
# the games single-threaded and within the machine's share of cores.
glaurung) other="-engine cmd=/usr/games/glaurung name=glaurung option.UCI_Chess960=true option.Threads=1" ;;
*) echo "usage: $0 self|glaurung ENGINE [ROUNDS]" >&2; exit 1 ;;
esac
exec "$fastchess" -variant fischerandom \
    -engine cmd="$engine" name=vorn option.UCI_Chess960=true $other \
    -each ${CONTROL:-tc=2+0.05} option.Hash=16 \
    -rounds "$rounds" -games 2 -repeat -concurrency ${CONCURRENCY:-4} \
    -openings file="$here/chess960.epd" format=epd order=random \
    -pgnout file="chess960-$mode.pgn" -log file="chess960-$mode.log" level=warn \
    > "chess960-$mode.out" 2>&1
