#include "platform/tty.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/video.h"

namespace platform {

namespace {
bool g_started = false;
bool g_stdin_ended = false;

// Headless input: bytes from stdin as keys. When stdin has ended and the
// program idles for a key, it ends with "input ended".
void headless_source(int wait_ms) {
  if (!g_stdin_ended) {
    pollfd p{0, POLLIN, 0};
    int r = ::poll(&p, 1, wait_ms);
    if (r > 0) {
      unsigned char buf[256];
      ssize_t n = ::read(0, buf, sizeof buf);
      if (n > 0) {
        for (ssize_t i = 0; i < n; ++i) key_push(buf[i]);
        return;
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) g_stdin_ended = true;
    }
  }
  if (g_stdin_ended && wait_ms > 0 && keys_waiting() == 0) end_program(kExitInputEnded, "input ended");
}
}  // namespace

void tty_begin() {
  g_started = true;
  g_stdin_ended = false;
  set_input_source(headless_source);
}

void tty_end() {
  if (!g_started) return;
  g_started = false;
  std::string text = screen_text();
  size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(1, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
}

TtyMode tty_mode() { return TtyMode::Headless; }

std::string screen_text() {
  const Video& v = video();
  int last = 0;
  for (int r = 0; r < kScreenRows; ++r)
    for (const Cell& c : v.cells[r])
      if (c.ch != ' ' && c.ch != 0) last = r + 1;
  std::string out;
  for (int r = 0; r < last; ++r) {
    std::string row;
    for (const Cell& c : v.cells[r]) append_utf8(row, cp437_to_unicode(c.ch));
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out += row;
    out += '\n';
  }
  return out;
}

}  // namespace platform
