#!/usr/bin/env bash
# The performance figures of the tools on the large world (gvworld --large),
# each against the plain work it stands for or against its floor (a small
# program of bench/ that does only the work no implementation can leave
# out), one line per figure:
#   NAME ratio=X.XX (A unit / B unit)
# from alternated runs (A, B, A, B ...), medians of RUNS runs each. Then the
# flushes of each writer (strace), the peak memory of every program, the
# scale run (time and memory per block from 2,048 to 65,535 blocks) and the
# idle editor: its wake-ups and CPU time over 30 s in the main menu under
# tmux, counted from /proc.
#   bench/ratios.sh [RUNS] [BUILD_DIR]    (RUNS >= 7, default 9; BUILD_DIR defaults to build-release)
# Builds the programs and the floors with the release settings into
# BUILD_DIR first. Needs tmux, script (util-linux) and strace.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
build=${2:-build-release}
((runs >= 7)) || { echo "ratios: at least 7 runs" >&2; exit 1; }
for tool in tmux script strace; do
  command -v "$tool" >/dev/null || { echo "ratios: $tool is not installed" >&2; exit 1; }
done

programs=(gvworld gvsort gvconv gvedit gvcheck gvdump gvload)
floors=(measure scaled_world shuffle_run flip_records sort_floor conv_floor dump_floor pty_keys frame_echo)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGV_TESTS=OFF -DGV_BENCH=ON >/dev/null
cmake --build "$build" -j6 --target "${programs[@]}" "${floors[@]}" >/dev/null
bin=$(cd "$build/bin" && pwd)
tools=$(cd "$build/bench" && pwd)
. bench/bench_lib.sh
make_large_world
world=$PWD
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


# ---- against the floors ----
echo "# against the floors"

# gvsort against its floor: the same reads and writes, the flushes batched.
sort_prog=("$bin/gvsort")
sort_batched=("$tools/sort_floor" batched)
sort_sequential=("$tools/sort_floor" sequential)
alternate_runs wall "$runs" sort_prog sort_batched
line gvsort_floor "$med_a" "$med_b" ms 1e6
alternate_runs wall "$runs" sort_sequential sort_batched
line sort_floor_sequential "$med_a" "$med_b" ms 1e6
echo "  (the floor with gvsort's flushes one after another, against the floor)"
"$bin/gvsort" </dev/null >/dev/null  # the floor's files are no lists

# gvconv against its floor on the converted world: the same reads and
# compares, nothing to write.
conv_prog=("$bin/gvconv")
conv_floor=("$tools/conv_floor")
alternate_runs wall "$runs" conv_prog conv_floor
line gvconv_floor "$med_a" "$med_b" ms 1e6
# And with every record of the six kinds changed (bench/flip_records, in a
# copy of the world), each run carrying the change the one before took back:
# every page written, seven flushes.
flipped=$work/flipped
cp -a "$world" "$flipped"
declare -a conv_w=() floor_w=()
for ((i = 0; i < runs; i++)); do
  (cd "$flipped" && "$tools/flip_records" >/dev/null)
  measure_run -C "$flipped" "$bin/gvconv"
  conv_w+=("$m_wall")
  (cd "$flipped" && "$tools/flip_records" >/dev/null)
  measure_run -C "$flipped" "$tools/conv_floor"
  floor_w+=("$m_wall")
done
line gvconv_changed_floor "$(median "${conv_w[@]}")" "$(median "${floor_w[@]}")" ms 1e6
echo "  (gvconv against its floor, every page of the six game files written)"

# gvdump against the C formatter of the same lines from the same blocks,
# which must write the same bytes.
"$bin/gvdump" >"$work/world.dump"
"$tools/dump_floor" >"$work/floor.dump"
cmp -s "$work/world.dump" "$work/floor.dump" || { echo "ratios: dump_floor does not write gvdump's text" >&2; exit 1; }
dump_prog=("$bin/gvdump")
dump_floor=("$tools/dump_floor")
alternate_runs wall "$runs" dump_prog dump_floor
line gvdump_floor "$med_a" "$med_b" ms 1e6
echo "  ($(wc -l <"$work/world.dump") lines, $(($(stat -c %s "$work/world.dump") / 1000000)) MB)"

# gvload of the world's own dump (nothing to change) against gvdump.
load_same=("$bin/gvload" "$work/world.dump")
alternate_runs wall "$runs" load_same dump_prog
line gvload_no_change "$med_a" "$med_b" ms 1e6

# gvcheck of a clean world against cat of every file it reads.
check_files=(QFH*.DAT QFH*.dat ZKT07*)
check_prog=("$bin/gvcheck")
cat_world=(cat "${check_files[@]}")
alternate_runs wall "$runs" check_prog cat_world
line gvcheck_clean "$med_a" "$med_b" ms 1e6

# The damaged world: the 4,000 items of the large world out of order in
# their run (bench/shuffle_run), lists and game files made again for it.
damaged=$work/damaged
cp -a "$world" "$damaged"
(cd "$damaged" && "$tools/shuffle_run" 5 >/dev/null && "$bin/gvsort" </dev/null >/dev/null &&
  "$bin/gvconv" </dev/null >/dev/null)
conv_damaged=(-C "$damaged" "$bin/gvconv")
alternate_runs wall "$runs" conv_damaged conv_prog
line gvconv_damaged "$med_a" "$med_b" ms 1e6
echo "  (gvconv on the damaged world against gvconv on the same world in order)"
conv_floor_damaged=(-C "$damaged" "$tools/conv_floor")
alternate_runs wall "$runs" conv_damaged conv_floor_damaged
line gvconv_damaged_floor "$med_a" "$med_b" ms 1e6
check_damaged=(-C "$damaged" "$bin/gvcheck")
ok_codes="0 1"  # the damaged world's order is a finding
alternate_runs wall "$runs" check_damaged check_prog
ok_codes=0
line gvcheck_damaged "$med_a" "$med_b" ms 1e6
echo "  (gvcheck on the damaged world against gvcheck on the same world in order)"

# Keys in a terminal: gvedit in a pseudo-terminal, Right through every item
# (each key typed once its frame has come), against a program that reads a
# key and writes the frame gvedit wrote for it (bench/frame_echo). CPU per
# key of the keys after the three that open the items editor, from
# /proc/PID/schedstat (where the kernel keeps none: the run's CPU less a run
# that only opens the editor); latency from key to the frame's end.
items=$(list_records 5)
{ printf '\e[B\n\e[B\n\e[C\n'; for ((i = 1; i < items; i++)); do printf '\e[C\n'; done; } >"$work/keys"
printf '\e[B\n\e[B\n\e[C\n' >"$work/keys.open"
"$tools/pty_keys" -r "$work/frames" -n 3 Quit "$work/keys" 'Q\e' "$bin/gvedit" >/dev/null
"$tools/pty_keys" -r "$work/frames.open" -n 3 Quit "$work/keys.open" 'Q\e' "$bin/gvedit" >/dev/null
pty_figures() {  # pty_keys ...: sets pty_cpu, pty_keys_cpu and pty_latency (us) of one run
  local out
  out=$("$tools/pty_keys" "$@")
  pty_cpu=$(sed 's/.* cpu_us=\([0-9]*\).*/\1/' <<<"$out")
  pty_keys_cpu=$(sed 's/.*key_cpu_us=\([0-9]*\).*/\1/' <<<"$out")
  pty_latency=$(sed 's/.*latency_us=\([0-9.]*\).*/\1/' <<<"$out")
}
declare -a e_cpu=() e_keys=() e_open=() f_cpu=() f_keys=() f_open=() e_lat=() f_lat=()
for ((i = 0; i < runs; i++)); do
  pty_figures -n 3 Quit "$work/keys" 'Q\e' "$bin/gvedit"
  e_cpu+=("$pty_cpu")
  e_keys+=("$pty_keys_cpu")
  e_lat+=("$pty_latency")
  pty_figures -n 3 Quit "$work/keys" 'Q\e' "$tools/frame_echo" "$work/frames"
  f_cpu+=("$pty_cpu")
  f_keys+=("$pty_keys_cpu")
  f_lat+=("$pty_latency")
  if [[ $pty_keys_cpu == 0 ]]; then
    pty_figures -n 3 Quit "$work/keys.open" 'Q\e' "$bin/gvedit"
    e_open+=("$pty_cpu")
    pty_figures -n 3 Quit "$work/keys.open" 'Q\e' "$tools/frame_echo" "$work/frames.open"
    f_open+=("$pty_cpu")
  fi
done
per_key() { awk -v a="$1" -v b="$2" -v k="$3" 'BEGIN { print (a - b) / k }'; }
timed=$((items - 1))
if ((${#e_open[@]} == 0)); then
  line gvedit_key_terminal "$(per_key "$(median "${e_keys[@]}")" 0 "$timed")" \
    "$(per_key "$(median "${f_keys[@]}")" 0 "$timed")" us
else
  line gvedit_key_terminal "$(per_key "$(median "${e_cpu[@]}")" "$(median "${e_open[@]}")" "$timed")" \
    "$(per_key "$(median "${f_cpu[@]}")" "$(median "${f_open[@]}")" "$timed")" us
fi
line gvedit_key_latency "$(median "${e_lat[@]}")" "$(median "${f_lat[@]}")" us
echo "  ($timed keys Right in the items editor of an 80x25 pseudo-terminal: CPU per key, then key to frame)"

# ---- flushes of each writer ----
echo "# flushes to the disk (strace): count, and how many the program waits for in turn"
flushes "$bin/gvsort"
echo "flushes gvsort=$flush_count waits=$flush_waits"
flushes "$tools/sort_floor" batched
echo "flushes sort_floor=$flush_count waits=$flush_waits"
"$bin/gvsort" </dev/null >/dev/null
cd "$flipped"
"$tools/flip_records" >/dev/null
flushes "$bin/gvconv"
echo "flushes gvconv=$flush_count waits=$flush_waits"
"$tools/flip_records" >/dev/null
flushes "$tools/conv_floor"
echo "flushes conv_floor=$flush_count waits=$flush_waits"
# F8 in the items editor: the third field of the first item given 77, saved.
printf '\e[B\e[B\e[C\e[B\e[B\eOS77\r\e[19~ Q\e' >"$work/keys.f8"
FLUSH_INPUT=$work/keys.f8 flushes "$bin/gvedit"
echo "flushes gvedit_f8=$flush_count waits=$flush_waits"
cd "$world"
rm -rf "$flipped"
# gvload with a change in every record, in a copy of the world: its first
# plain number field after NUMBER becomes 1, or 2 where it was 1.
awk '
  /^[a-z]/ { fresh = 1; print; next }
  fresh && /^  [^"]* = [0-9]+$/ && !/^  NUMBER = / {
    at = index($0, " = "); v = substr($0, at + 3)
    print substr($0, 1, at + 2) (v == 1 ? 2 : 1); fresh = 0; next
  }
  { print }' "$work/world.dump" >"$work/changed.dump"
changed=$work/changed
cp -a "$world" "$changed"
cd "$changed"
flushes "$bin/gvload" "$work/changed.dump"
cd "$world"
echo "flushes gvload_changed=$flush_count waits=$flush_waits"

# ---- peak memory ----
echo "# peak memory (resident, KiB)"
peak() {  # NAME [MEASURE OPTIONS] COMMAND...
  local name=$1
  shift
  measure_run "$@"
  printf 'peak %s=%d KiB\n' "$name" "$m_peak"
}
peak gvworld "$bin/gvworld" --large "$work/peak-world"
peak gvsort "$bin/gvsort"
peak gvconv "$bin/gvconv"
peak gvcheck "$bin/gvcheck"
peak gvdump "$bin/gvdump"
peak gvload_no_change "$bin/gvload" "$work/world.dump"
cp -a "$world" "$work/changed2"
peak gvload_changed -C "$work/changed2" "$bin/gvload" "$work/changed.dump"
rm -rf "$work/changed" "$work/changed2" "$work/peak-world"
right_keys "$work/right"
peak gvedit -i "$work/right" "$bin/gvedit"

# ---- the scale run ----
echo "# scale: time and peak memory per block, 2,048 to 65,535 blocks (median of 3)"
scale=$work/scale
for blocks in 2048 4096 8192 16384 32768 65535; do
  rm -rf "$scale"
  "$tools/scaled_world" "$blocks" "$scale"
  (cd "$scale" && "$bin/gvsort" </dev/null >/dev/null && "$bin/gvconv" </dev/null >/dev/null)
  (cd "$scale" && "$bin/gvdump" >"$work/scale.dump" && right_keys "$work/scale.keys")
  for prog in gvsort gvconv gvcheck gvdump gvload gvedit; do
    declare -a cmd=(-C "$scale" "$bin/$prog")
    [[ $prog == gvload ]] && cmd+=("$work/scale.dump")
    [[ $prog == gvedit ]] && cmd=(-i "$work/scale.keys" "${cmd[@]}")
    declare -a walls=()
    top=0
    for r in 1 2 3; do
      measure_run "${cmd[@]}"
      walls+=("$m_wall")
      ((m_peak > top)) && top=$m_peak
    done
    awk -v p="$prog" -v b="$blocks" -v w="$(median "${walls[@]}")" -v m="$top" 'BEGIN {
      printf "scale %-7s blocks=%5d %7.3f us/block %7.3f KiB/block (%.1f ms, %d KiB)\n", p, b, w / 1e3 / b, m / b, w / 1e6, m
    }'
  done
done
rm -rf "$scale"
cd "$world"

echo "# against plain work: cat, cp and sync, the text on the screen, Right alone"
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
