#!/usr/bin/env bash
# gvload's peak memory (resident set) on the large sample world, against the
# size of its update file (the goal: under twice that): for the world's own
# dump from a file, for the same through a pipe, for a dump with a change in
# every record (--dry-run, which holds each change to print it, and written:
# a block held for each record that changes), and for a
# text of 1 GiB through a pipe (the dump again and again: every record after
# the first copy an error). cat of the same text through the same pipe is the
# floor: what reading it costs at least. Peak memory is build/bench/measure's
# (the kernel's own accounting, from wait4).
#   bench/gvload_memory.sh [BIN_DIR] [GIB]    (BIN_DIR defaults to build/bin; GIB of text, default 1)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/bin}" && pwd)
gib=${2:-1}
measure="$bin/../bench/measure"
[[ -x $measure ]] || { echo "gvload_memory: $measure is not built" >&2; exit 1; }
. bench/bench_lib.sh
require_programs gvload_memory gvworld gvsort gvdump gvload
make_large_world
"$bin/gvsort" >/dev/null </dev/null

"$bin/gvdump" >"$work/same.dump"
# A change in every record, as bench/gvload_bench.sh makes it.
awk '
  /^[a-z]/ { fresh = 1; print; next }
  fresh && /^  [^"]* = [0-9]+$/ && !/^  NUMBER = / {
    at = index($0, " = "); v = substr($0, at + 3)
    print substr($0, 1, at + 2) (v == 1 ? 2 : 1); fresh = 0; next
  }
  { print }' "$work/same.dump" >"$work/changed.dump"

bytes=$((gib * 1024 * 1024 * 1024))
big_text() { while cat "$work/same.dump"; do :; done 2>/dev/null | head -c "$bytes"; }

# peak NAME EXPECTED_CODE COMMAND...: the peak RSS of the command, in KiB;
# its standard input is this script's.
peak() {
  local name=$1 want=$2 line got=0
  shift 2
  line=$("$measure" -i /dev/stdin "$@") || got=$?
  [[ $got == "$want" ]] || { echo "gvload_memory: $name ended with $got, not $want" >&2; exit 1; }
  sed -n 's/.*peak_kib=\([0-9]*\).*/\1/p' <<<"$line"
}

same_file=$(peak "own dump" 0 "$bin/gvload" "$work/same.dump" </dev/null)
same_pipe=$(set +o pipefail; cat "$work/same.dump" | peak "own dump, piped" 0 "$bin/gvload")
changed=$(peak "every record changed" 0 "$bin/gvload" --dry-run "$work/changed.dump" </dev/null)
big=$(set +o pipefail; big_text | peak "1 GiB text" 1 "$bin/gvload")
big_cat=$(set +o pipefail; big_text | peak "cat of the 1 GiB text" 0 cat)
written=$(peak "every record written" 0 "$bin/gvload" "$work/changed.dump" </dev/null)  # last: it changes the world

update=$(stat -c %s QFHUPDAT.DAT)
dump=$(stat -c %s "$work/same.dump")
awk -v u="$update" -v d="$dump" -v a="$same_file" -v b="$same_pipe" -v c="$changed" -v g="$big" -v k="$big_cat" \
    -v w="$written" -v gib="$gib" 'BEGIN {
  printf "update file: %.1f MiB; its dump: %.1f MiB\n", u / 1048576, d / 1048576
  printf "gvload, own dump:                   %8.1f MiB peak  ratio to the update file %.2f\n", a / 1024, a * 1024 / u
  printf "gvload, own dump through a pipe:    %8.1f MiB peak  ratio to the update file %.2f\n", b / 1024, b * 1024 / u
  printf "gvload --dry-run, every record:     %8.1f MiB peak  ratio to the update file %.2f\n", c / 1024, c * 1024 / u
  printf "gvload, every record written:       %8.1f MiB peak  ratio to the update file %.2f\n", w / 1024, w * 1024 / u
  printf "gvload, %d GiB text through a pipe:  %8.1f MiB peak  ratio to the update file %.2f\n", gib, g / 1024, g * 1024 / u
  printf "cat, the same text (the floor):     %8.1f MiB peak\n", k / 1024
}'
