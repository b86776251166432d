#!/usr/bin/env bash
# gvcheck on a large sample world (lists sorted, type index built), against
# cat of the files it reads and against gvsort on the same world: the times
# (best of several runs, files in the page cache) and the ratios.
#   bench/gvcheck_bench.sh [BIN_DIR] [RUNS]    (BIN_DIR defaults to build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-5}
. bench/bench_lib.sh
require_programs gvcheck_bench gvworld gvsort gvedit gvcheck
make_large_world
"$bin/gvsort" >/dev/null
printf '\e' | "$bin/gvedit" >/dev/null  # builds ZKT07.IDX
"$bin/gvcheck" >/dev/null || { echo "gvcheck_bench: the large world does not check clean" >&2; exit 1; }

files=(QFH*.DAT QFH*.dat ZKT07*)
cat "${files[@]}" >/dev/null  # into the page cache
cat_ns=$(best_of cat "${files[@]}")
sort_ns=$(best_of "$bin/gvsort")
check_ns=$(best_of "$bin/gvcheck")

bytes=$(cat "${files[@]}" | wc -c)
awk -v b="$bytes" -v c="$cat_ns" -v s="$sort_ns" -v k="$check_ns" -v n="$runs" 'BEGIN {
  printf "world files: %.1f MB\n", b / 1e6
  printf "cat of the world files: %8.2f ms (best of %d)\n", c / 1e6, n
  printf "gvsort:                 %8.2f ms (best of %d)\n", s / 1e6, n
  printf "gvcheck:                %8.2f ms (best of %d)\n", k / 1e6, n
  printf "ratio gvcheck / cat:    %8.2f\n", k / c
  printf "ratio gvcheck / gvsort: %8.2f (goal: 3 or less)\n", k / s
}'
