# Shared by the tmux end-to-end tests: a private tmux server, a pane named gv
# with an interactive shell in it, and checks that wait for what the pane
# shows. Source it with the name for the work folder:
#   . "$(dirname "$0")/tmux_lib.sh" gv-tmux
# Exits 77 (skipped) where tmux is not installed. Paths typed into the shell
# go through q, so that a folder named it's (or worse) is typed as it is.
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed: skipped"
  exit 77
fi
if locale -a 2>/dev/null | grep -qix 'c.utf-\?8'; then export LC_ALL=C.UTF-8; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/${1:-gv-tmux}.XXXXXX")
sock=$work/tmux.sock
tm() { tmux -S "$sock" "$@"; }
cleanup() {
  tm kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() {
  failed=$((failed + 1))
  echo "FAIL: $1"
  echo "--- pane ---"
  pane
  echo "------------"
}

pane() { tm capture-pane -p -t gv; }
pane_colours_raw() { tm capture-pane -p -e -t gv; }
# The pane with the colours of its glyphs: a colour change that only blanks
# show is dropped (a blank shows its background only, so the renderer may
# leave another foreground on it), and a colour set again is kept once.
pane_colours() {
  pane_colours_raw | perl -pe 's/\e\[[0-9;]*m( +)(?=\e|$)/$1/g; 1 while s/(\e\[[0-9;]*m)([^\e]*)\1/$1$2/;'
}
pane_line() { pane | sed -n "$1p"; }
flag() { tm display -p -t gv "#{$1}"; }
alternate_on() { flag alternate_on; }

# Waits up to 15 s for a line of the pane that is exactly the text, for the
# pane to hold the text, or for the pane with colours to hold it.
wait_for() {
  local i
  for i in $(seq 150); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
pane_has_line() { pane | grep -qxF -- "$1"; }
pane_has_text() { pane | grep -qF -- "$1"; }
pane_has_colour() { pane_colours | grep -qF -- "$1"; }
wait_line() { wait_for pane_has_line "$1"; }
wait_text() { wait_for pane_has_text "$1"; }
wait_colour() { wait_for pane_has_colour "$1"; }
check_line() { if wait_line "$2"; then pass "$1"; else fail "$1: no line '$2'"; fi; }
check_text() { if wait_text "$2"; then pass "$1"; else fail "$1: no '$2'"; fi; }
check_colour() { if wait_colour "$2"; then pass "$1"; else fail "$1: no $(printf '%q' "$2")"; fi; }

# A word for the shell in the pane, quoted whatever it holds.
q() { printf '%q' "$1"; }
type_line() { tm send-keys -t gv -l "$1"; tm send-keys -t gv Enter; }

# An 80x25 pane with bash in it: no rc files, a known prompt, a clean
# environment. Fails when the prompt does not show.
start_shell() {
  printf '%s\n' "PS1='gv\$ '" >"$work/rc"
  tm -f /dev/null new-session -d -x 80 -y 25 -s gv \
    env -i "PATH=$PATH" "HOME=$work" TERM=screen LANG=C.UTF-8 bash --noprofile --rcfile "$work/rc" -i
  tm set -g -t gv window-size manual >/dev/null 2>&1
  wait_text 'gv$'
}

# The start of a typed line that saves the terminal's modes for
# check_back_to_normal; the program follows it on the same line.
save_modes() { rm -f "$work/before" "$work/after"; printf 'stty -g > %s; ' "$(q "$work/before")"; }

# After the program has ended, at the prompt: the normal screen, the cursor
# shown, the exit code, the modes as before, a shell that answers.
check_back_to_normal() {
  local what=$1 rc=$2 i
  for i in $(seq 150); do [ "$(alternate_on)" = 0 ] && break; sleep 0.1; done
  if [ "$(alternate_on)" = 0 ]; then pass "$what: alternate screen left"; else fail "$what: still on the alternate screen"; fi
  if [ "$(flag cursor_flag)" = 1 ]; then pass "$what: cursor shown"; else fail "$what: cursor still hidden"; fi
  type_line "echo rc=\$?; stty -g > $(q "$work/after")"
  check_line "$what: exit code $rc" "rc=$rc"
  for i in $(seq 50); do [ -s "$work/after" ] && break; sleep 0.1; done
  if [ -s "$work/after" ] && cmp -s "$work/before" "$work/after"; then
    pass "$what: terminal modes as before"
  else
    fail "$what: terminal modes changed: $(cat "$work/before" 2>/dev/null) -> $(cat "$work/after" 2>/dev/null)"
  fi
  type_line "echo prompt-\$((6*7))"
  check_line "$what: the shell answers" "prompt-42"
}
