#!/usr/bin/env bash
# Terminal bytes of gvedit's first draws (bench/first_draw.cpp) in the sample
# world, with colours, with NO_COLOR, and in a locale that is not UTF-8.
#   bench/first_draw.sh [BIN_DIR]    (BIN_DIR defaults to build/bin; the tool is in BIN_DIR/../bench)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/bin}" && pwd)
tool=$bin/../bench/first_draw_bytes
[[ -x $tool ]] || { echo "first_draw.sh: $tool is not built" >&2; exit 1; }
[[ -x $bin/gvworld && -x $bin/gvsort && -x $bin/gvedit ]] || { echo "first_draw.sh: programs not built in $bin" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/gvworld" "$work/world" >/dev/null
cd "$work/world"
"$bin/gvsort" </dev/null >/dev/null
printf '\e' | "$bin/gvedit" >/dev/null  # makes the type index

run() {
  echo "== $1"
  shift
  env -i PATH="$PATH" HOME="$work" "$@" "$tool" "$bin/gvedit"
}
run "xterm-256color, UTF-8" TERM=xterm-256color LANG=C.UTF-8
run "xterm-256color, UTF-8, NO_COLOR" TERM=xterm-256color LANG=C.UTF-8 NO_COLOR=1
run "xterm-256color, LANG=C" TERM=xterm-256color LANG=C
