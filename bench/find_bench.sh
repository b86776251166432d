#!/usr/bin/env bash
# Where-used and the search on a large sample world, against gvdump >/dev/null
# (the yardstick: the first where-used of a run and every search take at most
# its time; a where-used after the first, also after a save, under 50 ms).
# Then what they find is checked against an independent reading of gvdump's
# text with awk: every reference to every record, and each query's records.
#   bench/find_bench.sh [BUILD_DIR] [RUNS]    (BUILD_DIR defaults to build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
bin=$build/bin
runs=${2:-5}
. bench/bench_lib.sh
require_programs find_bench gvworld gvsort gvdump
[[ -x $build/bench/find_bench ]] || { echo "find_bench: $build/bench/find_bench is not built" >&2; exit 1; }
make_large_world
"$bin/gvsort" >/dev/null

queries=("items: PRICE > 500" "iron" "marrow" "LEVEL < 3" "players: GOLD > 1000" "monsters: the" "xyzzy")
"$bin/gvdump" >"$work/all.dump"
dump_ns=$(best_of "$bin/gvdump")

# The editor's own: the index made, the look-ups, search_world (best of the runs).
declare -A best=()
for ((i = 0; i < runs; i++)); do
  while read -r name ms rest; do
    key=$name${rest:+ $rest}
    [[ $name == search ]] && key="search ${rest#* }"
    if [[ -z ${best[$key]:-} ]] || awk -v a="$ms" -v b="${best[$key]}" 'BEGIN { exit !(a < b) }'; then best[$key]=$ms; fi
  done < <("$build/bench/find_bench" times "${queries[@]}")
done

awk -v d="$dump_ns" 'BEGIN { printf "gvdump >/dev/null:                 %9.2f ms (best of the runs)\n", d / 1e6 }'
ratio() { awk -v m="$2" -v d="$dump_ns" -v n="$1" 'BEGIN { printf "%-34s %9.2f ms  ratio to gvdump %5.2f\n", n ":", m, m * 1e6 / d }'; }
ratio "first where-used (index made)" "${best[first_where_used]}"
printf '%-34s %9.3f ms\n' "later where-used, slowest:" "${best[later_where_used_slowest]}"
printf '%-34s %9.4f ms\n' "later where-used, mean:" "${best[later_where_used_mean]}"
printf '%-34s %9.3f ms\n' "where-used after a save:" "${best[where_used_after_a_save]}"
for q in "${queries[@]}"; do
  ratio "search '$q'" "${best[search $q]}"
  where_ns=$(best_of "$bin/gvdump" --where "$q")
  awk -v w="$where_ns" -v d="$dump_ns" -v q="$q" 'BEGIN { printf "%-34s %9.2f ms  ratio to gvdump %5.2f\n", "gvdump --where '"'"'" q "'"'"':", w / 1e6, w / d }'
done
refs_ns=$(best_of "$bin/gvdump" --refs-to spell 3)
awk -v w="$refs_ns" -v d="$dump_ns" 'BEGIN { printf "%-34s %9.2f ms  ratio to gvdump %5.2f\n", "gvdump --refs-to spell 3:", w / 1e6, w / d }'

# The check: what the field rules find is what the dump's lines say.
heads() { { grep -E '^[a-z]+ -?[0-9]+ ' || true; } | sed -E 's/^([a-z]+ -?[0-9]+) .* at block ([0-9]+)$/\1 at block \2/' | sort -u; }
awk '
  /^[a-z]+ -?[0-9]+ "/ { n = split($0, w, " "); here = $1 " " $2 " at block " w[n]; next }
  /  -> (race|class|room|shop|item|spell|monster|message|text|action|player) -?[0-9]+ "/ {
    s = substr($0, index($0, "  -> ") + 5); split(s, t, " "); print t[1] " " t[2] " <- " here
  }' "$work/all.dump" | sort -u >"$work/refs.dump"
"$build/bench/find_bench" references | sort -u >"$work/refs.index"
if cmp -s "$work/refs.dump" "$work/refs.index"; then
  echo "where-used: $(wc -l <"$work/refs.index") references to $(cut -d' ' -f1,2 "$work/refs.index" | sort -u | wc -l) records, as the dump says"
else
  echo "where-used differs from the dump:" >&2
  diff "$work/refs.dump" "$work/refs.index" | head >&2
  exit 1
fi
for q in "${queries[@]}"; do
  "$bin/gvdump" --where "$q" | heads >"$work/where"
  awk -v q="$q" '
    function lower(s) { return tolower(s) }
    BEGIN {
      kind = ""; body = q
      if (match(q, /^[a-z]+: */)) { kind = substr(q, 1, index(q, ":") - 1); sub(/s$/, "", kind); body = substr(q, RLENGTH + 1) }
      field = ""
      if (match(body, / *[<>=] *-?[0-9]+$/)) {
        field = substr(body, 1, RSTART - 1); rest = substr(body, RSTART); gsub(/ /, "", rest)
        op = substr(rest, 1, 1); num = substr(rest, 2) + 0
      }
      want = lower(body)
    }
    /^[a-z]+ -?[0-9]+ "/ { n = split($0, w, " "); here = $1 " " $2 " at block " w[n]; k = $1; next }
    /^  / {
      if (kind != "" && k != kind) next
      line = substr($0, 3); eq = index(line, " = "); name = substr(line, 1, eq - 1); value = substr(line, eq + 3)
      if (field == "") {
        if (substr(value, 1, 1) != "\"") next
        text = value; sub(/"[^"]*$/, "", text); text = substr(text, 2); gsub(/\\"/, "\"", text); gsub(/\\\\/, "\\", text)
        if (index(lower(text), want)) hit[here] = 1
      } else if (toupper(name) == toupper(field) && value ~ /^-?[0-9]+/) {
        v = value + 0
        if ((op == "=" && v == num) || (op == ">" && v > num) || (op == "<" && v < num)) hit[here] = 1
      }
    }
    END { for (h in hit) print h }' "$work/all.dump" | sort -u >"$work/filtered"
  if cmp -s "$work/where" "$work/filtered"; then
    echo "search '$q': $(wc -l <"$work/where") records, as the dump says"
  else
    echo "search '$q' differs from the dump:" >&2
    diff "$work/filtered" "$work/where" | head >&2
    exit 1
  fi
done
