#!/usr/bin/env bash
# Debian's gnuchess as a UCI engine for fastchess. In UCI mode gnuchess 6 may
# stay running after "quit" (and after the end of its input), which leaves a
# match waiting for it at the end; this relay passes the lines through and
# ends the program shortly after "quit", or when the relay itself is ended.
# Its output goes straight to ours.
set -u
[ -x /usr/games/gnuchess ] || {
  echo "gnuchess-uci: /usr/games/gnuchess is not installed" >&2
  exit 1
}
dir=$(mktemp -d)
mkfifo "$dir/in"
/usr/games/gnuchess --uci < "$dir/in" &
pid=$!
trap 'kill "$pid" 2> /dev/null' EXIT
trap 'exit 1' TERM INT HUP
exec 3> "$dir/in"
rm -rf "$dir"
while IFS= read -r line; do
  printf '%s\n' "$line" >&3
  [ "${line%$'\r'}" = quit ] && break
done
exec 3>&-
exec 2> /dev/null # gnuchess may die by a signal on "quit"; that is no news
for _ in 1 2 3 4 5; do
  kill -0 "$pid" || exit 0
  sleep 0.1
done
exit 0
