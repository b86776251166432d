#!/usr/bin/env bash
# Renders each built man page with groff, warnings as errors, and reads it as
# man shows it: the sections a page must have, no line past 80 columns, the
# version in the footer; the operator's manual holds every screen.
#   usage: render_test.sh MAN_DIR VERSION PAGE...
set -euo pipefail
man_dir=${1:?usage: render_test.sh MAN_DIR VERSION PAGE...}
version=${2:?version}
shift 2
fail=0
say() { echo "$*" >&2; fail=1; }

for page in "$@"; do
  src="$man_dir/$page.1"
  [ -f "$src" ] || { say "$page: $src was not built"; continue; }
  if ! warnings=$(groff -man -Tutf8 -ww -z "$src" 2>&1) || [ -n "$warnings" ]; then
    say "$page: groff warns: $warnings"
  fi
  text=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -P cat -l "$src" 2>&1 | col -b)
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES "REPORTING BUGS" AUTHORS COPYRIGHT "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || say "$page: no $section section"
  done
  grep -qE "^       $page - [a-z]" <<<"$text" || say "$page: the NAME line does not name $page"
  grep -qF "Grimvale tools $version" <<<"$text" || say "$page: the footer lacks the version $version"
  grep -qF "Report bugs at https://" <<<"$text" || say "$page: REPORTING BUGS gives no address"
  grep -qE "^       Copyright \(c\) [0-9]{4} " <<<"$text" || say "$page: COPYRIGHT lacks the copyright line"
  grep -qF "MIT licence" <<<"$text" || say "$page: COPYRIGHT does not name the licence"
  ! grep -qi "all rights reserved" <<<"$text" || say "$page: says all rights reserved"
  long=$(awk 'length($0) > 80' <<<"$text")
  [ -z "$long" ] || say "$page: lines wider than 80 columns: $long"
  if [ "$page" = gvedit ]; then
    for section in "KEY SUMMARY" EXAMPLES "THE ORDER OF WORK" "START-UP" "THE MAIN MENU" "THE RECORD EDITORS" "LOOK-UPS" \
                   "THE PICKER" "THE VALUE ENTRY" "THE LINE EDITOR" "GO TO" "EXTRACT" ENVIRONMENT CAVEATS; do
      grep -qx "$section" <<<"$text" || say "gvedit: no $section section"
    done
    for word in TERM COLORTERM NO_COLOR ESCDELAY LC_ALL "cp -u" make rsync "adds or deletes a record"; do
      grep -qF "$word" <<<"$text" || say "gvedit: $word is not mentioned"
    done
  fi
done
exit $fail
