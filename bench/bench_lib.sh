# Shared by the benchmark scripts. Before sourcing, set bin (the programs'
# folder) and runs (how many runs to take the best of).

# require_programs NAME PROGRAM...: each program must be built in $bin.
require_programs() {
  local name=$1 p
  shift
  for p in "$@"; do
    [[ -x "$bin/$p" ]] || { echo "$name: $bin/$p is not built" >&2; exit 1; }
  done
}

# A large world (gvworld --large) in a work folder removed at the end; it
# becomes the current directory.
make_large_world() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$bin/gvworld" --large "$work/world" >/dev/null
  cd "$work/world"
}

now() { date +%s%N; }

# The fastest of $runs runs of a command, in nanoseconds; its output is dropped.
best_of() {
  local best='' start end t i
  for ((i = 0; i < runs; i++)); do
    start=$(now)
    "$@" >/dev/null </dev/null
    end=$(now)
    t=$((end - start))
    if [[ -z $best || $t -lt $best ]]; then best=$t; fi
  done
  echo "$best"
}

# --- alternated runs, medians ---

# Wall time of one run of a command, in nanoseconds. The command gets no
# input unless it brings its own; its output is dropped.
wall_ns() {
  local start end
  start=$(now)
  "$@" >/dev/null 2>&1 </dev/null || { echo "failed: $*" >&2; exit 1; }
  end=$(now)
  echo $((end - start))
}

# CPU time (user + system) of one run of a command, in microseconds.
cpu_us() {
  local TIMEFORMAT='%3U %3S' t
  t=$({ time "$@" >/dev/null 2>&1 </dev/null; } 2>&1) || { echo "failed: $*" >&2; exit 1; }
  awk -v t="$t" 'BEGIN { split(t, p, " "); printf "%d\n", (p[1] + p[2]) * 1e6 + 0.5 }'
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# alternate MEASURE RUNS CMD_A CMD_B: RUNS measures of each command, taken
# in turn (A, B, A, B ...) so that a slow spell of the machine hits both;
# sets med_a and med_b to the medians.
alternate() {
  local measure=$1 n=$2 a=$3 b=$4 i
  local -a ta=() tb=()
  for ((i = 0; i < n; i++)); do
    ta+=("$("$measure" "$a")")
    tb+=("$("$measure" "$b")")
  done
  med_a=$(median "${ta[@]}")
  med_b=$(median "${tb[@]}")
}

# --- key scripts for gvedit ---

# records LIST: the entries of name list LIST.
list_records() { echo $(($(stat -c %s "ZKT07-$1.SRT") / 45)); }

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

# mixed_keys FILE: every editor of the menu in turn, Right through every
# record of its type, the look-up by name (the name picker, PgDn, Esc) every
# 25 records, then back to the menu; sets keycount. Run in the world, after
# gvsort and with the type index made.
mixed_keys() {
  local file=$1 first=1 list n done step
  keycount=0
  # Menu order: actions, classes, items, messages, mobiles, races, rooms,
  # shops, spells, texts, users (name lists 10 2 5 8 7 1 3 4 6 9 11).
  : >"$file"
  for list in 10 2 5 8 7 1 3 4 6 9 11; do
    if ((first)); then first=0; else printf '\e[B' >>"$file"; keycount=$((keycount + 1)); fi
    n=$([[ $list == 3 ]] && rooms_run || list_records "$list")
    printf '\e[C' >>"$file"  # open the editor
    keycount=$((keycount + 1))
    for ((done = 0; done < n; done += 25)); do
      step=$((n - done < 25 ? n - done : 25))
      { printf '\e[C%.0s' $(seq "$step"); printf '\eOR\e[6~\e'; } >>"$file"  # Rights, then F3, PgDn, Esc
      keycount=$((keycount + step + 3))
    done
    printf 'Q' >>"$file"
    keycount=$((keycount + 1))
  done
  printf '\e' >>"$file"
  keycount=$((keycount + 1))
}

# right_keys FILE: the items editor, Right through every item, back, out;
# sets keycount.
right_keys() {
  local file=$1 n
  n=$(list_records 5)
  { printf '\e[B\e[B\e[C'; printf '\e[C%.0s' $(seq "$n"); printf 'Q\e'; } >"$file"
  keycount=$((n + 5))
}

# --- measured runs: bench/measure, in $tools ---

# measure_run [MEASURE OPTIONS] COMMAND [ARG]...: one run of the command
# through bench/measure (no shell or clock program in the time); sets m_wall
# (ns), m_cpu (us, user + system) and m_peak (KiB, the peak resident memory).
# The command's exit code must be one of $ok_codes (default: 0).
measure_run() {
  local line rc=0 user sys
  line=$("$tools/measure" "$@") || rc=$?
  if [[ " ${ok_codes:-0} " != *" $rc "* ]]; then
    echo "failed (exit code $rc): $*" >&2
    exit 1
  fi
  m_wall=$(sed 's/.*wall_ns=\([0-9]*\).*/\1/' <<<"$line")
  user=$(sed 's/.*user_us=\([0-9]*\).*/\1/' <<<"$line")
  sys=$(sed 's/.*sys_us=\([0-9]*\).*/\1/' <<<"$line")
  m_cpu=$((user + sys))
  m_peak=$(sed 's/.*peak_kib=\([0-9]*\).*/\1/' <<<"$line")
}

# alternate_runs wall|cpu RUNS A B: RUNS measured runs of each of the two
# commands, held in the arrays named A and B (measure's options first),
# taken in turn (A, B, A, B ...); sets med_a and med_b to the medians of the
# figure, peak_a and peak_b to the highest peak memory of each.
alternate_runs() {
  local what=$1 n=$2 i
  local -n cmd_a=$3 cmd_b=$4
  local -a ta=() tb=()
  peak_a=0
  peak_b=0
  for ((i = 0; i < n; i++)); do
    measure_run "${cmd_a[@]}"
    if [[ $what == wall ]]; then ta+=("$m_wall"); else ta+=("$m_cpu"); fi
    ((m_peak > peak_a)) && peak_a=$m_peak
    measure_run "${cmd_b[@]}"
    if [[ $what == wall ]]; then tb+=("$m_wall"); else tb+=("$m_cpu"); fi
    ((m_peak > peak_b)) && peak_b=$m_peak
  done
  med_a=$(median "${ta[@]}")
  med_b=$(median "${tb[@]}")
}

# flushes COMMAND [ARG]...: the flushes to the disk the command makes
# (fsync, fdatasync, syncfs, sync, msync), its threads too, counted with
# strace; sets flush_count and flush_waits: the flushes the program waits for
# one after another, each flush of its main thread one, a run of flushes of
# other threads between two of them one (they wait together). Its output is
# dropped, its input is /dev/null unless FLUSH_INPUT names a file.
flushes() {
  local log=$work/strace.log counts
  strace -f -qq -e trace=execve,fsync,fdatasync,syncfs,sync,msync -o "$log" "$@" \
    <"${FLUSH_INPUT:-/dev/null}" >/dev/null 2>&1 || true
  counts=$(awk '
    NR == 1 { main = $1 }
    / (fsync|fdatasync|syncfs|sync|msync)\(/ {
      n++
      if ($1 == main) { waits++; together = 0 } else if (!together) { waits++; together = 1 }
    }
    END { print n + 0, waits + 0 }' "$log")
  flush_count=${counts% *}
  flush_waits=${counts#* }
}
