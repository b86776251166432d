// One read step of a key wait: bytes from the terminal or standard input
// through the key decoder. The escape delay runs only while no byte is
// waiting: bytes already there always continue a sequence, however long the
// program was busy since the sequence's first bytes were read (a sequence
// split between two reads is never taken for a lone Esc). A wait also ends
// when a byte comes on the wake descriptor, which the signal handlers write.
#pragma once
#include <cstdint>
#include <string>

#include "platform/keydecode.h"

namespace platform {

struct KeyReader {
  int fd = 0;
  int wake_fd = -1;  // -1: nothing but input ends a wait
  KeyDecoder decoder;
  int escape_delay_ms = kDefaultEscapeDelayMs;
  // Inside a sequence: when a look first found no byte waiting (-1: not yet
  // since the last byte read). The escape delay counts from there.
  int64_t quiet_since_ms = -1;
  bool ended = false;  // the input ended, or the terminal hung up
};

// Reads what the input has, waiting up to wait_ms for it when nothing is
// there (0: no wait); the keys completed are appended to keys. At the end of
// the input what was begun is finished as if the escape delay had passed.
void read_keys(KeyReader& r, int wait_ms, std::string& keys);

}  // namespace platform
