#!/usr/bin/env bash
# scripts/demo builds the programs and nothing else (no test, benchmark or
# fuzz target; the man pages' build tools in tools/ aside), in a build folder of its own, and its "Manual:" line names
# every man page. Asked with --dry-run, which configures and lists what the
# build would make.
#   usage: demo_test.sh SOURCE_DIR "PROGRAMS" "PAGES"
set -euo pipefail
source_dir=${1:?usage: demo_test.sh SOURCE_DIR PROGRAMS PAGES}
read -r -a programs <<<"${2:?programs}"
read -r -a pages <<<"${3:?pages}"
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
fail=0
say() { echo "$*" >&2; fail=1; }

out=$(GV_BUILD="$build" "$source_dir/scripts/demo" --dry-run </dev/null) || { echo "$out" >&2; exit 1; }

# The executables it would link are the programs, each once, and the build
# tools the man pages are made with (tools/: man_keys writes gvedit(1)'s key
# summary), which are never installed.
linked=$(sed -n 's/^Linking CXX executable //p' <<<"$out" | grep -v '^tools/' | LC_ALL=C sort)
expected=$(for p in "${programs[@]}"; do echo "bin/$p"; done | LC_ALL=C sort)
[ "$linked" = "$expected" ] || say "the demo would link other than the programs:
$(diff <(echo "$expected") <(echo "$linked"))"
others=$(sed -n '/^Would build:$/,/^Manual:/p' <<<"$out" | grep -Ei 'test|bench|fuzz|keyshow|gvtables' || true)
[ -z "$others" ] || say "the demo would build: $others"
grep -q '^GV_TESTS:BOOL=OFF$' "$build/CMakeCache.txt" || say "the demo's build has the tests on"
grep -q '^GV_BENCH:BOOL=OFF$' "$build/CMakeCache.txt" || say "the demo's build has the benchmarks on"

manual=$(grep '^Manual: ' <<<"$out" | grep -oE '\bgv[a-z]+\.1\b' | LC_ALL=C sort | tr '\n' ' ')
want=$(for p in "${pages[@]}"; do echo "$p.1"; done | LC_ALL=C sort | tr '\n' ' ')
[ "$manual" = "$want" ] || say "the Manual line names '$manual', not '$want'"
exit $fail
