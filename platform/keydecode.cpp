#include "platform/keydecode.h"

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace platform {

namespace {

constexpr uint8_t kEsc = 0x1B;

void push_extended(std::string& keys, uint8_t scan_code) {
  keys += '\0';
  keys += static_cast<char>(scan_code);
}

void start_sequence(KeyDecoder& d, KeyDecoder::State state) {
  d.state = state;
  d.param_len = 0;
  d.params_unusable = false;
}

// The first number of the parameters ("5" of "5;3"), -1 when there is none.
int first_parameter(const KeyDecoder& d) {
  int n = -1;
  for (uint8_t i = 0; i < d.param_len && d.params[i] != ';'; ++i) {
    if (n > 999) return -1;
    n = (n < 0 ? 0 : n * 10) + (d.params[i] - '0');
  }
  return n;
}

// Keys of the form ESC [ n ~ (rxvt ends modified ones with $, ^ or @).
uint8_t numbered_key(int n) {
  switch (n) {
    case 1:
    case 7: return scan::Home;
    case 2: return scan::Ins;
    case 3: return scan::Del;
    case 4:
    case 8: return scan::End;
    case 5: return scan::PgUp;
    case 6: return scan::PgDn;
    case 11: return scan::F1;
    case 12: return scan::F2;
    case 13: return scan::F3;
    case 14: return scan::F4;
    case 15: return scan::F5;
    case 17: return scan::F6;
    case 18: return scan::F7;
    case 19: return scan::F8;
    case 20: return scan::F9;
    case 21: return scan::F10;
    case 23: return scan::F11;
    case 24: return scan::F12;
    default: return 0;
  }
}

// Final bytes shared by ESC [ and ESC O: cursor keys, Home, End, F1-F4.
// Lower-case a-d are rxvt's modified cursor keys.
uint8_t lettered_key(uint8_t final) {
  switch (final) {
    case 'A':
    case 'a': return scan::Up;
    case 'B':
    case 'b': return scan::Down;
    case 'C':
    case 'c': return scan::Right;
    case 'D':
    case 'd': return scan::Left;
    case 'H': return scan::Home;
    case 'F': return scan::End;
    case 'P': return scan::F1;
    case 'Q': return scan::F2;
    case 'R': return scan::F3;
    case 'S': return scan::F4;
    default: return 0;
  }
}

// The keypad in application mode (ESC O p is 0 ... ESC O M is Enter).
uint8_t keypad_key(uint8_t final) {
  if (final >= 'p' && final <= 'y') return static_cast<uint8_t>('0' + (final - 'p'));
  switch (final) {
    case 'M': return 13;
    case 'j': return '*';
    case 'k': return '+';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    default: return 0;
  }
}

constexpr int kPasteBegins = 200, kPasteEnds = 201;

void finish_csi(KeyDecoder& d, uint8_t final, std::string& keys) {
  if (d.params_unusable) return;
  if (d.bracketed_paste && final == '~' && d.param_len == 3) {
    const int n = first_parameter(d);
    if (n == kPasteBegins && !d.in_paste) {
      d.in_paste = true;
      push_extended(keys, scan::PasteBegin);
      return;
    }
    if (n == kPasteEnds && d.in_paste) {
      d.in_paste = false;
      push_extended(keys, scan::PasteEnd);
      return;
    }
  }
  if (d.in_paste) return;  // a paste holds text, never keys
  uint8_t scan_code = 0;
  if (final == '~' || final == '$' || final == '^' || final == '@') scan_code = numbered_key(first_parameter(d));
  else scan_code = lettered_key(final);
  if (scan_code) push_extended(keys, scan_code);
}

void finish_ss3(const KeyDecoder& d, uint8_t final, std::string& keys) {
  if (d.params_unusable || d.in_paste) return;
  if (uint8_t scan_code = lettered_key(final)) {
    push_extended(keys, scan_code);
  } else if (uint8_t code = keypad_key(final)) {
    keys += static_cast<char>(code);
  }
}

void add_parameter(KeyDecoder& d, uint8_t byte) {
  const bool usable = (byte >= '0' && byte <= '9') || byte == ';';
  if (!usable || d.param_len >= sizeof d.params) {
    d.params_unusable = true;
    return;
  }
  d.params[d.param_len++] = static_cast<char>(byte);
}

void finish_utf8(KeyDecoder& d, std::string& keys) {
  const char32_t c = d.code_point;
  const bool overlong = (d.utf8_length == 3 && c < 0x800) || (d.utf8_length == 4 && c < 0x10000);
  const bool invalid = overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
  d.state = KeyDecoder::State::Ground;
  if (invalid) return;
  // Characters whose byte is below 32 are left out: as keys they would be
  // Enter, Esc, Backspace and the other control keys.
  const int b = unicode_to_cp437(c);
  if (b >= 32) keys += static_cast<char>(b);
}

void ground(KeyDecoder& d, uint8_t b, std::string& keys) {
  if (d.in_paste && b != kEsc && b < 0x80 && (b < 0x20 || b == 127)) return;  // line breaks, tabs, ...
  if (b == kEsc) {
    d.state = KeyDecoder::State::Escape;
  } else if (b == 0) {
    // Ctrl+Space and the like: a lone 0 would read as the start of an
    // extended key.
  } else if (b == 13 || b == 10) {
    keys += '\r';
  } else if (b == 127 || b == 8) {
    keys += '\b';
  } else if (b < 0x80) {
    keys += static_cast<char>(b);
  } else if (b >= 0xC2 && b <= 0xF4) {
    d.state = KeyDecoder::State::Utf8;
    d.utf8_length = b >= 0xF0 ? 4 : (b >= 0xE0 ? 3 : 2);
    d.utf8_left = static_cast<uint8_t>(d.utf8_length - 1);
    d.code_point = b & (b >= 0xF0 ? 0x07 : (b >= 0xE0 ? 0x0F : 0x1F));
  }
  // Other bytes of 128 and above cannot start a character: dropped.
}

}  // namespace

void key_decode_byte(KeyDecoder& d, uint8_t b, std::string& keys) {
  using State = KeyDecoder::State;
  switch (d.state) {
    case State::Ground: ground(d, b, keys); return;

    case State::Escape:
      if (b == '[') {
        start_sequence(d, State::Csi);
      } else if (b == 'O') {
        start_sequence(d, State::Ss3);
      } else {
        // Not a sequence: the Esc was a key of its own (in a paste, a byte
        // that is dropped).
        if (!d.in_paste) keys += static_cast<char>(kEsc);
        d.state = State::Ground;
        ground(d, b, keys);
      }
      return;

    case State::Csi:
    case State::Ss3:
      if (d.state == State::Csi && b == '[' && d.param_len == 0 && !d.params_unusable) {
        d.state = State::LinuxFunction;  // ESC [ [ A is the Linux console's F1
      } else if (b >= 0x30 && b <= 0x3F) {
        add_parameter(d, b);
      } else if (b == '$' && d.state == State::Csi && d.param_len > 0 && !d.params_unusable) {
        finish_csi(d, b, keys);  // rxvt's Shift form: ESC [ 2 $
        d.state = State::Ground;
      } else if (b >= 0x20 && b <= 0x2F) {
        d.params_unusable = true;  // intermediate bytes: no key we know
      } else if (b >= 0x40 && b <= 0x7E) {
        if (d.state == State::Csi) finish_csi(d, b, keys);
        else finish_ss3(d, b, keys);
        d.state = State::Ground;
      } else {
        // A byte that cannot be part of a sequence breaks it off; the
        // sequence is dropped and the byte read on its own.
        d.state = State::Ground;
        ground(d, b, keys);
      }
      return;

    case State::LinuxFunction:
      d.state = State::Ground;
      if (b >= 'A' && b <= 'E') {
        if (!d.in_paste) push_extended(keys, static_cast<uint8_t>(scan::F1 + (b - 'A')));
      } else if (b < 0x40 || b > 0x7E) {
        ground(d, b, keys);
      }
      return;

    case State::Utf8:
      if (b < 0x80 || b > 0xBF) {
        d.state = State::Ground;  // cut short: the start is dropped
        ground(d, b, keys);
        return;
      }
      d.code_point = (d.code_point << 6) | (b & 0x3F);
      if (--d.utf8_left == 0) finish_utf8(d, keys);
      return;
  }
}

void key_decode_timeout(KeyDecoder& d, std::string& keys) {
  // In a paste a pause is no key: a sequence goes on with the next byte, so
  // that the paste's end, however its bytes come, is never lost.
  if (d.in_paste) return;
  if (d.state == KeyDecoder::State::Escape) keys += static_cast<char>(kEsc);
  d.state = KeyDecoder::State::Ground;
}

bool key_decode_pending(const KeyDecoder& d) { return d.state != KeyDecoder::State::Ground && !d.in_paste; }

int escape_delay_ms(const char* setting) {
  if (!setting || !*setting) return kDefaultEscapeDelayMs;
  int n = 0;
  for (const char* p = setting; *p; ++p) {
    if (*p < '0' || *p > '9') return kDefaultEscapeDelayMs;
    n = n * 10 + (*p - '0');
    if (n > 10000) return kDefaultEscapeDelayMs;
  }
  return n;
}

}  // namespace platform
