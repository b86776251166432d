/*
 * Turns video memory into text in two passes: the first finds the last row in use, the second
 * encodes each row up to its last visible cell.
 */
#include "platform/final_screen.h"

#include "platform/cp437.h"

namespace platform {

namespace {

size_t put_utf8(char* out, char32_t c) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  // U+2500 gives E2 94 80: the top 4 bits, then two groups of 6.
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;  // every glyph of code page 437 is in the basic plane
}

}  // namespace

size_t format_final_screen(char* buf, bool ascii) {
  const Video& v = video();
  // Stays 0 on a blank screen, which then gives no bytes at all.
  int last = 0;
  for (int r = 0; r < kScreenRows; ++r)
    for (const Cell& c : v.cells[r])
      if (c.ch != ' ' && c.ch != 0) last = r + 1;
  size_t n = 0;
  for (int r = 0; r < last; ++r) {
    // A blank row above the last used one ends at 0 and leaves just its line feed.
    int end = kScreenCols;
    while (end > 0 && (v.cells[r][end - 1].ch == ' ' || v.cells[r][end - 1].ch == 0)) --end;
    for (int c = 0; c < end; ++c) {
      const uint8_t ch = v.cells[r][c].ch;
      if (ascii) buf[n++] = cp437_ascii(ch);
      else n += put_utf8(buf + n, cp437_to_unicode(ch));
    }
    buf[n++] = '\n';
  }
  return n;
}

std::string screen_text() {
  // Sized for the worst case first, as the formatter checks no bounds, then cut to the bytes
  // written.
  std::string out(kFinalScreenBytes, '\0');
  out.resize(format_final_screen(out.data(), false));
  return out;
}

}  // namespace platform
