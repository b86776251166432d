#include "terminal/pipe.h"

#include <algorithm>
#include <string>

#include "platform/video.h"

namespace terminal {

namespace {

uint8_t translate_alias(uint8_t code) {
  switch (code) {
    case '0': return 0;
    case '8': return 8;
    case '9': return 9;
    case 'a': return 10;
    case 'd': return 13;
    case 'E': return 26;
    default: return code;
  }
}

void apply_code(uint8_t code) {
  if (code <= 15) {
    platform::set_foreground(code, false);
  } else if (code <= 31) {
    platform::set_foreground(code - 16, true);
  } else if (code <= 39) {
    platform::set_background(code - 32);
  } else if (code == 'c') {
    platform::write_byte('|');
  } else if (code == 'e') {
    // New line: first column of the next row, scrolling on the last.
    platform::write_byte(13);
    platform::write_byte(10);
  }
}

}  // namespace

void pipe_write(std::string_view text) {
  if (text.empty()) return;
  bool bar_at_end = false;
  if (text.back() == '|') {
    text.remove_suffix(1);
    bar_at_end = true;
  }
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '|') {
      // The plain run up to the next bar, in bulk.
      const size_t bar = std::min(text.find('|', i), text.size());
      platform::write_plain(text.data() + i, bar - i);
      i = bar;
      continue;
    }
    if (i + 1 >= text.size()) break;  // a bar with no code byte has no effect
    const uint8_t code = static_cast<uint8_t>(text[i + 1]);
    if (code >= 40 && code <= 47) {
      platform::write_byte('|');
      ++i;  // the code byte is looked at again on its own
      continue;
    }
    apply_code(translate_alias(code));
    i += 2;
  }
  if (bar_at_end) platform::write_byte('|');
}

std::string with_literal_bars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '|') out += "|c";
    else out += c;
  }
  return out;
}

}  // namespace terminal
