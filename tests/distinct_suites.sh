#!/usr/bin/env bash
# Fails when two test programs use the same GoogleTest suite name, so that a
# suite name in a report or a --gtest_filter always points at one program.
# Arguments: the test programs.
set -euo pipefail
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
for program in "$@"; do
  # Suite lines start in the first column ("Suite." or "Prefix/Suite/0.");
  # the instantiation prefix and the parameter index are not part of the name.
  "$program" --gtest_list_tests | awk '/^[^ ]/ && $1 ~ /\.$/ { print $1 }' |
    sed 's/\.$//; s#^[^/]*/##; s#/[0-9]*$##' | sort -u | sed "s#^#$(basename "$program") #" >> "$listing"
done
shared=$(awk '{print $2}' "$listing" | sort | uniq -d)
if [ -n "$shared" ]; then
  for suite in $shared; do
    echo "suite $suite is used by: $(awk -v s="$suite" '$2 == s {print $1}' "$listing" | tr '\n' ' ')"
  done
  exit 1
fi
echo "$(wc -l < "$listing") suites in $# programs, each in one program"
