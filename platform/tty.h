// The bridge between the PC screen and keyboard of platform/ and the real
// world: terminal mode when stdin and stdout are terminals, headless mode
// otherwise (keys from stdin, the final screen printed at the end).
#pragma once
#include <string>

namespace platform {

enum class TtyMode { Headless, Terminal };

// Chooses the mode and installs the input source and the render hooks.
void tty_begin();
// Restores the terminal (terminal mode) and prints the final screen to stdout.
// Safe to call more than once; only the first call acts.
void tty_end();
TtyMode tty_mode();

// The screen as UTF-8 text: rows 1 to the last row that is not blank, trailing
// spaces removed, each row ended by a line feed; byte 0 shows as a space.
std::string screen_text();

}  // namespace platform
