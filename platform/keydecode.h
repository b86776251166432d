// Terminal input bytes to BIOS keys. A pure state machine: it is fed bytes
// and "the escape delay has passed" events, and appends to a string the bytes
// that go into the key buffer (an ordinary key as its code, an extended key
// as 0 and its scan code). Knows the xterm, VT, rxvt and Linux console forms
// of the cursor, editing and function keys; drops whatever it does not know.
// With bracketed paste on (the terminal was asked for it), a paste comes as
// scan::PasteBegin, its printable characters as keys (line breaks, tabs and
// every other control byte and sequence dropped) and scan::PasteEnd.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

constexpr int kDefaultEscapeDelayMs = 25;

struct KeyDecoder {
  enum class State : uint8_t { Ground, Escape, Csi, Ss3, LinuxFunction, Utf8 };
  State state = State::Ground;
  // Escape sequences: parameter bytes seen so far (only the first few are kept).
  char params[16] = {};
  uint8_t param_len = 0;
  bool params_unusable = false;  // too long or holding bytes no key uses
  // UTF-8: the code point so far and the continuation bytes still to come.
  char32_t code_point = 0;
  uint8_t utf8_left = 0;
  uint8_t utf8_length = 0;
  bool bracketed_paste = false;  // ESC [ 200 ~ and ESC [ 201 ~ mark a paste
  bool in_paste = false;
};

// One byte of input; keys it completes are appended to keys.
void key_decode_byte(KeyDecoder& d, uint8_t byte, std::string& keys);
// No byte came within the escape delay (or the input ended): a lone Esc is
// the Esc key, an unfinished sequence is dropped. Inside a paste nothing
// waits for the delay: a pause changes nothing there.
void key_decode_timeout(KeyDecoder& d, std::string& keys);
// Whether the decoder waits for more bytes (a timeout would change something).
bool key_decode_pending(const KeyDecoder& d);

// The escape delay from the ESCDELAY setting (milliseconds), or the default
// when it is missing or not a number from 0 to 10000.
int escape_delay_ms(const char* setting);

}  // namespace platform
