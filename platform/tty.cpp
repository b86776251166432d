#include "platform/tty.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/final_screen.h"
#include "platform/keyboard.h"
#include "platform/keydecode.h"
#include "platform/keyread.h"
#include "platform/program.h"
#include "platform/render.h"
#include "platform/tty_state.h"
#include "platform/video.h"

namespace platform {

namespace tty_detail {

TtyState g_tty;

}  // namespace tty_detail

namespace {

using namespace tty_detail;

constexpr int kFrameIntervalMs = 33;  // about 30 frames a second while the program polls
constexpr int kRecheckMs = 250;

// Entering and leaving the alternate screen. Leaving also ends a frame that a
// signal may have cut short and gives the cursor, colours and character set back.
constexpr char kEnterScreen[] = "\x1b[?1049h";
constexpr char kLeaveScreen[] = "\x1b[?2026l\x1b[0m\x1b(B\x1b[?25h\x1b[?1049l";
// Bracketed paste, for a program that takes pastes as text: on with the
// alternate screen, off again whenever the terminal is given back.
constexpr char kPastesOn[] = "\x1b[?2004h";
constexpr char kPastesOff[] = "\x1b[?2004l";

int64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace

namespace tty_detail {

// Async-signal-safe: used from the handlers too.
void write_all(int fd, const char* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (g_tty.output_error == 0) g_tty.output_error = w < 0 ? errno : EIO;
      return;
    }
    done += static_cast<size_t>(w);
  }
}

// Async-signal-safe.
void wake_key_wait() {
  if (g_tty.wake[1] < 0) return;
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t w = ::write(g_tty.wake[1], &byte, 1);  // a full pipe wakes the wait all the same
  errno = saved_errno;
}

}  // namespace tty_detail

namespace {

void open_wake_pipe() {
  if (g_tty.wake[0] >= 0) return;
  if (pipe2(g_tty.wake, O_NONBLOCK | O_CLOEXEC) != 0) g_tty.wake[0] = g_tty.wake[1] = -1;
}

void close_wake_pipe() {
  for (int& fd : g_tty.wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void set_attrs(const termios& t) {
  while (tcsetattr(0, TCSADRAIN, &t) != 0 && errno == EINTR) {
  }
}

// Raw input with the signal keys kept (Ctrl+C, Ctrl+Z, Ctrl+\), no echo, no
// output processing; the alternate screen. Async-signal-safe.
void take_terminal() {
  termios raw = g_tty.saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  set_attrs(raw);
  write_all(g_tty.out, kEnterScreen, sizeof kEnterScreen - 1);
  if (g_tty.pastes) write_all(g_tty.out, kPastesOn, sizeof kPastesOn - 1);
  g_tty.raw_on = 1;
}

}  // namespace

namespace tty_detail {

// Async-signal-safe.
void give_back_terminal() {
  if (!g_tty.raw_on) return;
  g_tty.raw_on = 0;
  if (g_tty.pastes) write_all(g_tty.out, kPastesOff, sizeof kPastesOff - 1);
  write_all(g_tty.out, kLeaveScreen, sizeof kLeaveScreen - 1);
  set_attrs(g_tty.saved);
}

// After a suspension. The terminal may have been changed (stty) meanwhile:
// that is the state to give back at the end.
void retake_terminal() {
  if (!g_tty.terminal) return;
  if (!g_tty.raw_on) {
    termios now{};
    if (tcgetattr(0, &now) == 0) g_tty.saved = now;
  }
  take_terminal();
  g_tty.redraw = 1;
  wake_key_wait();
}

char g_dump_buf[kFinalScreenBytes];

// Async-signal-safe: the final screen, once.
void print_final_screen() {
  if (!g_tty.active) return;
  g_tty.active = 0;
  write_all(1, g_dump_buf, format_final_screen(g_dump_buf, g_tty.dump_ascii));
}

}  // namespace tty_detail

namespace {

TermSize query_size() {
  winsize ws{};
  if (ioctl(g_tty.out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) return {ws.ws_col, ws.ws_row};
  return {kScreenCols, kScreenRows};
}

// Draws video memory if the terminal does not show it yet.
void present() {
  if (!g_tty.raw_on) return;
  if (g_tty.resized) {
    g_tty.resized = 0;
    g_tty.size = query_size();
    invalidate(g_tty.render);  // terminals differ in what a resize leaves on the screen
  }
  if (g_tty.redraw) {
    g_tty.redraw = 0;
    g_tty.size = query_size();
    invalidate(g_tty.render);
  }
  static Frame frame;  // the frame drawn, video memory copied as it is
  copy_frame(video(), frame);
  const std::string out = render_frame(g_tty.render, frame, g_tty.size, g_tty.output);
  if (!out.empty()) write_all(g_tty.out, out.data(), out.size());
  g_tty.last_frame_ms = monotonic_ms();
  g_tty.last_changes = video().changes;
}


// While the terminal is too small to show the screen, or has just become so,
// the operator cannot see what a key would do: such keys are dropped.
bool keys_dropped() {
  if (g_tty.mode != TtyMode::Terminal) return false;
  return g_tty.render.notice || (g_tty.resized && rows_shown(query_size()) == 0);
}

// Keys the decoder made go into the key buffer.
void push_keys(const std::string& keys) {
  if (!keys_dropped()) {
    for (const char k : keys) key_push(static_cast<uint8_t>(k));
    return;
  }
  // A paste's marks still go in (its text does not), so that a paste whose
  // end comes while keys are dropped does not go on for ever.
  for (size_t i = 0; i + 1 < keys.size(); ++i)
    if (keys[i] == '\0') {
      const auto code = static_cast<uint8_t>(keys[i + 1]);
      if (code == scan::PasteBegin || code == scan::PasteEnd) key_push_extended(code);
      ++i;
    }
}

// Reads what stdin has, waiting up to wait_ms for it (see KeyReader).
void read_input(int wait_ms) {
  std::string keys;
  read_keys(g_tty.reader, wait_ms, keys);
  push_keys(keys);
}

bool screen_changed() { return video().changes != g_tty.last_changes || g_tty.resized || g_tty.redraw; }

// The input source of both modes. A wait draws the screen first if it
// changed (every change of video memory is counted, so an idle wait has
// nothing to look at again); a poll draws it only when the last frame is old
// enough.
void tty_source(int wait_ms) {
  if (g_tty.mode == TtyMode::Terminal) {
    const bool changed = screen_changed();
    if (changed && (wait_ms > 0 || monotonic_ms() - g_tty.last_frame_ms >= kFrameIntervalMs)) present();
  }
  read_input(wait_ms);
  if (g_tty.reader.ended && wait_ms > 0 && keys_waiting() == 0) end_program(kExitInputEnded, "input ended");
}

// Before a delay's sleep: the screen as it is now.
void present_on_sleep() {
  if (screen_changed() || monotonic_ms() - g_tty.last_frame_ms >= kRecheckMs) present();
}

void on_terminate() {
  tty_end();
  if (g_tty.old_terminate) g_tty.old_terminate();
  std::abort();
}

void end_at_exit() { tty_end(); }

// Why the terminal on stdin cannot show the screen, or empty when it can.
std::string refusal_for(const char* term) {
  const std::string t = term ? term : "";
  if (!t.empty() && t != "dumb") return {};
  return (t.empty() ? std::string("TERM is not set: the screen needs a terminal that can move the cursor,"
                                  " and TERM to say which it is")
                    : "TERM=" + t + " cannot move the cursor: the screen needs a terminal that can") +
         "; set TERM to the terminal's type (xterm-256color, linux, ...), or give the program its keys from a"
         " pipe or a file to run it without a screen";
}

// Where terminal mode draws: stdout when it is a terminal; else, when the
// program is in the terminal's foreground, the terminal of stdin, opened for
// writing (stdout keeps the final screen: gvedit > log). -1: nowhere.
int drawing_fd() {
  if (isatty(1)) return 1;
  if (tcgetpgrp(0) != getpgrp()) return -1;
  const char* name = ttyname(0);
  if (!name) return -1;
  int fd = -1;
  do fd = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd >= 0 && !isatty(fd)) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

Output output_for_environment() {
  const char* term = std::getenv("TERM");
  return Output{colour_mode_for(term, std::getenv("COLORTERM"), std::getenv("NO_COLOR")),
                charset_for(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")),
                erase_works_for(term, std::getenv("STY"))};
}

}  // namespace

void tty_begin(bool pastes) {
  if (g_tty.started) return;
  // A terminal on stdin that cannot show the screen is refused before
  // anything about it is changed.
  termios saved{};
  const bool at_terminal = isatty(0) && tcgetattr(0, &saved) == 0;
  if (at_terminal) {
    const std::string refusal = refusal_for(std::getenv("TERM"));
    if (!refusal.empty()) end_program(kExitNoScreen, refusal);
  }
  const int out = at_terminal ? drawing_fd() : -1;
  g_tty.started = true;
  g_tty.reader = KeyReader{};
  g_tty.reader.escape_delay_ms = escape_delay_ms(std::getenv("ESCDELAY"));
  g_tty.mode = TtyMode::Headless;

  // No handler may run while the terminal is half taken.
  sigset_t set = handled_signals(), old_mask;
  sigprocmask(SIG_BLOCK, &set, &old_mask);

  g_tty.output = output_for_environment();
  g_tty.dump_ascii = isatty(1) && g_tty.output.charset == Charset::Ascii;
  if (out >= 0) {
    g_tty.mode = TtyMode::Terminal;
    g_tty.saved = saved;
    g_tty.out = out;
    g_tty.opened_out = out == 1 ? -1 : out;
    g_tty.size = query_size();
    g_tty.render = RenderState{};
    g_tty.resized = 0;
    g_tty.redraw = 0;
    open_wake_pipe();
    g_tty.reader.wake_fd = g_tty.wake[0];
    g_tty.pastes = pastes ? 1 : 0;
    g_tty.reader.decoder.bracketed_paste = pastes;
    take_terminal();
    g_tty.terminal = 1;
    install_terminal_handlers();
    set_sleep_hook(present_on_sleep);
    g_tty.last_frame_ms = monotonic_ms() - kFrameIntervalMs;
    g_tty.last_changes = video().changes - 1;  // the first poll draws
  } else {
    set_pauses_shown(false);  // nothing is drawn: a pause would show nothing to anyone
  }
  g_tty.active = 1;
  install_end_handlers();
  set_input_source(tty_source);
  if (!g_tty.exit_hooks) {
    g_tty.exit_hooks = true;
    g_tty.old_terminate = std::set_terminate(on_terminate);
    std::atexit(end_at_exit);
  }
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

void tty_end() {
  if (!g_tty.started) return;
  g_tty.started = false;
  sigset_t set = handled_signals(), old_mask;
  sigprocmask(SIG_BLOCK, &set, &old_mask);
  if (g_tty.mode == TtyMode::Terminal) {
    g_tty.terminal = 0;
    give_back_terminal();
    g_tty.pastes = 0;
    set_sleep_hook(nullptr);
    if (g_tty.opened_out >= 0) ::close(g_tty.opened_out);
    g_tty.opened_out = -1;
    g_tty.out = 1;
  }
  print_final_screen();
  set_input_source(nullptr);
  set_pauses_shown(true);
  uninstall_handlers();
  g_tty.reader.wake_fd = -1;
  close_wake_pipe();
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

TtyMode tty_mode() { return g_tty.mode; }

int output_error() { return g_tty.output_error; }

}  // namespace platform
