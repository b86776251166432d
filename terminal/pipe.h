// Pipe-code output: every text shown goes through pipe_write.
#pragma once
#include <string>
#include <string_view>

namespace terminal {

// The colour codes the screens write, by the colour of the PC's text screen
// they set (a bar and the code byte, 0-15 a foreground colour; light blue in
// its alias form, the digit 9). Joined to the texts where they are used,
// since in a literal a hex escape takes a following hex letter with it:
// "\x0BBlock" is not "\x0B" "Block".
namespace colour {
inline constexpr char kBlue[] = "|\x01";
inline constexpr char kCyan[] = "|\x03";
inline constexpr char kLightGrey[] = "|\x07";
inline constexpr char kLightBlue[] = "|9";
inline constexpr char kLightGreen[] = "|\x0A";
inline constexpr char kLightCyan[] = "|\x0B";
inline constexpr char kLightRed[] = "|\x0C";
inline constexpr char kYellow[] = "|\x0E";
inline constexpr char kWhite[] = "|\x0F";
}  // namespace colour

// Writes the text at the cursor, acting on the pipe codes in it (a bar and a
// code byte: colours, a literal bar, a new line).
void pipe_write(std::string_view text);

// A text to be shown as it is (a file name, an error): every bar doubled into
// the literal-bar code, so that nothing in it is read as a pipe code.
std::string with_literal_bars(std::string_view text);

}  // namespace terminal
