#!/usr/bin/env bash
# An idle gvedit in its main menu, in an 80x25 tmux pane on the sample world:
# how often it wakes and how much CPU it takes while nobody types, counted
# from /proc (voluntary and involuntary context switches of
# /proc/PID/status, utime + stime of /proc/PID/stat) over SECONDS seconds.
#   bench/idle.sh [BIN_DIR] [SECONDS]     (BIN_DIR defaults to build/bin, SECONDS to 30)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/bin}" && pwd)
seconds=${2:-30}
command -v tmux >/dev/null || { echo "idle: tmux is not installed" >&2; exit 1; }
for p in gvworld gvsort gvedit; do
  [[ -x "$bin/$p" ]] || { echo "idle: $bin/$p is not built" >&2; exit 1; }
done

work=$(mktemp -d)
sock=$work/tmux.sock
tm() { tmux -S "$sock" "$@"; }
trap 'tm kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

"$bin/gvworld" "$work/world" >/dev/null
(cd "$work/world" && "$bin/gvsort" </dev/null >/dev/null)

tm -f /dev/null new-session -d -x 80 -y 25 -s gv \
  "cd '$work/world' && exec env TERM=screen LANG=C.UTF-8 '$bin/gvedit'"
pid=$(tm display -p -t gv '#{pane_pid}')
# The menu is up once its frame shows; then give the start-up a moment more.
for _ in $(seq 150); do
  tm capture-pane -p -t gv | grep -qF '╔══' && break
  sleep 0.1
done
sleep 1

# Wake-ups: every context switch of the process (it sleeps between them).
switches() { awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n }' "/proc/$pid/status"; }
voluntary() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$pid/status"; }
# CPU in clock ticks: fields 14 and 15 of stat, counted after the name's ")".
ticks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
# CPU in nanoseconds where the kernel keeps scheduler statistics (finer than a tick).
cpu_ns() { if [[ -r /proc/$pid/schedstat ]]; then awk '{ print $1 }' "/proc/$pid/schedstat"; else echo -1; fi; }

s0=$(switches) v0=$(voluntary) t0=$(ticks) n0=$(cpu_ns)
sleep "$seconds"
s1=$(switches) v1=$(voluntary) t1=$(ticks) n1=$(cpu_ns)
[[ -d /proc/$pid ]] || { echo "idle: gvedit ended during the measurement" >&2; exit 1; }

hz=$(getconf CLK_TCK)
awk -v s=$((s1 - s0)) -v v=$((v1 - v0)) -v t=$((t1 - t0)) -v hz="$hz" -v ns=$((n0 < 0 ? -1 : n1 - n0)) -v secs="$seconds" 'BEGIN {
  printf "gvedit idle in the main menu for %d s under tmux\n", secs
  printf "wake-ups: %d (%d voluntary), %.2f a second, %.1f a minute\n", s, v, s / secs, s * 60 / secs
  printf "CPU (stat): %d ms, %.1f ms a minute (clock tick %.0f ms)\n", t * 1000 / hz, t * 1000 / hz * 60 / secs, 1000 / hz
  if (ns >= 0) printf "CPU (schedstat): %.3f ms, %.3f ms a minute\n", ns / 1e6, ns / 1e6 * 60 / secs
}'
