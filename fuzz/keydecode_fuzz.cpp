// The key decoder on any terminal input. The input: one byte n, then n bytes
// of timing (bit i set: the escape delay passes after byte i of the terminal
// bytes), then the terminal bytes.
//
// What must hold: the keys come out as the key buffer takes them (an
// ordinary non-zero code, or 0 and a non-zero scan code); once the delay has
// passed after the last byte, nothing is pending; and the ESCDELAY reading of
// the bytes is a delay from 0 to 10000.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/keyboard.h"
#include "platform/keydecode.h"

namespace {

void check_keys(const std::string& keys, bool pastes) {
  namespace scan = platform::scan;
  bool in_paste = false;
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto k = static_cast<uint8_t>(keys[i]);
    if (k != 0) {
      if (in_paste && (k < 32 || k == 127)) fuzz::fail("a control byte in a paste");
      continue;
    }
    if (i + 1 == keys.size()) fuzz::fail("an extended key without its scan code");
    const auto code = static_cast<uint8_t>(keys[i + 1]);
    if (code == 0) fuzz::fail("an extended key with scan code 0");
    if (code == scan::PasteBegin || code == scan::PasteEnd) {
      if (!pastes) fuzz::fail("a paste's mark with bracketed paste off");
      if (in_paste != (code == scan::PasteEnd)) fuzz::fail("a paste's marks out of turn");
      in_paste = code == scan::PasteBegin;
    } else if (in_paste) {
      fuzz::fail("a key inside a paste");
    }
    ++i;
  }
}

bool delay_after(std::string_view timing, size_t i) {
  const size_t at = i / 8;
  return at < timing.size() && (static_cast<uint8_t>(timing[at]) >> (i % 8)) & 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Reader in(data, size);
  const std::string_view timing = in.take(in.byte());
  const std::string_view bytes = in.rest();

  platform::KeyDecoder d;
  d.bracketed_paste = timing.size() % 2 == 1;
  std::string keys;
  for (size_t i = 0; i < bytes.size(); ++i) {
    key_decode_byte(d, static_cast<uint8_t>(bytes[i]), keys);
    if (delay_after(timing, i)) key_decode_timeout(d, keys);
  }
  key_decode_timeout(d, keys);
  if (key_decode_pending(d)) fuzz::fail("the decoder still waits after the escape delay");
  check_keys(keys, d.bracketed_paste);

  const std::string setting(bytes);
  const int delay = platform::escape_delay_ms(setting.c_str());
  if (delay < 0 || delay > 10000) fuzz::fail("escape delay out of range: " + std::to_string(delay));
  return 0;
}
