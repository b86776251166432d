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

records() { echo $(($(stat -c %s "ZKT07-$1.SRT") / 45)); }
# Rooms have no name list of their own: their run of blocks in the type index.
rooms_run() {
  local entries room next=0 e
  read -r -a entries < <(od -An -v -tu2 ZKT07.IDX | tr -s ' \n' ' ')
  room=${entries[2]}
  for e in "${entries[@]}"; do
    if ((e > room)) && ((next == 0 || e < next)); then next=$e; fi
  done
  ((next == 0)) && next=$(($(stat -c %s QFHUPDAT.DAT) / 2048))
  echo $((next - room))
}

# Menu order: actions, classes, items, messages, mobiles, races, rooms,
# shops, spells, texts, users (name lists 10 2 5 8 7 1 3 4 6 9 11).
keys=$work/keys
keycount=0
{
  first=1
  for list in 10 2 5 8 7 1 3 4 6 9 11; do
    if ((first)); then first=0; else printf '\e[B'; keycount=$((keycount + 1)); fi
    n=$([[ $list == 3 ]] && rooms_run || records "$list")
    printf '\e[C'  # open the editor
    keycount=$((keycount + 1))
    for ((done = 0; done < n; done += 25)); do
      step=$((n - done < 25 ? n - done : 25))
      printf '\e[C%.0s' $(seq "$step")
      printf '\eOR\e[6~\e'  # F3, PgDn, Esc
      keycount=$((keycount + step + 3))
    done
    printf 'Q'
    keycount=$((keycount + 1))
  done
  printf '\e'
  keycount=$((keycount + 1))
  echo "$keycount" >"$work/count"
} >"$keys"
keycount=$(cat "$work/count")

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
