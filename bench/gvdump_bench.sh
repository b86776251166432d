#!/usr/bin/env bash
# gvdump on a large sample world, against reading the same update and player
# files with cat: both times (best of several runs, files in the page cache)
# and the ratio.
#   bench/gvdump_bench.sh [BIN_DIR] [RUNS]    (BIN_DIR defaults to build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-5}
. bench/bench_lib.sh
require_programs gvdump_bench gvworld gvdump
make_large_world

cat QFHUPDAT.DAT QFHUSERS.DAT >/dev/null  # into the page cache for both
cat_ns=$(best_of cat QFHUPDAT.DAT QFHUSERS.DAT)
dump_ns=$(best_of "$bin/gvdump")
bytes=$("$bin/gvdump" | wc -c)

blocks=$(($(stat -c %s QFHUPDAT.DAT) / 2048))
awk -v b="$blocks" -v o="$bytes" -v c="$cat_ns" -v d="$dump_ns" -v n="$runs" 'BEGIN {
  printf "update file: %d blocks (%.1f MB); dump: %.1f MB\n", b, b * 2048 / 1e6, o / 1e6
  printf "cat QFHUPDAT.DAT QFHUSERS.DAT: %8.2f ms (best of %d)\n", c / 1e6, n
  printf "gvdump:                        %8.2f ms (best of %d)\n", d / 1e6, n
  printf "ratio gvdump / cat:            %8.2f\n", d / c
}'
