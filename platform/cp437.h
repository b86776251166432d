// Code page 437: every byte as its glyph in Unicode, and back; and the forms
// a terminal that does not speak UTF-8 can show.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

char32_t cp437_to_unicode(uint8_t b);  // 0 is a space; 1-31 and 127 are their symbols
int unicode_to_cp437(char32_t c);      // -1 when code page 437 has no such character
void append_utf8(std::string& out, char32_t c);
std::string cp437_to_utf8(std::string_view bytes);

// A byte as a terminal without UTF-8 shows it: an ASCII character, or a
// character of the terminal's line-drawing set (the DEC special graphics that
// ESC ( 0 selects: 'q' a horizontal line, 'x' a vertical one, 'l' 'k' 'm' 'j'
// the corners, 't' 'u' 'w' 'v' the tees, 'n' the cross, 'a' a shade, ...).
// Double lines are drawn single there; what has no form at all is '?'.
struct NarrowForm {
  char ch;
  bool line_drawing;  // ch is of the line-drawing set
};
NarrowForm cp437_narrow(uint8_t b);
// The Unicode glyph a character of the line-drawing set shows (0x5F-0x7E), or
// the character itself for the others.
char32_t line_drawing_glyph(char ch);
// A byte in plain ASCII only (for text printed where no character set can be
// switched): line drawing as '+', '-' and '|', the rest as cp437_narrow.
char cp437_ascii(uint8_t b);

}  // namespace platform
