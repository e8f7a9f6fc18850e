#!/usr/bin/env bash
# Runs one compile or link of the Release build (./dev configures it as the build's compiler and
# linker launcher) and keeps what the command printed on standard error in <output>.diag beside
# its output, where -o names one. A later build that compiles nothing still knows every warning
# its objects and its program were built with: ./dev test lists them from these files.
# The output and the exit status are the command's own; standard error still reaches the caller.
out=
prev=
for arg in "$@"; do
  [ "$prev" = -o ] && out=$arg
  prev=$arg
done
[ -n "$out" ] || exec "$@"
diag=$out.diag
status=0
"$@" 2>"$diag.tmp" || status=$?
cat "$diag.tmp" >&2
mv -f "$diag.tmp" "$diag"
exit "$status"
