#!/usr/bin/env bash
# gvedit in a real terminal (an 80x25 tmux pane): a paste is text. Pasted
# into the main menu it does nothing; pasted into the value entry of an item's
# NAME, with a line break and a q in it, it is typed into the box (the line
# break dropped) and the entry stays open. The update file is then compared
# byte for byte with the one a headless run gets from the same answer typed
# plainly. Also: the terminal's cursor shows at the typing position in every
# typed line (value entry, go to, extract name) and is hidden again after it.
#   usage: gvedit_paste_tmux_test.sh BIN_DIR     (exit 77: tmux not installed)
set -u
bin=${1:?usage: gvedit_paste_tmux_test.sh BIN_DIR}
bin=$(cd "$bin" && pwd)
. "$(dirname "$0")/tmux_lib.sh" gv-paste-tmux

pasted=$work/pasted
typed=$work/typed
if ! "$bin/gvworld" "$pasted" >/dev/null || ! (cd "$pasted" && "$bin/gvsort" >/dev/null </dev/null); then
  echo "FAIL: the sample world cannot be made"
  exit 1
fi
cp -R "$pasted" "$typed"
cp "$pasted/QFHUPDAT.DAT" "$work/original.DAT"

if ! start_shell; then
  fail "the shell in tmux starts"
  exit 1
fi

esc=$'\e'
pad=$(printf '%28s' '')
menu_top="$pad╔══════════──────────┐"

# tmux wraps the buffer in the paste marks only for a program that asked.
paste_text() {
  tm set-buffer -b gvpaste -- "$1"
  tm paste-buffer -p -d -b gvpaste -t gv
}
cursor_at() { [ "$(flag cursor_flag)" = 1 ] && [ "$(flag cursor_x),$(flag cursor_y)" = "$1" ]; }
check_cursor() { if wait_for cursor_at "$2"; then pass "$1"; else fail "$1: cursor $(flag cursor_flag) at $(flag cursor_x),$(flag cursor_y), not at $2"; fi; }
cursor_hidden() { [ "$(flag cursor_flag)" = 0 ]; }
check_hidden() { if wait_for cursor_hidden; then pass "$1"; else fail "$1: the cursor still shows"; fi; }

type_line "clear; cd $(q "$pasted"); $(save_modes)$(q "$bin/gvedit")"
if wait_line "$menu_top"; then pass "gvedit shows its menu"; else fail "gvedit shows its menu"; fi

# --- In the menu a paste is no key ------------------------------------------------
paste_text "$(printf 'Old Blade\nq')"
tm send-keys -t gv Down
check_colour "after a paste in the menu, Down moves the highlight" "${esc}[96mEdit Classes "
if pane_has_line "$menu_top"; then pass "the paste left the menu as it was"; else fail "the paste left the menu"; fi

# --- A paste into NAME ------------------------------------------------------------
tm send-keys -t gv Down Right
check_text "Edit Items opens an editor" "Rusted Sword"
tm send-keys -t gv Down F2
check_text "the value entry's prompt" "Enter new value, hit Enter to keep old value"
check_cursor "value entry: the cursor at the start of the box" "2,23"
tm send-keys -t gv -l "A"
check_cursor "value entry: the cursor after a typed letter" "3,23"
paste_text "$(printf 'Old Blade\nq')"
check_text "the paste is in the box, the line break left out" "AOld Bladeq"
check_text "the entry is still open" "Enter new value, hit Enter to keep old value"
check_cursor "value entry: the cursor after the paste" "13,23"
tm send-keys -t gv Enter
check_text "Enter stores the name" "AOld Bladeq"
check_hidden "the cursor is hidden again after the entry"

# --- Save (go to moves on and drops what is not saved) ------------------------
tm send-keys -t gv F8
check_text "F8 saves" "Saved"
tm send-keys -t gv x

# --- Go to and extract name -------------------------------------------------------
tm send-keys -t gv g
check_text "go to's prompt" "Enter block # to goto"
check_cursor "go to: the cursor in the box" "2,23"
tm send-keys -t gv -l "12"
check_cursor "go to: the cursor after the number" "4,23"
tm send-keys -t gv Escape
check_hidden "go to: the cursor hidden after Esc"
tm send-keys -t gv F10
check_text "extract's prompt" "Enter file name to extract to"
check_cursor "extract: the cursor in the box" "2,23"
tm send-keys -t gv Escape
check_hidden "extract: the cursor hidden after Esc"

# --- Leave ------------------------------------------------------------------------
tm send-keys -t gv q
check_line "back in the menu" "$menu_top"
tm send-keys -t gv Escape
check_line "closing screen" "Thanks for using Grimvale Editor 98!"
check_back_to_normal "paste" 0

# The same answer typed plainly, headless.
keys="${esc}[B${esc}[B${esc}[C${esc}[B${esc}OQAOld Bladeq"$'\r'"${esc}[19~xq${esc}"
if (cd "$typed" && printf '%s' "$keys" | "$bin/gvedit" >/dev/null 2>&1); then
  pass "the headless run ends normally"
else
  fail "the headless run ends normally"
fi
if cmp -s "$pasted/QFHUPDAT.DAT" "$typed/QFHUPDAT.DAT"; then
  pass "the update file is the one of the answer typed plainly"
else
  fail "the update file differs from the one of the answer typed plainly"
fi
if cmp -s "$pasted/QFHUPDAT.DAT" "$work/original.DAT"; then fail "the paste changed nothing"; else pass "the paste reached the file"; fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
