// Code page 437: every byte as its glyph in Unicode, and back.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

char32_t cp437_to_unicode(uint8_t b);  // 0 is a space; 1-31 and 127 are their symbols
int unicode_to_cp437(char32_t c);      // -1 when code page 437 has no such character
void append_utf8(std::string& out, char32_t c);
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace platform
