// The bridge between the PC screen and keyboard of platform/ and the real
// world: terminal mode when stdin is a terminal (drawn on stdout, or on the
// terminal itself when stdout is a file or a pipe, which then gets the final
// screen), headless mode otherwise (keys from stdin, the final screen printed
// at the end). A terminal whose TERM is unset or "dumb" is refused.
//
// Terminal mode follows the terminal's conventions: NO_COLOR draws without
// colour, a locale that is not UTF-8 gets ASCII and the line-drawing set, and
// keys typed while the terminal is too small for the screen are dropped.
//
// Terminal mode puts the terminal in raw mode on the alternate screen, draws
// video memory through the renderer when the program waits for a key or
// delays (and at most about 30 times a second while it polls), reads keys
// through the key decoder, and gives the terminal back as it was at every
// end: a normal end, a run-time error, an uncaught exception, exit(), and
// SIGINT, SIGTERM, SIGHUP, SIGQUIT. Ctrl+Z suspends with the terminal given
// back; fg takes it again and draws the whole screen. Its signal handlers
// are in tty_signals.cpp, the final screen's text in platform/final_screen.h,
// the hold on ending signals in platform/signals.h.
#pragma once
#include "platform/final_screen.h"  // the final screen tty_end prints

namespace platform {

enum class TtyMode { Headless, Terminal };

// Chooses the mode and installs the input source, the render hooks and the
// signal handlers. Refuses a terminal that cannot show the screen with
// ProgramEnd{kExitNoScreen}, the terminal untouched. With pastes, terminal
// mode asks the terminal for bracketed paste while it holds it (a paste then
// reaches the key buffer between scan::PasteBegin and scan::PasteEnd);
// headless input is the same either way.
void tty_begin(bool pastes = false);
// Restores the terminal (terminal mode) and prints the final screen to stdout.
// Safe to call more than once; only the first call after tty_begin acts.
void tty_end();
TtyMode tty_mode();
// The errno of the first write to stdout that failed (the final screen, or
// the terminal's output); 0 when none did.
int output_error();

}  // namespace platform
