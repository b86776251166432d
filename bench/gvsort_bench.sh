#!/usr/bin/env bash
# gvsort on a large sample world, against reading the same update file with
# cat: both times (best of several runs, file in the page cache) and the ratio;
# then gvsort's writes on their own (its lists and indexes written again as it
# writes them, bench/list_writes.cpp), the part of its time that the disk and
# the file system set.
#   bench/gvsort_bench.sh [BIN_DIR] [RUNS]    (BIN_DIR defaults to build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-5}
. bench/bench_lib.sh
require_programs gvsort_bench gvworld gvsort
make_large_world

cat QFHUPDAT.DAT >/dev/null  # into the page cache for both
cat_ns=$(best_of cat QFHUPDAT.DAT)
sort_ns=$(best_of "$bin/gvsort")

blocks=$(($(stat -c %s QFHUPDAT.DAT) / 2048))
records=0
for f in ZKT07-*.SRT; do records=$((records + $(stat -c %s "$f") / 45)); done
awk -v b="$blocks" -v r="$records" -v c="$cat_ns" -v s="$sort_ns" -v n="$runs" 'BEGIN {
  printf "update file: %d blocks (%.1f MB); lists written: %d records\n", b, b * 2048 / 1e6, r
  printf "cat QFHUPDAT.DAT > /dev/null: %8.2f ms (best of %d)\n", c / 1e6, n
  printf "gvsort:                       %8.2f ms (best of %d)\n", s / 1e6, n
  printf "ratio gvsort / cat:           %8.2f\n", s / c
}'
tool=$bin/../bench/list_writes
if [[ -x $tool ]]; then
  echo -n "gvsort's writes alone: "
  "$tool" "$runs"
fi
