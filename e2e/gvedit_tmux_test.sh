#!/usr/bin/env bash
# gvedit in a real terminal: an 80x25 tmux pane, a sample world made by
# gvworld and gvsort. Checks the main menu's frame and colours as a user sees
# them, the cursor keys moving the highlight, an editor opened and left,
# Esc and Quit leaving with the closing screen, a missing file, and the
# terminal back to normal after each end.
#   usage: gvedit_tmux_test.sh BIN_DIR     (exit 77: tmux not installed)
set -u
bin=${1:?usage: gvedit_tmux_test.sh BIN_DIR}
bin=$(cd "$bin" && pwd)
. "$(dirname "$0")/tmux_lib.sh" gv-edit-tmux

# The world.
world=$work/world
if ! "$bin/gvworld" "$world" >/dev/null || ! (cd "$world" && "$bin/gvsort" >/dev/null </dev/null); then
  echo "FAIL: the sample world cannot be made"
  exit 1
fi

if ! start_shell; then
  fail "the shell in tmux starts"
  exit 1
fi

esc=$'\e'
pad=$(printf '%28s' '')
menu_top="$pad╔══════════──────────┐"
menu_bottom="$pad└────────────────────┘"

# Starts gvedit in the world (or another folder) and waits for the menu.
start_gvedit() {
  type_line "clear; cd $(q "${2:-$world}"); $(save_modes)$(q "$bin/gvedit")"
  [ "${1:-menu}" = menu ] || return 0
  wait_line "$menu_top"
}

# The entry (1-13) drawn in light cyan, and the one line of it.
entries=("" "Edit Actions" "Edit Classes" "Edit Items" "Edit Messages" "Edit Mobiles" "Edit Races" "Edit Rooms"
  "Edit Shops" "Edit Spells" "Edit Texts" "Edit Users" "Help" "Quit")
centred() {
  local t=$1 l r
  l=$(((20 - ${#t}) / 2))
  r=$((20 - ${#t} - l))
  printf '%*s%s%*s' "$l" '' "$t" "$r" ''
}
highlight_is() {
  local what=$1 n=$2 i
  check_colour "$what: ${entries[n]} highlighted" "${esc}[96m${entries[n]} "
  # Exactly one entry in light cyan.
  local cyan=0
  for i in $(seq 13); do
    pane_colours | grep -qF "${esc}[96m${entries[i]} " && cyan=$((cyan + 1))
  done
  if [ "$cyan" -eq 1 ]; then pass "$what: one entry highlighted"; else fail "$what: $cyan entries highlighted"; fi
}

# --- The menu: frame and colours -------------------------------------------------
if start_gvedit; then pass "gvedit shows its menu"; else fail "gvedit shows its menu"; fi
check_line "frame top" "$menu_top"
check_line "frame: double side" "$pad║    Edit Actions    │"
check_line "frame: single side" "$pad│    Edit Spells     │"
check_line "frame bottom" "$menu_bottom"
if [ "$(pane | grep -c '^ *[║│].*[│]$')" -eq 13 ]; then pass "thirteen entries"; else fail "thirteen entries"; fi
check_colour "frame in light blue" "$pad${esc}[94m╔══════════"
check_colour "other entries in cyan" "${esc}[36mEdit Classes    ${esc}[94m│"
highlight_is "start" 1
if [ "$(flag alternate_on)" = 1 ]; then pass "alternate screen in use"; else fail "alternate screen in use"; fi
if [ "$(flag cursor_flag)" = 0 ]; then pass "cursor hidden"; else fail "cursor hidden"; fi

# --- Cursor keys ------------------------------------------------------------------
tm send-keys -t gv Up
highlight_is "up on the first" 1
tm send-keys -t gv Down
highlight_is "down" 2
tm send-keys -t gv Down Down
highlight_is "down down" 4
tm send-keys -t gv Up
highlight_is "up" 3
tm send-keys -t gv NPage
highlight_is "page down" 13
tm send-keys -t gv Down
highlight_is "down on the last" 13
tm send-keys -t gv PPage
highlight_is "page up" 1
tm send-keys -t gv a 5 Enter Left
highlight_is "other keys" 1

# --- An editor and back -------------------------------------------------------------
tm send-keys -t gv Down Down Down Down Down
highlight_is "to Edit Races" 6
tm send-keys -t gv Right
check_text "Edit Races opens an editor" "Grimvale Record Editor"
tm send-keys -t gv Escape
check_line "the menu is drawn anew" "$menu_top"
highlight_is "after the editor" 6

# --- A value entry wider than the screen: READ TEXT of an item, 200 wide -------------
tm send-keys -t gv Up Up Up Right
check_text "Edit Items opens an editor" "Rusted Sword"
for _ in $(seq 47); do tm send-keys -t gv Down; done
tm send-keys -t gv F2
check_text "the value entry's prompt" "Enter new value, hit Enter to keep old value"
tm send-keys -t gv -l "$(printf 'a%.0s' $(seq 100))$(printf 'b%.0s' $(seq 50))"
# Characters 75 to 150 in the window, the cursor after them, the marks at its ends.
check_line "the answer scrolls in a window on row 24" "╙◄$(printf 'a%.0s' $(seq 26))$(printf 'b%.0s' $(seq 50)) ►"
if [[ $(pane_line 1) == ╔*"Grimvale Record Editor"* ]]; then pass "the screen did not scroll"; else fail "the screen did not scroll"; fi
tm send-keys -t gv Escape
check_text "Esc leaves the entry" "Rusted Sword"
tm send-keys -t gv Escape
check_line "back in the menu" "$menu_top"

# --- Esc leaves ---------------------------------------------------------------------
tm send-keys -t gv Escape
check_line "closing screen" "Thanks for using Grimvale Editor 98!"
check_back_to_normal "Esc" 0

# --- Quit leaves --------------------------------------------------------------------
if start_gvedit; then
  tm send-keys -t gv NPage Right
  check_line "Quit: closing screen" "Thanks for using Grimvale Editor 98!"
  check_back_to_normal "Quit" 0
else
  fail "gvedit starts for Quit"
fi

# --- A missing file -----------------------------------------------------------------
mkdir -p "$work/broken"
cp "$world"/* "$work/broken/"
rm -f "$work/broken/ZKT07-2.SRT"
start_gvedit no-menu "$work/broken"
check_text "missing file: the message" "PLEASE READ THE DOCUMENTATION"
check_back_to_normal "missing file" 1

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
