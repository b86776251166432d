#!/usr/bin/env bash
# gvconv on a large sample world, against copying the same six game data
# files with cp: both times (best of several runs, files in the page cache)
# and the ratio. gvconv's start-up screens pause for 1000 ms in all (two
# waits of half a second that belong to the program); the ratio is given
# with and without them.
#   bench/gvconv_bench.sh [BIN_DIR] [RUNS]    (BIN_DIR defaults to build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-5}
. bench/bench_lib.sh
require_programs gvconv_bench gvworld gvsort gvconv
make_large_world
# gvconv starts only where the first two sorted name lists and the index are.
[[ -f ZKT07-1.SRT && -f ZKT07-2.SRT ]] || "$bin/gvsort" >/dev/null </dev/null
games=(QFHITEMS.dat QFHKNMSR.dat QFHSPELS.dat QFHRACE.dat QFHclass.dat QFHShopS.dat)
"$bin/gvconv" >/dev/null </dev/null  # builds ZKT07.IDX if missing; later runs rewrite the same bytes
mkdir -p "$work/copy"

copy() { cp "${games[@]}" "$work/copy/"; }
copy_sync() { cp "${games[@]}" "$work/copy/" && (cd "$work/copy" && sync "${games[@]}"); }

cat "${games[@]}" QFHUPDAT.DAT >/dev/null  # into the page cache for all
cp_ns=$(best_of copy)
cps_ns=$(best_of copy_sync)
conv_ns=$(best_of "$bin/gvconv")
saved=$("$bin/gvconv" </dev/null | sed -n 's/^Saved: //p')

bytes=0
for f in "${games[@]}"; do bytes=$((bytes + $(stat -c %s "$f"))); done
blocks=$(($(stat -c %s QFHUPDAT.DAT) / 2048))
awk -v b="$blocks" -v g="$bytes" -v s="$saved" -v c="$cp_ns" -v cs="$cps_ns" -v v="$conv_ns" -v n="$runs" 'BEGIN {
  pause = 1000e6
  printf "update file: %d blocks (%.1f MB); game data files: %.1f MB; records saved: %s\n", b, b * 2048 / 1e6, g / 1e6, s
  printf "cp of the six game files:        %9.2f ms (best of %d)\n", c / 1e6, n
  printf "cp and sync of the copies:       %9.2f ms (best of %d)\n", cs / 1e6, n
  printf "gvconv:                          %9.2f ms (best of %d)\n", v / 1e6, n
  printf "gvconv without its 1000 ms pause: %8.2f ms\n", (v - pause) / 1e6
  printf "ratio gvconv / cp:               %9.2f\n", v / c
  printf "ratio (gvconv - pause) / cp:     %9.2f\n", (v - pause) / c
  printf "ratio (gvconv - pause) / (cp+sync): %6.2f\n", (v - pause) / cs
}'
