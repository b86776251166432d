#!/usr/bin/env bash
# gvedit(1)'s KEY SUMMARY is the Help screen's table: every line that
# man_keys --print gives shows, in its order, in the page as man renders it.
#   usage: keys_test.sh MAN_KEYS MAN_PAGE
set -euo pipefail
man_keys=${1:?usage: keys_test.sh MAN_KEYS MAN_PAGE}
page=${2:?man page}
text=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -P cat -l "$page" 2>/dev/null | col -bx)
summary=$(awk '/^KEY SUMMARY$/{on=1; next} on && /^[A-Z][A-Z ]+$/{exit} on' <<<"$text")
fail=0
at=0
while IFS= read -r line; do
  [ -n "$line" ] || continue
  n=$(grep -nxF -- "           $line" <<<"$summary" | head -1 | cut -d: -f1 || true)
  if [ -z "$n" ]; then
    echo "not in gvedit(1)'s KEY SUMMARY: '$line'" >&2
    fail=1
  elif [ "$n" -le "$at" ]; then
    echo "out of order in gvedit(1)'s KEY SUMMARY: '$line'" >&2
    fail=1
  else
    at=$n
  fi
done < <("$man_keys" --print)
[ "$fail" -eq 0 ] && echo "gvedit(1)'s key summary is the Help screen's table"
exit $fail
