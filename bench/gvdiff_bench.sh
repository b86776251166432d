#!/usr/bin/env bash
# gvdiff of a large sample world against a copy with 1,000 changed fields
# (the first PRICE of 1,000 items, loaded with gvload), against one gvdump of
# each world: the times (medians of alternated runs) and the ratio, which
# should stay at most 2.
#   bench/gvdiff_bench.sh [BIN_DIR] [RUNS]    (BIN_DIR defaults to build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-9}
. bench/bench_lib.sh
require_programs gvdiff_bench gvworld gvdump gvload gvdiff
make_large_world
cd ..
cp -a world copy
"$bin/gvdump" copy | awk 'n < 1000 && /^  PRICE = [0-9]+$/ { print "  PRICE = " ($3 == 1 ? 2 : 1); n++; next } { print }' \
  >"$work/changed.dump"
(cd copy && "$bin/gvload" "$work/changed.dump" >/dev/null)
changed=$("$bin/gvdiff" world copy | wc -l) || true
[[ $changed == 1000 ]] || { echo "gvdiff_bench: $changed lines of difference, not 1000" >&2; exit 1; }

diff_run() { "$bin/gvdiff" world copy || [[ $? == 1 ]]; }
dump_both() { "$bin/gvdump" world && "$bin/gvdump" copy; }
dump_both >/dev/null  # into the page cache
alternate wall_ns "$runs" diff_run dump_both
awk -v d="$med_a" -v b="$med_b" -v n="$runs" 'BEGIN {
  printf "gvdump of each world:   %8.2f ms (median of %d)\n", b / 1e6, n
  printf "gvdiff, 1,000 changes:  %8.2f ms (median of %d)\n", d / 1e6, n
  printf "ratio gvdiff / dumps:   %8.2f\n", d / b
}'
