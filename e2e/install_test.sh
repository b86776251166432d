#!/usr/bin/env bash
# cmake --install into a temporary prefix: exactly the programs in bin, their
# man pages in share/man/man1 and the documents in share/doc/grimvale-tools,
# nothing of the tests; the programs as the build made them, and stripped
# with --strip; each installed program tells its version, man finds the
# pages there, and the installed programs run in a sample world, check it
# clean and dump it.
#   usage: install_test.sh BUILD_DIR VERSION "PROGRAMS" "PAGES"
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR VERSION PROGRAMS PAGES}
version=${2:?version}
read -r -a programs <<<"${3:?programs}"
read -r -a pages <<<"${4:?pages}"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail=0
say() { echo "$*" >&2; fail=1; }

cmake --install "$build" --prefix "$prefix/usr" >/dev/null

expected=$( { for p in "${programs[@]}"; do echo "usr/bin/$p"; done
              for p in "${pages[@]}"; do echo "usr/share/man/man1/$p.1.gz"; done
              for p in "${programs[@]}"; do echo "usr/share/bash-completion/completions/$p"; done
              for d in copyright changelog.gz dump.md world.md gvdump-record.schema.json gvdump-schema.schema.json; do echo "usr/share/doc/grimvale-tools/$d"; done
            } | sort)
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$installed" = "$expected" ] || say "installed files differ from what should be:
$(diff <(echo "$expected") <(echo "$installed"))"

for p in "${programs[@]}"; do
  got=$("$prefix/usr/bin/$p" --version </dev/null) || say "$p --version failed"
  got=${got%%$'\n'*}  # the first line: name and version
  [ "$got" = "$p (Grimvale tools) $version" ] || say "$p --version says '$got', not '$p (Grimvale tools) $version'"
  [ -f "$prefix/usr/share/man/man1/$p.1.gz" ] || say "$p has no man page"
done

# The default install keeps the programs as the build type made them;
# --strip strips them (symbols and the compiler's .comment).
for p in "${programs[@]}"; do
  cmp -s "$build/bin/$p" "$prefix/usr/bin/$p" || say "installed $p differs from the built one"
done
cmake --install "$build" --prefix "$prefix/stripped" --strip >/dev/null
for p in "${programs[@]}"; do
  sections=$(readelf -S -W "$prefix/stripped/bin/$p")
  for s in .symtab .debug_info .comment; do
    ! grep -qF " $s " <<<"$sections" || say "$p installed with --strip keeps $s"
  done
  "$prefix/stripped/bin/$p" --version >/dev/null </dev/null || say "stripped $p does not run"
done

# man finds an installed page by its name.
text=$(MANWIDTH=80 man -M "$prefix/usr/share/man" -P cat gvedit 2>&1) || say "man gvedit failed: $text"
grep -q "gvedit - the Grimvale world editor" <<<"$text" || say "man gvedit did not show the installed page"

# The installed programs do the order of work in a sample world.
bin="$prefix/usr/bin"
"$bin/gvworld" "$prefix/world" >/dev/null </dev/null || say "installed gvworld failed"
(cd "$prefix/world" && "$bin/gvsort" >/dev/null </dev/null) || say "installed gvsort failed"
(cd "$prefix/world" && printf '\033' | "$bin/gvedit" >/dev/null) || say "installed gvedit failed"
saved=$(cd "$prefix/world" && "$bin/gvconv" </dev/null) || say "installed gvconv failed"
grep -q "Saved: 57" <<<"$saved" || say "installed gvconv did not save the sample world's 57 records"
# ... and the installed checker finds nothing wrong with what they left.
checked=$(cd "$prefix/world" && "$bin/gvcheck") || say "installed gvcheck found problems or failed: $checked"
[ "$checked" = "gvcheck: 0 problems, 0 notes" ] || say "installed gvcheck says: $checked"
# The installed dump of the world, loaded back, changes nothing.
(cd "$prefix/world" && "$bin/gvdump" >"$prefix/world.txt") || say "installed gvdump failed"
[ -s "$prefix/world.txt" ] || say "installed gvdump wrote nothing"
loaded=$(cd "$prefix/world" && "$bin/gvload" <"$prefix/world.txt") || say "installed gvload failed: $loaded"
grep -q "^Nothing to change" <<<"$loaded" || say "installed gvload of the world's own dump says: $loaded"
exit $fail
