#!/usr/bin/env bash
# keyshow in a real terminal: an 80x25 tmux pane with an interactive shell.
# Types keys with send-keys, reads the pane with capture-pane, and checks
# glyphs, colours, decoded keys, sizes, and that the terminal is back to
# normal after every kind of end. Needs no terminal of its own.
#   usage: tmux_test.sh path/to/keyshow     (exit 77: tmux not installed)
set -u
keyshow=${1:?usage: tmux_test.sh path/to/keyshow}
. "$(dirname "$0")/tmux_lib.sh" gv-tmux

# keyshow is started through a script that notes its pid.
printf '#!/bin/sh\necho $$ > %s\nexec %s\n' "$(q "$work/pid")" "$(q "$keyshow")" >"$work/ks"
chmod +x "$work/ks"

if ! start_shell; then
  fail "the shell in tmux starts"
  exit 1
fi

# Starts keyshow from the shell with the given environment; the terminal's
# modes are saved before.
start_keyshow() {
  rm -f "$work/pid"
  type_line clear
  type_line "$(save_modes)$1 $(q "$work/ks")"
  wait_text 'Grimvale key test' && wait_line 'Keys read: 0'
}

# --- The screen: glyphs and colours ----------------------------------------
if start_keyshow ""; then pass "keyshow starts"; else fail "keyshow starts"; fi
box_top="╔$(printf '═%.0s' $(seq 78))╗"
check_line "double box" "$box_top"
check_text "symbols of bytes 1 to 31 and 127" "║ ☺☻♥♦♣♠○♂♀♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"
check_text "single box, shades, letters" "║ ┌─┬─┐ ░▒▓█ é£ß"
check_text "colour labels" "c00 c01 c02 c03 c04 c05 c06 c07 c08 c09 c10 c11 c12 c13 c14 c15"

colours=$(pane_colours)
expect_colour() {
  if printf '%s' "$colours" | grep -qF -- "$2"; then pass "colour: $1"; else fail "colour: $1: no $(printf '%q' "$2")"; fi
}
esc=$'\e'
expect_colour "white title" "${esc}[97m${esc}[40mGrimvale key test"
expect_colour "light cyan box" "${esc}[96m╔"
expect_colour "blue" "${esc}[34mc01 "
expect_colour "brown" "${esc}[33mc06 "
expect_colour "dark grey" "${esc}[90mc08 "
expect_colour "light red" "${esc}[91mc12 "
expect_colour "yellow" "${esc}[93mc14 "
expect_colour "blue background" "${esc}[44m b1 "
expect_colour "cyan background" "${esc}[46m b3 "
expect_colour "blink" "${esc}[5m${esc}[91mBLINK"

# --- Keys ------------------------------------------------------------------
n=0
key() {
  local name=$1 expect=$2
  shift 2
  tm send-keys -t gv "$@"
  n=$((n + 1))
  check_line "key $name" "Key $n: $expect"
}
key Up "code 0 scan 72" Up
key Down "code 0 scan 80" Down
key Left "code 0 scan 75" Left
key Right "code 0 scan 77" Right
key Home "code 0 scan 71" Home
key End "code 0 scan 79" End
key PgUp "code 0 scan 73" PPage
key PgDn "code 0 scan 81" NPage
key Ins "code 0 scan 82" IC
key Del "code 0 scan 83" DC
for f in 1 2 3 4 5 6 7 8 9 10; do key "F$f" "code 0 scan $((58 + f))" "F$f"; done
key Esc "code 27 scan 0" Escape
key Enter "code 13 scan 0" Enter
key Backspace "code 8 scan 0" BSpace
key "UTF-8 letter" "code 130 scan 0" -l "é"
key "Ctrl+Up" "code 0 scan 72" C-Up
key "letter" "code 65 scan 0" A

# --- Idle: no CPU ----------------------------------------------------------
pid=$(cat "$work/pid" 2>/dev/null)
if [ -n "$pid" ] && [ -r "/proc/$pid/stat" ]; then
  hz=$(getconf CLK_TCK)
  cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
  t0=$(cpu)
  sleep 2
  t1=$(cpu)
  used=$((t1 - t0))
  echo "idle CPU of keyshow over 2 s: $used ticks of 1/$hz s ($((used * 100 / (2 * hz)))% of one core)"
  # A busy wait would take the whole core; the poll-based wait takes ~nothing.
  if [ "$used" -le $((2 * hz / 10)) ]; then pass "idle program uses no CPU to speak of"; else fail "idle program busy: $used ticks in 2 s"; fi
else
  fail "keyshow's pid"
fi

# --- Sizes -----------------------------------------------------------------
tm resize-window -t gv -x 70 -y 20
check_text "too small: notice" "needs 80x24, is 70x20."
tm resize-window -t gv -x 80 -y 24
check_line "80x24: screen back" "$box_top"
if pane | grep -qF 'Grimvale key test'; then pass "80x24: row 1 shown"; else fail "80x24: row 1 shown"; fi
tm resize-window -t gv -x 80 -y 25
check_line "80x25 again" "$box_top"

# --- A delay draws the screen ------------------------------------------------
tm send-keys -t gv w
check_line "during a delay" "Waiting..."
check_line "after the delay" "Done."

# --- Normal end ------------------------------------------------------------
tm send-keys -t gv q
check_back_to_normal "normal end" 0
check_line "final screen printed" "Bye."

# --- Ctrl+C ----------------------------------------------------------------
if start_keyshow ""; then
  tm send-keys -t gv C-c
  check_back_to_normal "Ctrl+C" 130
else
  fail "keyshow starts for Ctrl+C"
fi

# --- Run-time error ----------------------------------------------------------
if start_keyshow ""; then
  tm send-keys -t gv e
  check_back_to_normal "run-time error" 100
  check_line "error line on stderr" "keyshow: runtime error 100 (disk read error): KEYSHOW.DAT: test error"
else
  fail "keyshow starts for the run-time error"
fi

# --- Uncaught exception ------------------------------------------------------
if start_keyshow ""; then
  tm send-keys -t gv x
  check_back_to_normal "exception" 70
  check_line "exception line on stderr" "keyshow: internal error: test exception"
  check_line "a bug to report" "keyshow: this is a bug in keyshow; please report it with the line above"
  check_text "where to report it" "keyshow: report bugs at https://"
else
  fail "keyshow starts for the exception"
fi

# --- Ctrl+Z and fg -----------------------------------------------------------
# Without the list around it, so that the shell stops only keyshow.
type_line clear
type_line "$(save_modes)$(q "$work/ks")"
if wait_line 'Keys read: 0'; then
  tm send-keys -t gv A
  wait_line "Key 1: code 65 scan 0"
  tm send-keys -t gv C-z
  check_text "Ctrl+Z: stopped" "Stopped"
  if [ "$(alternate_on)" = 0 ]; then pass "Ctrl+Z: alternate screen left"; else fail "Ctrl+Z: still on the alternate screen"; fi
  type_line "stty -g > $(q "$work/after"); echo stopped-ok"
  check_line "Ctrl+Z: shell works" "stopped-ok"
  if cmp -s "$work/before" "$work/after"; then pass "Ctrl+Z: modes as before"; else fail "Ctrl+Z: modes changed"; fi
  type_line "fg"
  check_line "fg: whole screen drawn again" "$box_top"
  check_line "fg: the keys shown before" "Key 1: code 65 scan 0"
  tm send-keys -t gv Down
  check_line "fg: keys read again" "Key 2: code 0 scan 80"
  tm send-keys -t gv q
  rm -f "$work/after"
  check_back_to_normal "after fg" 0
else
  fail "keyshow starts for Ctrl+Z"
fi

# --- 8 colours (Linux console) and 24-bit colour ---------------------------
if start_keyshow "TERM=linux"; then
  colours=$(pane_colours)
  expect_colour "linux: dark grey is bold black" "${esc}[1m${esc}[30mc08 "
  expect_colour "linux: light red is red (still bold)" "${esc}[31mc12 "
  expect_colour "linux: white title is bold" "${esc}[1m${esc}[37m${esc}[40mGrimvale key test"
  tm send-keys -t gv q
  check_back_to_normal "linux" 0
fi
if start_keyshow "COLORTERM=truecolor"; then
  colours=$(pane_colours)
  expect_colour "24-bit: brown of the PC palette" "${esc}[38;2;170;85;0mc06 "
  expect_colour "24-bit: blue background" "${esc}[48;2;0;0;170m b1 "
  tm send-keys -t gv q
  check_back_to_normal "truecolor" 0
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
