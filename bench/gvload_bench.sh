#!/usr/bin/env bash
# gvload of a whole-world dump of a large sample world, once with no change
# and once with a change in every record, against gvdump's own time: the
# times (best of several runs) and the ratios.
#   bench/gvload_bench.sh [BIN_DIR] [RUNS]    (BIN_DIR defaults to build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-5}
. bench/bench_lib.sh
require_programs gvload_bench gvworld gvdump gvload
make_large_world

"$bin/gvdump" >"$work/same.dump"
# A change in every record: its first plain number field after NUMBER
# becomes 1, or 2 where it was 1 (a value that fits every width).
awk '
  /^[a-z]/ { fresh = 1; print; next }
  fresh && /^  [^"]* = [0-9]+$/ && !/^  NUMBER = / {
    at = index($0, " = "); v = substr($0, at + 3)
    print substr($0, 1, at + 2) (v == 1 ? 2 : 1); fresh = 0; next
  }
  { print }' "$work/same.dump" >"$work/changed.dump"

dump_ns=$(best_of "$bin/gvdump")
load_same_ns=$(best_of "$bin/gvload" "$work/same.dump")
changed_ns=$(best_of "$bin/gvload" --dry-run "$work/changed.dump")
# One real load of the changes (it writes every record's block once).
start=$(now)
"$bin/gvload" "$work/changed.dump" >"$work/load.out"
end=$(now)
write_ns=$((end - start))

awk -v d="$dump_ns" -v s="$load_same_ns" -v c="$changed_ns" -v w="$write_ns" -v n="$runs" \
    -v out="$(head -3 "$work/load.out" | tr '\n' ' ')" 'BEGIN {
  printf "gvdump:                          %9.2f ms (best of %d)\n", d / 1e6, n
  printf "gvload, no change:               %9.2f ms (best of %d)  ratio to gvdump %.2f\n", s / 1e6, n, s / d
  printf "gvload --dry-run, every record:  %9.2f ms (best of %d)  ratio to gvdump %.2f\n", c / 1e6, n, c / d
  printf "gvload, every record written:    %9.2f ms (one run)    ratio to gvdump %.2f\n", w / 1e6, w / d
  printf "(%s)\n", out
}'
