#!/usr/bin/env bash
# Each program's bash completion (made by NAME --bash-completion), run in a
# bash of its own as bash runs it on Tab: COMP_WORDS and COMP_CWORD set, the
# function called, COMPREPLY read. "--" offers exactly the long options the
# program's --help lists; values and operands as the cases below say.
#   usage: completion_test.sh BIN_DIR COMPLETION_DIR "PROGRAMS"
set -euo pipefail
bin=${1:?usage: completion_test.sh BIN_DIR COMPLETION_DIR PROGRAMS}
dir=${2:?completion dir}
read -r -a programs <<<"${3:?programs}"
bin=$(cd "$bin" && pwd)
dir=$(cd "$dir" && pwd)
fail=0
say() { echo "$*" >&2; fail=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A folder to complete operands in: a folder, a file, and both named like options.
mkdir "$work/world" "$work/-odd-folder"
touch "$work/dump.txt" "$work/-odd-file"

# The completion of the command line PROGRAM WORD... (the last word is the
# one the cursor is on), sorted, one a line.
complete_line() {
  local program=$1
  shift
  (cd "$work" && bash --norc --noprofile -c '
    source "$1" || exit 1
    program=$2
    shift 2
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$#
    "_${program}_complete"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$dir/$program" "$program" "$@") | sed '/^$/d' | LC_ALL=C sort
}

# check NAME EXPECTED PROGRAM WORD...: EXPECTED is space-separated.
check() {
  local name=$1 expected=$2
  shift 2
  local got
  got=$(complete_line "$@" | tr '\n' ' ' | sed 's/ $//')
  expected=$(tr ' ' '\n' <<<"$expected" | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$expected" ] || say "$name: '$*' completes to '$got', not '$expected'"
}

kinds="actions classes items messages monsters players races rooms shops spells texts"

for p in "${programs[@]}"; do
  [ -f "$dir/$p" ] || { say "$p: no completion in $dir"; continue; }
  # Registered for the command's name, as bash-completion's loader expects.
  registered=$(bash --norc --noprofile -c 'source "$1" && complete -p "$2"' _ "$dir/$p" "$p") ||
    say "$p: the script registers no completion"
  [ "$registered" = "complete -F _${p}_complete $p" ] || say "$p: registers '$registered'"
  # The long options of --help's Options part, and only those.
  listed=$("$bin/$p" --help | sed -n '/^Options:$/,/^$/p' | sed -nE 's/^  (-[A-Za-z], |    )(--[a-z0-9-]+).*/\2/p' |
    tr '\n' ' ')
  [ -n "$listed" ] || say "$p: --help lists no options"
  check "$p options" "$listed" "$p" --
done

check "a name begun" "--kind" gvdump --k
check "the kinds of --kind" "$kinds" gvdump --kind ""
check "a kind begun" "items" gvdump --kind it
check "a kind after '=' as its own word" "$kinds" gvdump --kind =
check "a kind begun after '='" "spells" gvdump --kind = sp
check "a kind in one word with its option" "--kind=spells" gvdump --kind=sp
check "a number: nothing to offer" "" gvdump --block ""
check "the formats of --format" "json text" gvcheck --format ""
check "files and folders as operands" "-odd-file -odd-folder dump.txt world" gvdump ""
check "folders only as operands" "-odd-folder world" gvcheck ""
check "after -- even what begins with -" "-odd-folder" gvworld -- -
check "after -- no options" "" gvedit -- -
check "no operands to a program that takes none" "" gvsort ""
check "the common options" "--help --version" gvconv --
exit $fail
