#!/usr/bin/env bash
# cpack -G DEB: the package holds exactly the programs, their man pages and
# the documents under /usr, says what it is and who keeps it, depends on the
# shared libraries the programs link (found by the shared-library scan), its
# programs are stripped and hardened, and they run.
# The hardening is checked in a hardened build (HARDENED ON), the one a
# package is made from.
#   usage: package_test.sh BUILD_DIR VERSION "PROGRAMS" "PAGES" MAINTAINER HARDENED
set -euo pipefail
build=${1:?usage: package_test.sh BUILD_DIR VERSION PROGRAMS PAGES}
version=${2:?version}
read -r -a programs <<<"${3:?programs}"
read -r -a pages <<<"${4:?pages}"
maintainer=${5:?maintainer}
hardened=${6:?hardened: ON or OFF}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail=0
say() { echo "$*" >&2; fail=1; }

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
shopt -s nullglob
debs=("$out"/grimvale-tools_"$version"_*.deb)
[ ${#debs[@]} -eq 1 ] || { say "no package grimvale-tools_${version}_*.deb in: $(ls "$out")"; exit 1; }
deb=${debs[0]}

doc=usr/share/doc/grimvale-tools
expected=$( { for p in "${programs[@]}"; do echo "./usr/bin/$p"; done
              for p in "${pages[@]}"; do echo "./usr/share/man/man1/$p.1.gz"; done
              for p in "${programs[@]}"; do echo "./usr/share/bash-completion/completions/$p"; done
              for d in copyright changelog.gz dump.md world.md gvdump-record.schema.json gvdump-schema.schema.json; do echo "./$doc/$d"; done
            } | sort)
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$listed" = "$expected" ] || say "the package's files differ from what should be:
$(diff <(echo "$expected") <(echo "$listed"))"

[ "$(dpkg-deb -f "$deb" Package)" = grimvale-tools ] || say "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || say "wrong version: $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || say "wrong section: $(dpkg-deb -f "$deb" Section)"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || say "wrong maintainer: $(dpkg-deb -f "$deb" Maintainer)"
grep -q '^https://' <<<"$(dpkg-deb -f "$deb" Homepage)" || say "no home page: $(dpkg-deb -f "$deb" Homepage)"
description=$(dpkg-deb -f "$deb" Description)
grep -q "^tools to maintain the world of the Grimvale BBS game" <<<"$description" || say "no summary: $description"
for p in gvedit gvsort gvconv gvworld gvcheck gvdump gvload gvdiff gvmerge gvhistory; do
  grep -q "$p" <<<"$description" || say "the description does not name $p: $description"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6; do
  grep -q "$lib (>= " <<<"$depends" || say "Depends lacks $lib: $depends"
done

dpkg-deb -x "$deb" "$out/root"
# The copyright file in Debian's machine-readable form, with LICENSE's
# copyright line; the changelog of this version.
copyright="$out/root/$doc/copyright"
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  say "the copyright file is not machine-readable"
holders=$(sed -n 's/^Copyright (c) //p' "$(dirname "$0")/../LICENSE" | head -n 1)
grep -qxF "Copyright: $holders" "$copyright" || say "the copyright file lacks 'Copyright: $holders'"
grep -qx 'License: Expat' "$copyright" || say "the copyright file names no licence"
gzip -dc "$out/root/$doc/changelog.gz" | head -n 1 | grep -q "^grimvale-tools ($version) " ||
  say "changelog.gz does not begin with version $version"
for p in "${programs[@]}"; do
  # Read whole before grep looks: grep -q would end a pipe early.
  elf=$(readelf -S -h -d -l --dyn-syms -W "$out/root/usr/bin/$p")
  ! grep -qF ' .symtab ' <<<"$elf" || say "packaged $p is not stripped"
  ! grep -qF ' .comment ' <<<"$elf" || say "packaged $p keeps .comment"
  [ "$hardened" = ON ] || continue
  grep -q 'Type: *DYN' <<<"$elf" || say "packaged $p is no position-independent executable"
  grep -q 'BIND_NOW' <<<"$elf" || say "packaged $p is not linked with -z now"
  grep -q 'GNU_RELRO' <<<"$elf" || say "packaged $p has no RELRO"
  grep -qE '__[a-z]+_chk@' <<<"$elf" || say "packaged $p uses no fortified functions"
done
for p in "${programs[@]}"; do
  got=$("$out/root/usr/bin/$p" --version </dev/null) || say "packaged $p --version failed"
  got=${got%%$'\n'*}  # the first line: name and version
  [ "$got" = "$p (Grimvale tools) $version" ] || say "packaged $p --version says '$got'"
done
exit $fail
