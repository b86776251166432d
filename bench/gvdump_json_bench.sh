#!/usr/bin/env bash
# gvdump --format=json on a large sample world, against the text dump of the
# same world: both times (medians of alternated runs, files in the page
# cache, output to /dev/null) and the ratio, which should stay at most 1.5.
#   bench/gvdump_json_bench.sh [BIN_DIR] [RUNS]    (BIN_DIR defaults to build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-9}
. bench/bench_lib.sh
require_programs gvdump_json_bench gvworld gvdump
make_large_world

text() { "$bin/gvdump"; }
json() { "$bin/gvdump" --format=json; }
text >/dev/null  # the files into the page cache
alternate wall_ns "$runs" json text
text_bytes=$(text | wc -c)
json_bytes=$(json | wc -c)
awk -v j="$med_a" -v t="$med_b" -v tb="$text_bytes" -v jb="$json_bytes" -v n="$runs" 'BEGIN {
  printf "text dump: %.1f MB, JSON Lines: %.1f MB\n", tb / 1e6, jb / 1e6
  printf "gvdump:               %8.2f ms (median of %d)\n", t / 1e6, n
  printf "gvdump --format=json: %8.2f ms (median of %d)\n", j / 1e6, n
  printf "ratio json / text:    %8.2f\n", j / t
}'
