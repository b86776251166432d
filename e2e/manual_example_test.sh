#!/usr/bin/env bash
# The first session of gvedit(1)'s EXAMPLES, done as the page says: the keys
# of its printf line (taken from the rendered page) on a fresh sample world,
# then its gvconv, gvdump and gvcheck lines, each giving what its comment says.
#   usage: manual_example_test.sh BIN_DIR MAN_DIR
set -euo pipefail
bin=${1:?usage: manual_example_test.sh BIN_DIR MAN_DIR}
man_dir=${2:?man dir}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
say() { echo "$*" >&2; fail=1; }

page=$(MANWIDTH=200 MAN_KEEP_FORMATTING= man -P cat -l "$man_dir/gvedit.1" 2>/dev/null | col -bx)
example=$(sed -n '/^EXAMPLES$/,/^CAVEATS$/p' <<<"$page")
keys_line=$(grep -E "^ +printf '.*' \| gvedit$" <<<"$example" | sed -E 's/^ +//') ||
  { echo "no printf line in EXAMPLES" >&2; exit 1; }
keys=$(sed -E "s/^printf '(.*)' \| gvedit$/\1/" <<<"$keys_line")

"$bin/gvworld" "$work/hollowmere" >/dev/null
cd "$work/hollowmere"
"$bin/gvsort" >/dev/null </dev/null
before=$("$bin/gvdump" --kind items --block 87 | grep PRICE)
[ "$before" = "  PRICE = 15" ] || say "the sword's price is '$before' before the session, not 15 as the page says"
# shellcheck disable=SC2059 # the keys are the page's printf format
printf "$keys" | "$bin/gvedit" >/dev/null || say "gvedit ended with $? on the page's keys"
"$bin/gvconv" >/dev/null </dev/null || say "gvconv failed"
# Each further command of the example, with what its comment says it prints.
while IFS= read -r line; do
  command=$(sed -E 's/ *#.*$//' <<<"$line")
  said=$(sed -nE 's/^[^#]*# (.*)$/\1/p' <<<"$line")
  case "$command" in
    gvdump*|gvcheck*) ;;
    *) continue ;;
  esac
  got=$(PATH="$bin:$PATH" bash -c "$command" </dev/null) || true
  [ "$(sed -E 's/^ +//' <<<"$got")" = "$said" ] || say "'$command' prints '$got', the page says '$said'"
done < <(sed -nE 's/^ +(gv(dump|check)[^#]*#.*)$/\1/p' <<<"$example")
exit $fail
