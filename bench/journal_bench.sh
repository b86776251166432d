#!/usr/bin/env bash
# What the journal costs the writers, on the large world (gvworld --large):
# F8 of gvedit with the journal against F8 without it (GV_JOURNAL_SIZE=0:
# the intent file keeps the date, as before the journal), and gvload of a
# change in every record with and without it. Alternated runs, medians:
#   NAME ratio=X.XX (A unit / B unit)
# then the flushes of one save and of one load in each mode (strace).
#   bench/journal_bench.sh [RUNS] [BUILD_DIR]    (RUNS >= 3, default 7; BUILD_DIR defaults to build-release)
# Builds the programs with the release settings into BUILD_DIR first.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
build=${2:-build-release}
((runs >= 3)) || { echo "journal_bench: at least 3 runs" >&2; exit 1; }
command -v strace >/dev/null || { echo "journal_bench: strace is not installed" >&2; exit 1; }

programs=(gvworld gvsort gvconv gvedit gvdump gvload gvhistory)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGV_TESTS=OFF -DGV_BENCH=ON >/dev/null
cmake --build "$build" -j6 --target "${programs[@]}" measure >/dev/null
bin=$(cd "$build/bin" && pwd)
tools=$(cd "$build/bench" && pwd)
. bench/bench_lib.sh
make_large_world
"$bin/gvsort" </dev/null >/dev/null
"$bin/gvconv" </dev/null >/dev/null  # the type index
cat QFHUPDAT.DAT >/dev/null

line() {
  awk -v n="$1" -v a="$2" -v b="$3" -v u="$4" -v d="${5:-1}" 'BEGIN {
    printf "%s ratio=%.2f (%.2f %s / %.2f %s)\n", n, b ? a / b : 0, a / d, u, b / d, u
  }'
}

# ---- F8 ----
# The items editor on its first item, WEIGHT set to 1 and 2 in turn, each
# saved with F8 (and a key for "Saved"); the same keys without the F8s are
# the editor's own time, taken off.
saves=40
{
  printf '\e[B\e[B\e[C\e[B\e[B\e[B\e[B'
  for ((i = 0; i < saves; i++)); do printf '\eOS%d\r\e[19~x' $((i % 2 + 1)); done
  printf 'Q\e'
} >"$work/keys.f8"
{
  printf '\e[B\e[B\e[C\e[B\e[B\e[B\e[B'
  for ((i = 0; i < saves; i++)); do printf '\eOS%d\r' $((i % 2 + 1)); done
  printf 'Q\e'
} >"$work/keys.edit"
"$bin/gvedit" <"$work/keys.f8" >/dev/null  # the journal made once, as in a world in use
with_f8=(-i "$work/keys.f8" env GV_JOURNAL_SIZE= "$bin/gvedit")
without_f8=(-i "$work/keys.f8" env GV_JOURNAL_SIZE=0 "$bin/gvedit")
edit_only=(-i "$work/keys.edit" env GV_JOURNAL_SIZE= "$bin/gvedit")
alternate_runs wall "$runs" with_f8 without_f8
f8_with=$med_a
f8_without=$med_b
alternate_runs wall "$runs" edit_only edit_only
editing=$med_a
per_save() { awk -v t="$1" -v e="$editing" -v n="$saves" 'BEGIN { print (t - e) / n }'; }
line gvedit_f8_journal "$(per_save "$f8_with")" "$(per_save "$f8_without")" ms 1e6
echo "  ($saves saves of an item in one run, the run's time less the same edits unsaved, per save;"
echo "   against the same saves with GV_JOURNAL_SIZE=0)"

# ---- gvload of a change in every record ----
"$bin/gvdump" >"$work/same.dump"
# Its first plain number field after NUMBER becomes 1, or 2 where it was 1.
awk '
  /^[a-z]/ { fresh = 1; print; next }
  fresh && /^  [^"]* = [0-9]+$/ && !/^  NUMBER = / {
    at = index($0, " = "); v = substr($0, at + 3)
    print substr($0, 1, at + 2) (v == 1 ? 2 : 1); fresh = 0; next
  }
  { print }' "$work/same.dump" >"$work/changed.dump"
# Each load changes every record: the changed text and the world's own in
# turn, the journal at its default bound.
declare -a ta=() tb=()
for ((i = 0; i < runs; i++)); do
  for mode in with without; do
    for text in changed same; do
      size=$([[ $mode == with ]] && echo "" || echo 0)
      measure_run env GV_JOURNAL_SIZE="$size" "$bin/gvload" "$work/$text.dump"
      if [[ $mode == with ]]; then ta+=("$m_wall"); else tb+=("$m_wall"); fi
    done
  done
done
line gvload_changed_journal "$(median "${ta[@]}")" "$(median "${tb[@]}")" ms 1e6
blocks=$(grep -c '^[a-z]' "$work/same.dump")
echo "  (a change in each of $blocks records; the journal at its default bound, $(($(stat -c %s ZKT07.JNL) / 1048576)) MiB now)"

# ---- flushes ----
echo "# flushes to the disk (strace): count, and how many the program waits for in turn"
printf '\e[B\e[B\e[C\e[B\e[B\e[B\e[B\eOS7\r\e[19~xQ\e' >"$work/keys.one"
FLUSH_INPUT=$work/keys.one flushes env GV_JOURNAL_SIZE= "$bin/gvedit"
echo "flushes gvedit_f8_journal=$flush_count waits=$flush_waits"
printf '\e[B\e[B\e[C\e[B\e[B\e[B\e[B\eOS8\r\e[19~xQ\e' >"$work/keys.one"
FLUSH_INPUT=$work/keys.one flushes env GV_JOURNAL_SIZE=0 "$bin/gvedit"
echo "flushes gvedit_f8_intent_file=$flush_count waits=$flush_waits"
flushes env GV_JOURNAL_SIZE= "$bin/gvload" "$work/changed.dump"
echo "flushes gvload_changed_journal=$flush_count waits=$flush_waits"
flushes env GV_JOURNAL_SIZE=0 "$bin/gvload" "$work/same.dump"
echo "flushes gvload_changed_intent_file=$flush_count waits=$flush_waits"
