#!/usr/bin/env bash
# gvedit driven headless through a large sample world by one long key script:
# every editor of the menu in turn, Right through every record of its type,
# the look-up by name (the name picker, PgDn, Esc) every 25 records, then
# back to the menu. Reports the time per key, with the start-up and closing
# screens (a run that only presses Esc) taken off.
#   bench/gvedit_keys_bench.sh [BIN_DIR] [RUNS]    (BIN_DIR defaults to build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-3}
. bench/bench_lib.sh
require_programs gvedit_keys_bench gvworld gvsort gvedit
make_large_world
"$bin/gvsort" </dev/null >/dev/null
printf '\e' | "$bin/gvedit" >/dev/null  # makes the type index

keys=$work/keys
mixed_keys "$keys"

# gvedit with its keys from the file $1; its final screen is kept for a look.
edit_with() {
  "$bin/gvedit" <"$1" >"$work/screen" 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
}

printf '\e' >"$work/esc"
base_ns=$(best_of edit_with "$work/esc")
run_ns=$(best_of edit_with "$keys")
blocks=$(($(stat -c %s QFHUPDAT.DAT) / 2048))
awk -v k="$keycount" -v b="$base_ns" -v r="$run_ns" -v n="$runs" -v blocks="$blocks" 'BEGIN {
  printf "large world: %d blocks in QFHUPDAT.DAT\n", blocks
  printf "key script: %d keys (Right through every record, a picker every 25)\n", k
  printf "gvedit, start and close only: %9.2f ms (best of %d)\n", b / 1e6, n
  printf "gvedit with the key script:   %9.2f ms (best of %d)\n", r / 1e6, n
  printf "per key:                      %9.2f us\n", (r - b) / k / 1e3
}'
