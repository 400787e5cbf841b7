#!/usr/bin/env bash
# A sequential probability ratio test of NEW against BASE in games, with
# fastchess: every opening of balanced-8ply.epd played with both colours,
# 10+0.1, Hash 16, no book, one thread, until the LLR crosses a bound or the
# game cap is reached. Ends with one summary line: games, W/L/D, pentanomial
# counts, Elo with its 95 % interval, LLR with its bounds, and the verdict
# (accepted, rejected or stopped).
#
#   tools/strength/sprt.sh BASE NEW [options]
#   tools/strength/sprt.sh --build REF      (builds REF, prints its binary)
#
# BASE, NEW  a git ref (built from a clean export of that commit; binaries are
#            kept in build/strength/bin/ by commit) or the path of a binary;
#            both may be one binary with two option sets (--base-options,
#            --new-options)
# Options:
#   --tc TC                 time control (default 10+0.1; e.g. 60+0.6)
#   --elo0 E --elo1 E       normalised-Elo bounds (default 0 5: a gain)
#   --non-regression        bounds -5 0: a change that must not lose
#                           (a simplification, a speed-up)
#   --alpha A --beta B      error rates (default 0.05 0.05)
#   --games N               game cap (default 20000); reaching it is "stopped"
#   --openings FILE         EPD or PGN openings (default balanced-8ply.epd)
#   --chess960              Fischer random games (UCI_Chess960; openings
#                           default tools/chess960/chess960.epd)
#   --concurrency N         games at once (default: (cores - 1) / the larger
#                           Threads of the two option sets)
#   --base-options "K=V,..." --new-options "K=V,..."
#                           UCI options of one side, separated by commas,
#                           e.g. "Threads=2" or "Threads=2,Move Overhead=10"
#   --hash MB               Hash of both sides (default 16)
#   --out DIR               results folder (default build/strength/sprt-...);
#                           games.pgn, fastchess.log and summary.txt
#   --seed N                seed of the opening order (default 1)
#   --resume                continue the stopped run in --out (fastchess keeps
#                           its state in config.json there, every 20 games
#                           and when it is interrupted); the other settings
#                           are the stopped run's
#
# Only build/ and a temporary folder are written (unless --out says
# otherwise). A broken build, a missing engine or a game that ended by a
# crash, a disconnection, a stall or an illegal move ends the run with a
# message and a non-zero status, and no result is reported.
set -euo pipefail

main() {
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  root=$(cd "$here/../.." && pwd)
  local tc=10+0.1 elo0=0 elo1=5 alpha=0.05 beta=0.05 cap=20000 openings="" chess960=0
  local concurrency="" base_options="" new_options="" hash=16 out="" seed=1 resume=0
  local positional=()
  while [ $# -gt 0 ]; do
    case $1 in
      --build)
        [ $# -ge 2 ] || fail "--build needs a git ref"
        build_ref "$2"
        return 0
        ;;
      --tc) tc=$2; shift 2 ;;
      --elo0) elo0=$2; shift 2 ;;
      --elo1) elo1=$2; shift 2 ;;
      --non-regression) elo0=-5; elo1=0; shift ;;
      --alpha) alpha=$2; shift 2 ;;
      --beta) beta=$2; shift 2 ;;
      --games) cap=$2; shift 2 ;;
      --openings) openings=$2; shift 2 ;;
      --chess960) chess960=1; shift ;;
      --concurrency) concurrency=$2; shift 2 ;;
      --base-options) base_options=$2; shift 2 ;;
      --new-options) new_options=$2; shift 2 ;;
      --hash) hash=$2; shift 2 ;;
      --out) out=$2; shift 2 ;;
      --seed) seed=$2; shift 2 ;;
      --resume) resume=1; shift ;;
      -h | --help) sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//'; return 0 ;;
      -*) fail "unknown option $1" ;;
      *) positional+=("$1"); shift ;;
    esac
  done
  [ ${#positional[@]} -eq 2 ] || fail "usage: sprt.sh BASE NEW [options] (--help)"
  [[ $cap =~ ^[1-9][0-9]*$ ]] || fail "--games must be a positive number"
  [[ $hash =~ ^[1-9][0-9]*$ ]] || fail "--hash must be a positive number"
  local number='^-?[0-9]+(\.[0-9]+)?$'
  [[ $elo0 =~ $number && $elo1 =~ $number ]] || fail "--elo0 and --elo1 must be numbers"
  awk "BEGIN { exit !($elo0 < $elo1) }" || fail "--elo0 must be below --elo1"
  awk "BEGIN { exit !($alpha > 0 && $alpha < 0.5 && $beta > 0 && $beta < 0.5) }" ||
    fail "--alpha and --beta lie between 0 and 0.5"

  fastchess=${FASTCHESS:-$root/../shared/tools/fastchess}
  [ -x "$fastchess" ] || fastchess=/work/shared/tools/fastchess
  [ -x "$fastchess" ] || fail "no fastchess: set FASTCHESS or put it at ../shared/tools/fastchess"
  if [ -z "$openings" ]; then
    openings=$here/balanced-8ply.epd
    [ "$chess960" = 0 ] || openings=$root/tools/chess960/chess960.epd
  fi
  [ -f "$openings" ] || fail "no openings file $openings"
  openings=$(abs_path "$openings")
  local format=epd
  case $openings in *.pgn) format=pgn ;; esac

  local base new
  base=$(engine_binary "${positional[0]}") || exit 1
  new=$(engine_binary "${positional[1]}") || exit 1
  local base_fields=() new_fields=() base_threads new_threads pair
  local IFS_saved=$IFS
  IFS=,
  for pair in $base_options $new_options; do
    [[ $pair == ?*=* ]] || fail "an option is NAME=VALUE, not '$pair'"
  done
  for pair in $base_options; do base_fields+=("option.$pair"); done
  for pair in $new_options; do new_fields+=("option.$pair"); done
  IFS=$IFS_saved
  base_threads=$(threads_of "$base_options")
  new_threads=$(threads_of "$new_options")
  if [ -z "$concurrency" ]; then
    local widest=$((base_threads > new_threads ? base_threads : new_threads))
    concurrency=$((($(nproc) - 1) / widest))
    [ "$concurrency" -ge 1 ] || concurrency=1
  fi
  [[ $concurrency =~ ^[1-9][0-9]*$ ]] || fail "--concurrency must be a positive number"
  [ "$base" != "$new" ] || [ "$base_options" != "$new_options" ] ||
    echo "sprt: BASE and NEW are the same engine with the same options (a test of the test)"

  local base_bench new_bench
  base_bench=$(bench_of "$base") || fail "$base: \"vorn bench\" failed"
  new_bench=$(bench_of "$new") || fail "$new: \"vorn bench\" failed"

  if [ -z "$out" ]; then
    out=$root/build/strength/sprt-$(label "${positional[0]}" "$base_options")-vs-$(label "${positional[1]}" "$new_options")
  fi
  mkdir -p "$out"
  out=$(abs_path "$out")
  if [ "$resume" = 1 ]; then
    [ -f "$out/config.json" ] || fail "nothing to resume in $out (no config.json)"
    echo "sprt: resuming the run in $out"
    cd "$out"
    run_fastchess -config file=config.json
    report "$(sed -n 's/^SPRT elo0=\([^ ]*\) elo1=\([^ ]*\) alpha=\([^ ]*\) beta=\([^ ,]*\).*/\1 \2 \3 \4/p' settings.txt)"
    return 0
  fi
  rm -f "$out/games.pgn" "$out/summary.txt" "$out/config.json" "$out/fastchess.log"
  {
    echo "base: $base $base_options (bench $base_bench)"
    echo "new:  $new $new_options (bench $new_bench)"
    echo "tc $tc, Hash $hash, openings $openings, chess960 $chess960, concurrency $concurrency"
    echo "SPRT elo0=$elo0 elo1=$elo1 alpha=$alpha beta=$beta, at most $cap games"
  } | tee "$out/settings.txt"

  local variant=() chess960_option=()
  if [ "$chess960" = 1 ]; then
    variant=(-variant fischerandom)
    chess960_option=(option.UCI_Chess960=true)
  fi
  cd "$out" # fastchess leaves its config.json in the working folder
  run_fastchess -engine cmd="$new" name=new "${new_fields[@]}" \
    -engine cmd="$base" name=base "${base_fields[@]}" \
    -each tc="$tc" option.Hash="$hash" option.OwnBook=false "${chess960_option[@]}" \
    "${variant[@]}" -rounds $(((cap + 1) / 2)) -games 2 -repeat -concurrency "$concurrency" \
    -openings file="$openings" format="$format" order=random -srand "$seed" \
    -sprt elo0="$elo0" elo1="$elo1" alpha="$alpha" beta="$beta" model=normalized \
    -resign movecount=3 score=600 -draw movenumber=40 movecount=8 score=10 \
    -pgnout file="$out/games.pgn"
  report "$elo0 $elo1 $alpha $beta"
}

# run_fastchess ARGS: fastchess in the results folder, its output appended to
# fastchess.log; fails with the end of that log when fastchess fails (an
# engine that crashed, stalled or did not start).
run_fastchess() {
  local status=0
  "$fastchess" "$@" >> "$out/fastchess.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 5 "$out/fastchess.log" >&2
    fail "fastchess failed (status $status); no result (see $out/fastchess.log)"
  fi
}

# report "ELO0 ELO1 ALPHA BETA": checks the games and prints the summary.
report() {
  local elo0 elo1 alpha beta
  read -r elo0 elo1 alpha beta <<< "$1"
  [ -n "$beta" ] || fail "no SPRT settings in $out/settings.txt"
  local base_bench new_bench
  base_bench=$(sed -n 's/^base: .*(bench \([0-9]*\))$/\1/p' "$out/settings.txt")
  new_bench=$(sed -n 's/^new:  .*(bench \([0-9]*\))$/\1/p' "$out/settings.txt")
  local tc
  tc=$(sed -n 's/^tc \([^,]*\),.*/\1/p' "$out/settings.txt")
  /usr/bin/python3 "$here/stats.py" check-pgn "$out/games.pgn" ||
    fail "a game did not end normally; no result (see $out/games.pgn and $out/fastchess.log)"
  local line
  line=$(/usr/bin/python3 "$here/stats.py" sprt "$out/games.pgn" --new new \
    --elo0 "$elo0" --elo1 "$elo1" --alpha "$alpha" --beta "$beta" \
    --context "tc $tc, bench $base_bench -> $new_bench" --log "$out/fastchess.log") || fail "no summary"
  # fastchess's own figures, for comparison with the line above.
  grep -E '^(Elo:|LLR:|Ptnml|Games:|SPRT)' "$out/fastchess.log" | tail -n 5 | sed 's/^/fastchess: /'
  echo "$line" | tee "$out/summary.txt"
}

fail() {
  echo "sprt: $*" >&2
  exit 1
}

abs_path() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }

# engine_binary ARG: the path of ARG when it is an executable file, else the
# binary built from ARG as a git ref.
engine_binary() {
  if [ -f "$1" ]; then
    [ -x "$1" ] || fail "$1 is not executable"
    abs_path "$1"
  else
    build_ref "$1"
  fi
}

# build_ref REF: builds the engine of commit REF from a clean export into a
# temporary folder and keeps the binary as build/strength/bin/vorn-<commit>;
# prints that path.
build_ref() {
  local commit
  commit=$(git -C "$root" rev-parse --verify --quiet "$1^{commit}") ||
    fail "'$1' is neither a binary nor a git ref of $root"
  local bin=$root/build/strength/bin/vorn-$commit
  if [ ! -x "$bin" ]; then
    build_tmp=$(mktemp -d)
    trap 'rm -rf "$build_tmp"' EXIT
    local tmp=$build_tmp
    echo "sprt: building $1 ($commit)" >&2
    git -C "$root" archive "$commit" | tar -x -C "$tmp" || fail "cannot export $commit"
    if ! { cmake -S "$tmp" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Release &&
      cmake --build "$tmp/build" --target vorn -j "${JOBS:-3}"; } > "$tmp/build.log" 2>&1; then
      tail -n 20 "$tmp/build.log" >&2
      fail "the build of $1 ($commit) failed"
    fi
    mkdir -p "$root/build/strength/bin"
    cp "$tmp/build/vorn" "$bin.part" && mv "$bin.part" "$bin"
    rm -rf "$tmp"
    trap - EXIT
  fi
  echo "$bin"
}

threads_of() {
  local pair threads=1 IFS=,
  for pair in $1; do
    case $pair in Threads=*) threads=${pair#Threads=} ;; esac
  done
  [[ $threads =~ ^[1-9][0-9]*$ ]] || threads=1
  echo "$threads"
}

# bench_of BINARY: the node count of "BINARY bench" (the build's signature).
bench_of() {
  local last
  last=$("$1" bench 2>&1 | tail -n 1) || return 1
  [[ $last =~ ^([0-9]+)\ nodes ]] || return 1
  echo "${BASH_REMATCH[1]}"
}

label() {
  local name
  name=$(basename "$1")
  [ -z "$2" ] || name+="-$2"
  echo "${name//[^A-Za-z0-9._=-]/_}"
}

# One line, read whole before it runs: an edit of this file while a long run
# goes on cannot change what the run does when main returns.
{ main "$@"; exit; }
