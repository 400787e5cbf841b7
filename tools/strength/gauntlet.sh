#!/usr/bin/env bash
# The strength of one engine against fixed opponents: Debian's glaurung,
# gnuchess and ethereal-chess at full strength, and stockfish at fixed
# UCI_Elo levels, all with one thread, 16 MiB of hash and no book, at 10+0.1
# from the balanced openings of balanced-8ply.epd, each opening with both
# colours. Ends with one table: opponent, games, score, Elo with its 95 %
# interval, and an Elo estimate on the stockfish UCI_Elo ladder.
#
#   tools/strength/gauntlet.sh ENGINE [GAMES] [options]
#
# ENGINE   a binary path, or a git ref (built as sprt.sh builds one)
# GAMES    games against each opponent (default 200, rounded up to pairs)
# Options:
#   --out DIR           results folder (default build/strength/gauntlet); one
#                       PGN and one log per opponent, kept between runs
#   --concurrency N     games at once (default: cores - 1); every engine here
#                       thinks with one thread, so N games keep N cores busy
#   --tc TC             time control (default 10+0.1)
#   --levels "L ..."    stockfish UCI_Elo levels (default "2000 2400 2800")
#   --opponents "O ..." a subset of: glaurung gnuchess ethereal stockfish-LEVEL
#   --chunk N           games per pass (default 100): the games against every
#                       opponent are played in passes of N, so that a stopped
#                       run has about as many games against each
#   --options "K=V,..." UCI options of the engine under test, separated by
#                       commas (e.g. "Use NNUE=false" for the hand-written
#                       evaluation); Threads stays 1. Keep them the same for
#                       every pass of one results folder
#   --no-check          skip the short check game against every opponent
#   --table             play nothing: print the table of the passes that
#                       are finished in --out (of a run that goes on or that
#                       was stopped)
#
# The run is resumable: a finished pass (its ".done" file in the results
# folder) is not played again, so the same command continues a stopped run.
# A broken engine, a missing opponent or a game that the engine under test
# lost by a crash, a disconnection, a stall or an illegal move stops the run
# with a message and a non-zero status. An opponent that fails so is
# restarted and its game is void: counted in the table, not scored. Games
# lost on time are counted per side.
set -euo pipefail

main() {
  local here root
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  root=$(cd "$here/../.." && pwd)
  local engine="" games=200 out="$root/build/strength/gauntlet" tc=10+0.1
  local concurrency=$(($(nproc) - 1)) levels="2000 2400 2800" opponents="" chunk=100 check=1 table=0
  local options=""
  [ "$concurrency" -ge 1 ] || concurrency=1
  local positional=()
  while [ $# -gt 0 ]; do
    case $1 in
      --out) out=$2; shift 2 ;;
      --concurrency) concurrency=$2; shift 2 ;;
      --tc) tc=$2; shift 2 ;;
      --levels) levels=$2; shift 2 ;;
      --opponents) opponents=$2; shift 2 ;;
      --chunk) chunk=$2; shift 2 ;;
      --options) options=$2; shift 2 ;;
      --no-check) check=0; shift ;;
      --table) table=1; shift ;;
      -h | --help) sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//'; return 0 ;;
      -*) fail "unknown option $1" ;;
      *) positional+=("$1"); shift ;;
    esac
  done
  if [ "$table" = 1 ]; then
    print_table "$here" "$out" "$levels" "$opponents"
    return
  fi
  [ ${#positional[@]} -ge 1 ] || fail "usage: gauntlet.sh ENGINE [GAMES] [options] (--help)"
  engine=${positional[0]}
  [ ${#positional[@]} -lt 2 ] || games=${positional[1]}
  [[ $games =~ ^[1-9][0-9]*$ ]] || fail "GAMES must be a positive number, not '$games'"
  [[ $chunk =~ ^[1-9][0-9]*$ ]] || fail "--chunk must be a positive number"
  [[ $concurrency =~ ^[1-9][0-9]*$ ]] || fail "--concurrency must be a positive number"
  engine_fields=()
  local pair IFS_saved=$IFS
  IFS=,
  for pair in $options; do
    [[ $pair == ?*=* ]] || fail "an option is NAME=VALUE, not '$pair'"
    [[ ${pair%%=*} != Threads ]] || fail "--options: the engine under test plays with one thread"
    engine_fields+=("option.$pair")
  done
  IFS=$IFS_saved
  chunk=$(((chunk + 1) / 2 * 2))
  games=$(((games + 1) / 2 * 2))

  local fastchess=${FASTCHESS:-$root/../shared/tools/fastchess}
  [ -x "$fastchess" ] || fastchess=/work/shared/tools/fastchess
  [ -x "$fastchess" ] || fail "no fastchess: set FASTCHESS or put it at ../shared/tools/fastchess"
  local openings=$here/balanced-8ply.epd
  [ -f "$openings" ] || fail "no openings file $openings"
  if [ -f "$engine" ]; then
    engine=$(abs_path "$engine")
  else
    local built
    built=$("$here/sprt.sh" --build "$engine") || fail "no engine: '$engine' is neither a binary nor a ref that builds"
    engine=$built
  fi
  check_uci "$engine" "" || fail "the engine $engine does not answer uci with uciok"

  [ -n "$opponents" ] || {
    opponents="glaurung gnuchess ethereal"
    local level
    for level in $levels; do opponents+=" stockfish-$level"; done
  }
  local name
  for name in $opponents; do
    opponent_entry "$name" > /dev/null || fail "unknown opponent $name"
    local entry cmd args
    entry=$(opponent_entry "$name")
    cmd=${entry%%|*}
    args=$(echo "$entry" | cut -d'|' -f2)
    [ -x "$cmd" ] || fail "opponent $name: $cmd is not installed"
    check_uci "$cmd" "$args" || fail "opponent $name: $cmd $args does not answer uci with uciok"
  done

  mkdir -p "$out"
  out=$(abs_path "$out")
  cd "$out" # fastchess leaves its config.json in the working folder
  echo "gauntlet: $engine${options:+ ($options)}, $games games against each of: $opponents; tc $tc, concurrency $concurrency; results in $out"

  if [ "$check" = 1 ]; then
    for name in $opponents; do
      [ -f "$out/check-$name.done" ] && continue
      echo "gauntlet: check game against $name"
      play "$name" 2 1 1 2+0.05 "$out/check-$name" || fail "the check games against $name did not end normally (see $out/check-$name.log)"
      touch "$out/check-$name.done"
    done
  fi

  local start pass=0
  for ((start = 0; start < games; start += chunk)); do
    local n=$((games - start < chunk ? games - start : chunk))
    pass=$((pass + 1))
    for name in $opponents; do
      local stem="$out/$name-pass$pass"
      [ -f "$stem.done" ] && continue
      rm -f "$stem.pgn"
      echo "gauntlet: pass $pass, $n games against $name ($(date -u +%H:%M:%S))"
      play "$name" "$n" $((start / 2 + 1)) "$concurrency" "$tc" "$stem" ||
        fail "the games against $name (pass $pass) did not end normally (see $stem.log)"
      touch "$stem.done"
    done
  done

  print_table "$here" "$out" "$levels" "$opponents" | tee "$out/table.md"
}

# print_table HERE OUT LEVELS OPPONENTS: the table of the finished passes in
# OUT (OPPONENTS empty: the default ones for LEVELS).
print_table() {
  local here=$1 out=$2 levels=$3 opponents=$4 name level pgns=() done_file
  [ -d "$out" ] || fail "no results folder $out"
  if [ -z "$opponents" ]; then
    opponents="glaurung gnuchess ethereal"
    for level in $levels; do opponents+=" stockfish-$level"; done
  fi
  for name in $opponents; do
    : > "$out/$name.pgn"
    for done_file in "$out/$name"-pass*.done; do
      [ -f "$done_file" ] && cat "${done_file%.done}.pgn" >> "$out/$name.pgn"
    done
    [ -s "$out/$name.pgn" ] && pgns+=("$name=$out/$name.pgn")
  done
  [ ${#pgns[@]} -gt 0 ] || fail "no finished pass in $out"
  /usr/bin/python3 "$here/stats.py" gauntlet --engine vorn "${pgns[@]}"
}

fail() {
  echo "gauntlet: $*" >&2
  exit 1
}

abs_path() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }

# "command|args|options" of an opponent, options as fastchess engine fields.
opponent_entry() {
  case $1 in
    glaurung) echo "/usr/games/glaurung||option.Threads=1 option.OwnBook=false option.Ponder=false" ;;
    gnuchess) echo "$here/gnuchess-uci.sh||option.OwnBook=false" ;;
    ethereal) echo "/usr/games/ethereal-chess||option.Threads=1" ;;
    stockfish-[0-9]*)
      local level=${1#stockfish-}
      [[ $level =~ ^[0-9]+$ ]] || return 1
      echo "/usr/games/stockfish||option.Threads=1 option.UCI_LimitStrength=true option.UCI_Elo=$level"
      ;;
    *) return 1 ;;
  esac
}

# check_uci COMMAND ARGS: the program starts and answers "uci" with "uciok"
# (within 20 s); "quit" is sent once it has.
check_uci() {
  local line status=1
  # shellcheck disable=SC2086
  coproc UCI { exec "$1" $2 2> /dev/null; }
  local pid=${UCI_PID:-} from=${UCI[0]:-} to=${UCI[1]:-}
  if [ -n "$from" ] && [ -n "$to" ]; then
    # shellcheck disable=SC2261 # ">&FD" writes to the coprocess, stderr stays
    echo uci 2> /dev/null >&"$to" || true
    while IFS= read -r -t 20 line <&"$from"; do
      if [ "${line%$'\r'}" = uciok ]; then
        status=0
        break
      fi
    done
    # shellcheck disable=SC2261
    echo quit 2> /dev/null >&"$to" || true
    exec {to}>&-
  fi
  local _
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.2
  done
  kill "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  return $status
}

# play OPPONENT GAMES FIRST_OPENING CONCURRENCY TC STEM: the engine against
# one opponent; STEM.pgn and STEM.log. Fails when fastchess fails or when a
# game ended by a crash, a disconnection or an illegal move.
play() {
  local name=$1 n=$2 first=$3 conc=$4 tcontrol=$5 stem=$6
  local entry cmd args opts
  entry=$(opponent_entry "$name")
  cmd=$(echo "$entry" | cut -d'|' -f1)
  args=$(echo "$entry" | cut -d'|' -f2)
  opts=$(echo "$entry" | cut -d'|' -f3)
  local argfield=()
  [ -z "$args" ] || argfield=("args=$args")
  rm -f "$stem.pgn" "$out/config.json"
  # The opponents get a margin of 100 ms on the clock: their small overruns
  # are not what is measured. The engine under test gets none. An opponent
  # that crashes is restarted (-recover) and its game is void; a crash of
  # the engine under test ends the run (check-pgn --engine).
  # shellcheck disable=SC2086
  "$fastchess" -engine cmd="$engine" name=vorn option.Threads=1 option.OwnBook=false "${engine_fields[@]}" \
    -engine cmd="$cmd" "${argfield[@]}" name="$name" $opts timemargin=100 \
    -each tc="$tcontrol" option.Hash=16 \
    -rounds $((n / 2)) -games 2 -repeat -concurrency "$conc" \
    -openings file="$openings" format=epd order=sequential start="$first" \
    -resign movecount=3 score=600 -draw movenumber=40 movecount=8 score=10 \
    -recover -ratinginterval 0 -pgnout file="$stem.pgn" > "$stem.log" 2>&1 || return 1
  /usr/bin/python3 "$here/stats.py" check-pgn "$stem.pgn" --games "$n" --engine vorn >> "$stem.log" 2>&1 || {
    tail -n 5 "$stem.log" >&2
    return 1
  }
}

# One line, read whole before it runs: an edit of this file while a long run
# goes on cannot change what the run does when main returns.
{ main "$@"; exit; }
