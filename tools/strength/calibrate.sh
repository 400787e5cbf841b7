#!/bin/bash
# Plays Vorn at "UCI_Elo" X against the sparring engine (Debian's stockfish)
# at "UCI_Elo" X for each level X given, then prints, per level, the score
# of Vorn with its 95 % interval (tools/strength/score.py). A level fitted to
# the ladder scores 50 %.
#
#   tools/strength/calibrate.sh [-g GAMES] [-c CONCURRENCY] [-o DIR] ELO...
#
# -g games per level in this run (default 200, an even number: each opening
#    is played with both colours), -c games at once (default 2), -o the
#    folder of the PGN files (default build/strength). The games
#    are appended to DIR/level-X.pgn, so a run that is stopped or repeated
#    adds to what was played before, and the table counts every game kept
#    there; each run draws its openings with a new seed.
# ENGINE (default build/vorn), STOCKFISH (default /usr/games/stockfish),
# FASTCHESS (default shared/tools/fastchess) and OPENINGS (default
# shared/openings/balanced-8ply.epd) may be set.
# Conditions: 10+0.1 for both, Hash 16, Threads 1, no book for Vorn; a game
# is adjudicated once both engines agree for 4 moves on a score of 10 pawns
# or more, or after move 40 for 8 moves within 0.1 pawn of equality.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
ENGINE=${ENGINE:-$top/build/vorn}
STOCKFISH=${STOCKFISH:-/usr/games/stockfish}
# The shared folder sits beside the main checkout (one level up) or beside
# the folder of the worktrees (two levels up).
shared=$top/../shared
[ -d "$shared" ] || shared=$top/../../shared
FASTCHESS=${FASTCHESS:-$shared/tools/fastchess}
OPENINGS=${OPENINGS:-$shared/openings/balanced-8ply.epd}

games=200
concurrency=2
out=$top/build/strength
while getopts g:c:o: flag; do
    case $flag in
        g) games=$OPTARG ;;
        c) concurrency=$OPTARG ;;
        o) out=$OPTARG ;;
        *) sed -n '2,20p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "calibrate.sh: no level given" >&2; exit 2; }
for tool in "$ENGINE" "$STOCKFISH" "$FASTCHESS"; do
    [ -x "$tool" ] || { echo "calibrate.sh: $tool is not an executable" >&2; exit 2; }
done
[ -r "$OPENINGS" ] || { echo "calibrate.sh: cannot read $OPENINGS" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
ENGINE=$(realpath "$ENGINE")

for elo in "$@"; do
    case $elo in
        '' | *[!0-9]*) echo "calibrate.sh: $elo is not a rating" >&2; exit 2 ;;
    esac
    # fastchess keeps its state file (config.json) in the folder it runs in.
    (cd "$out" && "$FASTCHESS" \
        -engine cmd="$ENGINE" name="vorn-$elo" option.UCI_LimitStrength=true option.UCI_Elo="$elo" \
            option.OwnBook=false \
        -engine cmd="$STOCKFISH" name="stockfish-$elo" option.UCI_LimitStrength=true option.UCI_Elo="$elo" \
        -each tc=10+0.1 option.Hash=16 option.Threads=1 \
        -rounds $((games / 2)) -games 2 -repeat -concurrency "$concurrency" \
        -openings file="$OPENINGS" format=epd order=random -srand "$(date +%s)$elo" \
        -resign movecount=4 score=1000 twosided=true -draw movenumber=40 movecount=8 score=10 \
        -recover -pgnout file="$out/level-$elo.pgn" append=true > "$out/level-$elo.log" 2>&1)
done

/usr/bin/python3 "$here/score.py" "$out"/level-*.pgn
