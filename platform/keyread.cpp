#include "platform/keyread.h"

#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "platform/clock.h"

namespace platform {

namespace {

enum class Ready { Nothing, Input, Woken };

// Waits up to timeout ms (0: a look) for input or a wake-up; a signal that
// cuts the wait short counts as a wake-up.
Ready wait_ready(const KeyReader& r, int timeout) {
  pollfd p[2] = {{r.fd, POLLIN, 0}, {r.wake_fd, POLLIN, 0}};
  const int n = ::poll(p, r.wake_fd >= 0 ? 2 : 1, timeout);
  if (n < 0) return errno == EINTR ? Ready::Woken : Ready::Nothing;
  if (n == 0) return Ready::Nothing;
  if (p[0].revents != 0) return Ready::Input;  // bytes, the end, or a hang-up: read tells
  char drain[64];
  while (::read(r.wake_fd, drain, sizeof drain) > 0) {
  }
  return Ready::Woken;
}

void escape_delay_passed(KeyReader& r, std::string& keys) {
  key_decode_timeout(r.decoder, keys);
  r.quiet_since_ms = -1;
}

void take_bytes(KeyReader& r, std::string& keys) {
  unsigned char buf[256];
  const ssize_t n = ::read(r.fd, buf, sizeof buf);
  if (n > 0) {
    for (ssize_t i = 0; i < n; ++i) key_decode_byte(r.decoder, buf[i], keys);
    r.quiet_since_ms = -1;
    return;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    r.ended = true;
    escape_delay_passed(r, keys);
  }
}

// Inside a sequence with no byte waiting: the escape delay left, or 0 once it
// has passed.
int64_t escape_delay_left(KeyReader& r) {
  const int64_t now = elapsed_ms();
  if (r.quiet_since_ms < 0) r.quiet_since_ms = now;
  return std::max<int64_t>(0, r.escape_delay_ms - (now - r.quiet_since_ms));
}

}  // namespace

void read_keys(KeyReader& r, int wait_ms, std::string& keys) {
  if (r.ended) return;
  // Outside a sequence a wait is the look too: a poll ends at once on what
  // is waiting, and there is no escape delay to time.
  if (wait_ms > 0 && !key_decode_pending(r.decoder)) {
    if (wait_ready(r, wait_ms) == Ready::Input) take_bytes(r, keys);
    return;
  }
  // What is waiting comes first: it may finish a sequence begun long ago.
  switch (wait_ready(r, 0)) {
    case Ready::Input: take_bytes(r, keys); return;
    case Ready::Woken: return;
    case Ready::Nothing: break;
  }
  int64_t timeout = wait_ms;
  if (key_decode_pending(r.decoder)) {
    const int64_t left = escape_delay_left(r);
    if (left == 0) {
      escape_delay_passed(r, keys);
      return;
    }
    timeout = std::min(timeout, left);
  }
  if (timeout <= 0) return;
  if (wait_ready(r, static_cast<int>(timeout)) == Ready::Input) {
    take_bytes(r, keys);
    return;
  }
  if (key_decode_pending(r.decoder) && escape_delay_left(r) == 0) escape_delay_passed(r, keys);
}

}  // namespace platform
