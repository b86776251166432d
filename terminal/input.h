// Key and line input under modifier words ("@NOECHO", "@RKEY", ...).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

// Reads an edited line of at most max characters; the control text's modifier
// words switch features on, the rest is the initial content.
std::string line_input(std::string_view control, uint8_t max);

// Reads one key (0 for an extended key: the next call gives its scan code),
// optionally shown as a Yes/No field.
uint8_t key_input(std::string_view control);

}  // namespace terminal
