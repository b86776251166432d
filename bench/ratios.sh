#!/usr/bin/env bash
# The performance figures of the tools on the large world (gvworld --large),
# each against the plain work it stands for, one line per figure:
#   NAME ratio=X.XX (A unit / B unit)
# from alternated runs (A, B, A, B ...), medians of RUNS runs each; then the
# idle editor: its wake-ups and CPU time over 30 s in the main menu under
# tmux, counted from /proc.
#   bench/ratios.sh [RUNS] [BUILD_DIR]    (RUNS >= 7, default 9; BUILD_DIR defaults to build-release)
# Builds the programs with the release settings into BUILD_DIR first.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
build=${2:-build-release}
((runs >= 7)) || { echo "ratios: at least 7 runs" >&2; exit 1; }
command -v tmux >/dev/null || { echo "ratios: tmux is not installed (scripts/setup)" >&2; exit 1; }
command -v script >/dev/null || { echo "ratios: script (util-linux) is not installed" >&2; exit 1; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGV_TESTS=OFF -DGV_BENCH=OFF >/dev/null
cmake --build "$build" -j8 --target gvworld gvsort gvconv gvedit >/dev/null
bin=$(cd "$build/bin" && pwd)
. bench/bench_lib.sh
make_large_world
"$bin/gvsort" </dev/null >/dev/null
"$bin/gvconv" </dev/null >/dev/null  # makes the type index; later runs rewrite the same bytes
games=(QFHITEMS.dat QFHKNMSR.dat QFHSPELS.dat QFHRACE.dat QFHclass.dat QFHShopS.dat)
cat "${games[@]}" QFHUPDAT.DAT >/dev/null  # into the page cache for all
mkdir -p "$work/copy"

# line NAME A B UNIT [DIVISOR]: the figure's line, A and B divided by DIVISOR.
line() {
  awk -v n="$1" -v a="$2" -v b="$3" -v u="$4" -v d="${5:-1}" 'BEGIN {
    printf "%s ratio=%.2f (%.2f %s / %.2f %s)\n", n, b ? a / b : 0, a / d, u, b / d, u
  }'
}

# gvsort against reading its file.
sort_run() { "$bin/gvsort"; }
cat_update() { cat QFHUPDAT.DAT; }
alternate wall_ns "$runs" sort_run cat_update
line gvsort "$med_a" "$med_b" ms 1e6

# gvconv against copying the six game files and flushing the copies. Its
# status pauses (500 ms each) are found by a run that stops after the
# start-up: a missing game file ends it before any pass.
conv_run() { "$bin/gvconv"; }
copy_sync() { cp "${games[@]}" "$work/copy/" && (cd "$work/copy" && sync "${games[@]}"); }
start_up_ns() {
  local start end
  mv QFHShopS.dat "$work/shops"
  start=$(now)
  "$bin/gvconv" >/dev/null 2>&1 </dev/null && { echo "ratios: gvconv ran without QFHShopS.dat" >&2; exit 1; }
  end=$(now)
  mv "$work/shops" QFHShopS.dat
  echo $((end - start))
}
start_up=$(start_up_ns)
pause_ns=$(awk -v t="$start_up" 'BEGIN { printf "%d\n", int(t / 500e6 + 0.5) * 500e6 }')
alternate wall_ns "$runs" conv_run copy_sync
line gvconv_pauses_aside "$((${med_a%.*} - pause_ns))" "$med_b" ms 1e6
line gvconv_from_a_script "$med_a" "$med_b" ms 1e6
echo "  (gvconv's pauses: $((pause_ns / 1000000)) ms, from a start-up alone of $((start_up / 1000000)) ms)"

# First draws, in a terminal: every byte gvedit writes goes through script
# into a log. A draw is the bytes of the frame that shows the screen; what
# shows is the pane's text (trailing blanks off).
if locale -a 2>/dev/null | grep -qix 'c.utf-\?8'; then export LC_ALL=C.UTF-8; fi
sock=$work/tmux.sock
tm() { tmux -S "$sock" "$@"; }
trap 'end_tmux; rm -rf "$work"' EXIT
shows() { tm capture-pane -p -t gv | sed 's/ *$//' | wc -c; }
wait_pane() {
  local i
  for i in $(seq 150); do
    tm capture-pane -p -t gv | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "ratios: the pane never showed '$1'" >&2
  exit 1
}
# Ends the programs of the pane (script and the gvedit under it, which a
# closed tmux server leaves running), by their process numbers, then the tmux
# server; the next run must not find the world still held by them.
end_tmux() {
  local pids p i
  pids=$(tm display -p -t gv '#{pane_pid}' 2>/dev/null) || true
  for p in $pids; do pids+=" $(pgrep -P "$p" | tr '\n' ' ' || true)"; done
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  for p in $pids; do
    for ((i = 0; i < 100; i++)); do kill -0 "$p" 2>/dev/null || break; sleep 0.05; done
  done
  tm kill-server >/dev/null 2>&1 || true
}
# Waits until the log has not grown for half a second.
settled() {
  local size=-1 now_size
  while now_size=$(stat -c %s "$log") && ((now_size != size)); do
    size=$now_size
    sleep 0.5
  done
}
# Bytes from the last frame mark of the log on (the whole log when it has none).
last_frame() { LC_ALL=C awk 'BEGIN { RS = "\033\\[\\?2026h" } { last = length($0) + (NR > 1 ? 8 : 0) } END { print last + 0 }' "$log"; }
log=$work/draw.log
tm new-session -d -x 80 -y 25 -s gv "script -q -f -c '$bin/gvedit' '$log'"
wait_pane "Edit Actions"
settled
menu_bytes=$(last_frame)
menu_shows=$(shows)
before=$(stat -c %s "$log")
tm send-keys -t gv Right
wait_pane "Grimvale Record Editor"
settled
record_bytes=$(($(stat -c %s "$log") - before))
record_shows=$(shows)
end_tmux
line menu_first_draw "$menu_bytes" "$menu_shows" bytes
line record_first_draw "$record_bytes" "$record_shows" bytes

# gvedit per key, CPU: the mixed key script against Right alone, each less a
# run that only starts and closes.
mixed_keys "$work/mixed"
mixed_count=$keycount
right_keys "$work/right"
right_count=$keycount
printf '\e' >"$work/esc"
with_keys() { "$bin/gvedit" <"$1" 2>>"$work/gvedit.err" || { echo "ratios: gvedit failed:" >&2; tail -3 "$work/gvedit.err" >&2; return 1; }; }
mixed() { with_keys "$work/mixed"; }
right() { with_keys "$work/right"; }
esc() { with_keys "$work/esc"; }
alternate cpu_us "$runs" mixed esc
mixed_us=$(awk -v a="$med_a" -v b="$med_b" -v k="$mixed_count" 'BEGIN { print (a - b) / k }')
alternate cpu_us "$runs" right esc
right_us=$(awk -v a="$med_a" -v b="$med_b" -v k="$right_count" 'BEGIN { print (a - b) / k }')
line gvedit_per_key "$mixed_us" "$right_us" us
echo "  ($mixed_count keys mixed, $right_count keys Right alone)"

# The idle editor in the main menu of a terminal, over 30 s.
tm new-session -d -x 80 -y 25 -s gv "exec '$bin/gvedit'"
wait_pane "Edit Actions"
sleep 1
pid=$(tm display -p -t gv '#{pane_pid}')
switches() { awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n }' "/proc/$pid/status"; }
runtime_ns() { awk '{ print $1 }' "/proc/$pid/schedstat"; }
w0=$(switches)
c0=$(runtime_ns)
sleep 30
w1=$(switches)
c1=$(runtime_ns)
end_tmux
awk -v w=$((w1 - w0)) -v c=$((c1 - c0)) 'BEGIN {
  printf "gvedit_idle wakeups=%.1f/min cpu=%.3f ms/min (%d wake-ups, %.3f ms CPU in 30 s in the main menu, from /proc)\n", w * 2, c / 1e6 * 2, w, c / 1e6
}'
