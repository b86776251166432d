// Pipe-code output: every text shown goes through pipe_write.
#pragma once
#include <string>
#include <string_view>

namespace terminal {

// Writes the text at the cursor, acting on the pipe codes in it (a bar and a
// code byte: colours, a literal bar, a new line).
void pipe_write(std::string_view text);

// A text to be shown as it is (a file name, an error): every bar doubled into
// the literal-bar code, so that nothing in it is read as a pipe code.
std::string with_literal_bars(std::string_view text);

}  // namespace terminal
