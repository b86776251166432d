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
#include "platform/cp437.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "platform/keydecode.h"
#include "platform/keyread.h"
#include "platform/program.h"
#include "platform/render.h"
#include "platform/video.h"

namespace platform {

namespace {

constexpr int kFrameIntervalMs = 33;  // about 30 frames a second while the program polls
constexpr int kRecheckMs = 250;

// Entering and leaving the alternate screen. Leaving also ends a frame that a
// signal may have cut short and gives the cursor, colours and character set back.
constexpr char kEnterScreen[] = "\x1b[?1049h";
constexpr char kLeaveScreen[] = "\x1b[?2026l\x1b[0m\x1b(B\x1b[?25h\x1b[?1049l";

// The signals that end the program, and those of terminal mode's own.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kJobSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kMaxSignal = 65;

// State the signal handlers share with the program.
volatile sig_atomic_t g_active = 0;     // between tty_begin and tty_end
volatile sig_atomic_t g_terminal = 0;   // terminal mode and not ended
volatile sig_atomic_t g_raw_on = 0;     // the terminal is in our mode now
volatile sig_atomic_t g_resized = 0;    // SIGWINCH came
volatile sig_atomic_t g_redraw = 0;     // the terminal was given back and taken again
termios g_saved{};                      // the terminal as we found it
int g_out = 1;                          // where the screen is drawn: stdout, or the terminal itself
int g_opened_out = -1;                  // the terminal opened for drawing (stdout is a file)
bool g_dump_ascii = false;              // the final screen goes to a terminal without UTF-8
struct sigaction g_old_actions[kMaxSignal];
bool g_installed[kMaxSignal] = {};

TtyMode g_mode = TtyMode::Headless;
bool g_started = false;
bool g_exit_hooks = false;
std::terminate_handler g_old_terminate = nullptr;

// Input. The wake pipe ends a key wait when a signal that changes what the
// terminal must show comes (resize, suspend and go on).
KeyReader g_reader;
int g_wake[2] = {-1, -1};

// Output.
RenderState g_render;
Output g_output;
TermSize g_size;
int64_t g_last_frame_ms = 0;
uint64_t g_last_changes = 0;

int64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

volatile sig_atomic_t g_output_error = 0;  // errno of the first failed write

// Async-signal-safe: used from the handlers too.
void write_all(int fd, const char* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (g_output_error == 0) g_output_error = w < 0 ? errno : EIO;
      return;
    }
    done += static_cast<size_t>(w);
  }
}

// Async-signal-safe.
void wake_key_wait() {
  if (g_wake[1] < 0) return;
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t w = ::write(g_wake[1], &byte, 1);  // a full pipe wakes the wait all the same
  errno = saved_errno;
}

void open_wake_pipe() {
  if (g_wake[0] >= 0) return;
  if (pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
}

void close_wake_pipe() {
  for (int& fd : g_wake) {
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
  termios raw = g_saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  set_attrs(raw);
  write_all(g_out, kEnterScreen, sizeof kEnterScreen - 1);
  g_raw_on = 1;
}

// Async-signal-safe.
void give_back_terminal() {
  if (!g_raw_on) return;
  g_raw_on = 0;
  write_all(g_out, kLeaveScreen, sizeof kLeaveScreen - 1);
  set_attrs(g_saved);
}

// After a suspension. The terminal may have been changed (stty) meanwhile:
// that is the state to give back at the end.
void retake_terminal() {
  if (!g_terminal) return;
  if (!g_raw_on) {
    termios now{};
    if (tcgetattr(0, &now) == 0) g_saved = now;
  }
  take_terminal();
  g_redraw = 1;
  wake_key_wait();
}

// The screen text into buf, which holds at least kScreenBytes. No allocation,
// so that a signal handler may print it.
constexpr size_t kScreenBytes = kScreenRows * (kScreenCols * 3 + 1);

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
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;  // every glyph of code page 437 is in the basic plane
}

size_t format_screen(char* buf) {
  const Video& v = video();
  int last = 0;
  for (int r = 0; r < kScreenRows; ++r)
    for (const Cell& c : v.cells[r])
      if (c.ch != ' ' && c.ch != 0) last = r + 1;
  size_t n = 0;
  for (int r = 0; r < last; ++r) {
    int end = kScreenCols;
    while (end > 0 && (v.cells[r][end - 1].ch == ' ' || v.cells[r][end - 1].ch == 0)) --end;
    for (int c = 0; c < end; ++c) {
      const uint8_t ch = v.cells[r][c].ch;
      if (g_dump_ascii) buf[n++] = cp437_ascii(ch);
      else n += put_utf8(buf + n, cp437_to_unicode(ch));
    }
    buf[n++] = '\n';
  }
  return n;
}

char g_dump_buf[kScreenBytes];

// Async-signal-safe: the final screen, once.
void print_final_screen() {
  if (!g_active) return;
  g_active = 0;
  write_all(1, g_dump_buf, format_screen(g_dump_buf));
}

// SIGINT, SIGTERM, SIGHUP, SIGQUIT: give the terminal back, print the final
// screen and end by the signal, as the shell expects.
void on_end_signal(int sig) {
  remove_temporaries_now();  // a replacement cut short leaves no half-made file
  give_back_terminal();
  g_terminal = 0;
  print_final_screen();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns
}

// A crash: the terminal at least is given back; then whatever handled the
// signal before us (the default, or a sanitizer's report) takes over.
void on_crash_signal(int sig, siginfo_t* info, void*) {
  give_back_terminal();
  g_terminal = 0;
  sigaction(sig, &g_old_actions[sig], nullptr);
  if (info == nullptr || info->si_code <= 0) raise(sig);  // sent, not a fault: send it again
  // A fault returns to the faulting instruction and strikes again.
}

// Ctrl+Z: give the terminal back and stop; when we go on, take it again and
// draw the whole screen. (In an orphaned process group the stop is refused
// and raise returns at once: the terminal is taken back all the same.)
void on_stop_signal(int) {
  const int saved_errno = errno;
  give_back_terminal();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until fg
  sigprocmask(SIG_BLOCK, &set, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  retake_terminal();
  errno = saved_errno;
}

// SIGCONT after a stop we did not see (SIGSTOP): the shell may have set its
// own modes meanwhile, so ours go back on and the screen is drawn again.
void on_continue(int) {
  const int saved_errno = errno;
  retake_terminal();
  errno = saved_errno;
}

void on_resize(int) {
  g_resized = 1;
  wake_key_wait();
}

sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndSignals) sigaddset(&set, s);
  for (int s : kJobSignals) sigaddset(&set, s);
  return set;
}

void install(int sig, void (*handler)(int)) {
  struct sigaction old {};
  sigaction(sig, nullptr, &old);
  // A signal ignored when we started (nohup, a background job) stays ignored.
  if (old.sa_handler == SIG_IGN && !(old.sa_flags & SA_SIGINFO)) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_mask = handled_signals();  // one handler at a time
  sa.sa_flags = sig == SIGWINCH || sig == SIGCONT ? SA_RESTART : 0;
  if (sigaction(sig, &sa, &g_old_actions[sig]) == 0) g_installed[sig] = true;
}

void install_crash(int sig) {
  struct sigaction sa {};
  sa.sa_sigaction = on_crash_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;
  if (sigaction(sig, &sa, &g_old_actions[sig]) == 0) g_installed[sig] = true;
}

void uninstall_all() {
  for (int sig = 0; sig < kMaxSignal; ++sig) {
    if (!g_installed[sig]) continue;
    sigaction(sig, &g_old_actions[sig], nullptr);
    g_installed[sig] = false;
  }
}

TermSize query_size() {
  winsize ws{};
  if (ioctl(g_out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) return {ws.ws_col, ws.ws_row};
  return {kScreenCols, kScreenRows};
}

// Draws video memory if the terminal does not show it yet.
void present() {
  if (!g_raw_on) return;
  if (g_resized) {
    g_resized = 0;
    g_size = query_size();
    invalidate(g_render);  // terminals differ in what a resize leaves on the screen
  }
  if (g_redraw) {
    g_redraw = 0;
    g_size = query_size();
    invalidate(g_render);
  }
  const std::string out = render_frame(g_render, frame_of(video()), g_size, g_output);
  if (!out.empty()) write_all(g_out, out.data(), out.size());
  g_last_frame_ms = monotonic_ms();
  g_last_changes = video().changes;
}


// While the terminal is too small to show the screen, or has just become so,
// the operator cannot see what a key would do: such keys are dropped.
bool keys_dropped() {
  if (g_mode != TtyMode::Terminal) return false;
  return g_render.notice || (g_resized && rows_shown(query_size()) == 0);
}

// Keys the decoder made go into the key buffer.
void push_keys(const std::string& keys) {
  if (keys_dropped()) return;
  for (unsigned char k : keys) key_push(k);
}

// Reads what stdin has, waiting up to wait_ms for it (see KeyReader).
void read_input(int wait_ms) {
  std::string keys;
  read_keys(g_reader, wait_ms, keys);
  push_keys(keys);
}

bool screen_changed() { return video().changes != g_last_changes || g_resized || g_redraw; }

// The input source of both modes. A wait draws the screen first if it
// changed (every change of video memory is counted, so an idle wait has
// nothing to look at again); a poll draws it only when the last frame is old
// enough.
void tty_source(int wait_ms) {
  if (g_mode == TtyMode::Terminal) {
    const bool changed = screen_changed();
    if (changed && (wait_ms > 0 || monotonic_ms() - g_last_frame_ms >= kFrameIntervalMs)) present();
  }
  read_input(wait_ms);
  if (g_reader.ended && wait_ms > 0 && keys_waiting() == 0) end_program(kExitInputEnded, "input ended");
}

// Before a delay's sleep: the screen as it is now.
void present_on_sleep() {
  if (screen_changed() || monotonic_ms() - g_last_frame_ms >= kRecheckMs) present();
}

void on_terminate() {
  tty_end();
  if (g_old_terminate) g_old_terminate();
  std::abort();
}

void end_at_exit() { tty_end(); }

// Why the terminal on stdin cannot show the screen, or empty when it can.
std::string refusal_for(const char* term) {
  const std::string t = term ? term : "";
  if (!t.empty() && t != "dumb") return {};
  return (t.empty() ? std::string("TERM is not set") : "TERM=" + t + " cannot move the cursor") +
         ": the screen needs a terminal that can; set TERM to the terminal's type (xterm-256color, linux, ...),"
         " or give the program its keys from a pipe or a file to run it without a screen";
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

void tty_begin() {
  if (g_started) return;
  // A terminal on stdin that cannot show the screen is refused before
  // anything about it is changed.
  termios saved{};
  const bool at_terminal = isatty(0) && tcgetattr(0, &saved) == 0;
  if (at_terminal) {
    const std::string refusal = refusal_for(std::getenv("TERM"));
    if (!refusal.empty()) end_program(kExitNoScreen, refusal);
  }
  const int out = at_terminal ? drawing_fd() : -1;
  g_started = true;
  g_reader = KeyReader{};
  g_reader.escape_delay_ms = escape_delay_ms(std::getenv("ESCDELAY"));
  g_mode = TtyMode::Headless;

  // No handler may run while the terminal is half taken.
  sigset_t set = handled_signals(), old_mask;
  sigprocmask(SIG_BLOCK, &set, &old_mask);

  g_output = output_for_environment();
  g_dump_ascii = isatty(1) && g_output.charset == Charset::Ascii;
  if (out >= 0) {
    g_mode = TtyMode::Terminal;
    g_saved = saved;
    g_out = out;
    g_opened_out = out == 1 ? -1 : out;
    g_size = query_size();
    g_render = RenderState{};
    g_resized = 0;
    g_redraw = 0;
    open_wake_pipe();
    g_reader.wake_fd = g_wake[0];
    take_terminal();
    g_terminal = 1;
    for (int s : kJobSignals) install(s, s == SIGWINCH ? on_resize : (s == SIGCONT ? on_continue : on_stop_signal));
    for (int s : kCrashSignals) install_crash(s);
    set_sleep_hook(present_on_sleep);
    g_last_frame_ms = monotonic_ms() - kFrameIntervalMs;
    g_last_changes = video().changes - 1;  // the first poll draws
  } else {
    set_pauses_shown(false);  // nothing is drawn: a pause would show nothing to anyone
  }
  g_active = 1;
  for (int s : kEndSignals) install(s, on_end_signal);
  set_input_source(tty_source);
  if (!g_exit_hooks) {
    g_exit_hooks = true;
    g_old_terminate = std::set_terminate(on_terminate);
    std::atexit(end_at_exit);
  }
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

void tty_end() {
  if (!g_started) return;
  g_started = false;
  sigset_t set = handled_signals(), old_mask;
  sigprocmask(SIG_BLOCK, &set, &old_mask);
  if (g_mode == TtyMode::Terminal) {
    g_terminal = 0;
    give_back_terminal();
    set_sleep_hook(nullptr);
    if (g_opened_out >= 0) ::close(g_opened_out);
    g_opened_out = -1;
    g_out = 1;
  }
  print_final_screen();
  set_input_source(nullptr);
  set_pauses_shown(true);
  uninstall_all();
  g_reader.wake_fd = -1;
  close_wake_pipe();
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

TtyMode tty_mode() { return g_mode; }

int output_error() { return g_output_error; }

EndSignalsHeld::EndSignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndSignals) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

EndSignalsHeld::~EndSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

std::string screen_text() {
  std::string out(kScreenBytes, '\0');
  out.resize(format_screen(out.data()));
  return out;
}

}  // namespace platform
