// Key and line input under modifier words ("@NOECHO", "@RKEY", ...).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

// Draws a typed line in place of the echo, for a line that needs more room
// than the screen row has: called with the line at the start and after every
// key that changed it.
using LineView = void (*)(const std::string& line);

// Reads an edited line of at most max characters; the control text's modifier
// words switch features on, the rest is the initial content. In a typed line
// (without @RKEY) Esc cancels: the answer is the empty line, as Enter alone
// gives; an extended key (0 and its scan code) is never part of the line.
// initial is more initial content, after the control text's, taken as it is
// (no modifier word is looked for in it): a line given back to be corrected.
std::string line_input(std::string_view control, uint8_t max, LineView view = nullptr, std::string_view initial = {});

// Reads one key (0 for an extended key: the next call gives its scan code),
// optionally shown as a Yes/No field.
uint8_t key_input(std::string_view control);

}  // namespace terminal
