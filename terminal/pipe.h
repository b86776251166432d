// Pipe-code output: every text shown goes through pipe_write.
#pragma once
#include <string_view>

namespace terminal {

// Writes the text at the cursor, acting on the pipe codes in it (a bar and a
// code byte: colours, a literal bar, a new line).
void pipe_write(std::string_view text);

}  // namespace terminal
