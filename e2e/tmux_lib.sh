# Shared by the tmux end-to-end tests: a private tmux server, a pane named gv,
# and checks that wait for what the pane shows. Source it with the name for
# the work folder:  . "$(dirname "$0")/tmux_lib.sh" gv-tmux
# Exits 77 (skipped) where tmux is not installed.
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
