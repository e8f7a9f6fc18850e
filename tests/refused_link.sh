#!/bin/sh
# The link launcher of a program that must not link (tests/link_checks.cmake):
#   refused_link.sh SYMBOL RECORD <link command>...
# Runs the link command. When it fails for a second definition of SYMBOL, the refusal is what
# was asked for: the script keeps the linker's words in RECORD, leaves a placeholder where the
# program would be (so the build holds the check as done until an input changes) and succeeds.
# A link that succeeds, or fails for another reason, fails the build.
set -u
symbol=$1
record=$2
shift 2
output=
prev=
for arg in "$@"; do
  [ "$prev" = "-o" ] && output=$arg
  prev=$arg
done
if [ -z "$output" ]; then
  echo "refused_link.sh: the link command names no output (-o)" >&2
  exit 2
fi
rm -f "$record" "$output"
words=$("$@" 2>&1) && {
  rm -f "$output"
  echo "$output linked, and it must not: the linker took a second definition of $symbol" >&2
  exit 1
}
if ! printf '%s\n' "$words" | grep -Eq "(multiple definition of|duplicate symbol).*$symbol"; then
  printf '%s\n' "$words" >&2
  echo "$output did not link, but not for a second definition of $symbol" >&2
  exit 1
fi
printf '%s\n' "$words" >"$record"
: >"$output"
