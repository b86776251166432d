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
