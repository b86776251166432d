#!/usr/bin/env bash
# cpack -G DEB: the package holds exactly the programs and their man pages
# under /usr, says what it is, depends on the shared libraries the programs
# link (found by the shared-library scan), and its programs run.
#   usage: package_test.sh BUILD_DIR VERSION "PROGRAMS" "PAGES"
set -euo pipefail
build=${1:?usage: package_test.sh BUILD_DIR VERSION PROGRAMS PAGES}
version=${2:?version}
read -r -a programs <<<"${3:?programs}"
read -r -a pages <<<"${4:?pages}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail=0
say() { echo "$*" >&2; fail=1; }

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
shopt -s nullglob
debs=("$out"/grimvale-tools_"$version"_*.deb)
[ ${#debs[@]} -eq 1 ] || { say "no package grimvale-tools_${version}_*.deb in: $(ls "$out")"; exit 1; }
deb=${debs[0]}

expected=$( { for p in "${programs[@]}"; do echo "./usr/bin/$p"; done
              for p in "${pages[@]}"; do echo "./usr/share/man/man1/$p.1.gz"; done; } | sort)
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$listed" = "$expected" ] || say "the package's files differ from what should be:
$(diff <(echo "$expected") <(echo "$listed"))"

[ "$(dpkg-deb -f "$deb" Package)" = grimvale-tools ] || say "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || say "wrong version: $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || say "wrong section"
description=$(dpkg-deb -f "$deb" Description)
grep -q "^tools to maintain the world of the Grimvale BBS game" <<<"$description" || say "no summary: $description"
for p in gvedit gvsort gvconv gvworld gvcheck gvdump gvload gvhistory; do
  grep -q "$p" <<<"$description" || say "the description does not name $p: $description"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6; do
  grep -q "$lib (>= " <<<"$depends" || say "Depends lacks $lib: $depends"
done

dpkg-deb -x "$deb" "$out/root"
for p in "${programs[@]}"; do
  got=$("$out/root/usr/bin/$p" --version </dev/null) || say "packaged $p --version failed"
  [ "$got" = "$p $version" ] || say "packaged $p --version says '$got'"
done
exit $fail
