// Both modes, each in a child process: headless with pipes for stdin and
// stdout, terminal mode on a pseudo-terminal whose modes are compared before
// and after.
#include "platform/tty.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/video.h"
#include "testing/harness.h"

namespace {

const platform::ProgramInfo kInfo{"t", "tty test", "t"};

// The platform as a program finds it at its start.
void fresh_platform() {
  platform::video_reset();
  platform::keyboard_reset();
  platform::use_real_clock();
}

[[noreturn]] void run_in_child(int (*body)(const platform::Arguments&), bool pastes = false) {
  char name[] = "t";
  char* argv[] = {name, nullptr};
  fresh_platform();
  platform::ProgramInfo info = kInfo;
  info.pastes = pastes;
  const int rc = platform::run_program(info, 1, argv, body);
  _exit(rc);
}

// Shows each key read as its number, until the input ends.
int show_keys(const platform::Arguments&) {
  for (;;) {
    const uint8_t k = platform::read_key();
    platform::write_bytes(std::to_string(k) + " ");
  }
}

// Reads what the fds give until the needle is in acc (or both are closed, or
// the time is up); true when it was found.
bool read_until(int fd, std::string& acc, const std::string& needle, int timeout_ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (needle.empty() || acc.find(needle) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return needle.empty();
    acc.append(buf, static_cast<size_t>(n));
  }
  return true;
}

struct Result {
  std::string out, err;
  int status = 0;
};

// Runs body headless: the input written to its stdin in pieces (a pause
// between them), stdout and stderr collected.
Result run_headless(int (*body)(const platform::Arguments&), std::initializer_list<std::string> pieces,
                    const char* escdelay = nullptr, int pause_ms = 0) {
  int in[2], out[2], err[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (escdelay) setenv("ESCDELAY", escdelay, 1);
    else unsetenv("ESCDELAY");
    run_in_child(body);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  bool first = true;
  for (const std::string& p : pieces) {
    if (!first && pause_ms) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    first = false;
    EXPECT_EQ(write(in[1], p.data(), p.size()), static_cast<ssize_t>(p.size()));
  }
  close(in[1]);
  Result r;
  read_until(out[0], r.out, "");
  read_until(err[0], r.err, "");
  close(out[0]);
  close(err[0]);
  waitpid(pid, &r.status, 0);
  return r;
}

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

TEST(TtyHeadless, KeysComeFromStdinThroughTheDecoderUntilItEnds) {
  const Result r = run_headless(show_keys, {"\x1b[Aab\r\n\x7f\xc3\xa9\x1b[99~\x1b[[A\x1b"});
  EXPECT_EQ(r.out, "0 72 97 98 13 13 8 130 0 59 27\n");
  EXPECT_EQ(r.err, "t: input ended\n");
  EXPECT_EQ(exit_code(r.status), platform::kExitInputEnded);
}

TEST(TtyHeadless, NoInputEndsAtTheFirstKeyWait) {
  const Result r = run_headless(show_keys, {});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "t: input ended\n");
  EXPECT_EQ(exit_code(r.status), platform::kExitInputEnded);
}

TEST(TtyHeadless, AnEscFollowedLaterIsAnEscOfItsOwn) {
  // The next bytes come after the escape delay: Esc, then [ and A as keys.
  const Result r = run_headless(show_keys, {"\x1b", "[A"}, "30", 400);
  EXPECT_EQ(r.out, "27 91 65\n");
}

TEST(TtyHeadless, ASequenceSplitWithinTheDelayIsOneKey) {
  const Result r = run_headless(show_keys, {"\x1b", "[B"}, "5000", 100);
  EXPECT_EQ(r.out, "0 80\n");
}

TEST(TtyHeadless, ASequenceCutBetweenTwoReadsIsOneKeyWhateverTheDelay) {
  // Reads take 256 bytes at a time, so that 300 Up keys of 3 bytes are read
  // cut inside a sequence; with no escape delay at all, any time the program
  // takes between two reads is longer than the delay.
  std::string ups;
  for (int i = 0; i < 300; ++i) ups += "\x1b[A";
  const Result r = run_headless(show_keys, {ups}, "0");
  std::string keys, expected;
  for (char c : r.out)
    if (c != ' ' && c != '\n') keys += c;  // the screen's rows break the list anywhere
  for (int i = 0; i < 300; ++i) expected += "072";
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(exit_code(r.status), platform::kExitInputEnded);
}

int show_pauses_shown(const platform::Arguments&) {
  platform::write_bytes(platform::pauses_shown() ? "pauses shown" : "pauses skipped");
  return 0;
}

TEST(TtyHeadless, PausesAreSkippedSinceNothingShowsThem) {
  const Result r = run_headless(show_pauses_shown, {});
  EXPECT_EQ(r.out, "pauses skipped\n");
  EXPECT_EQ(exit_code(r.status), 0);
}

int draw_screen(const platform::Arguments&) {
  platform::write_bytes("abc   ");
  platform::goto_xy(1, 3);
  platform::write_bytes(std::string("x\0y", 3));
  platform::goto_xy(1, 4);
  platform::write_bytes("\xc9\xcd\xbb\x01\x1b");  // box corner, line, corner, face, arrow
  platform::goto_xy(80, 5);
  platform::write_bytes("z");
  return 0;
}

TEST(TtyHeadless, FinalScreenIsPrintedAsText) {
  const Result r = run_headless(draw_screen, {});
  EXPECT_EQ(r.out, "abc\n\nx y\n\u2554\u2550\u2557\u263a\u2190\n" + std::string(79, ' ') + "z\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(exit_code(r.status), 0);
}

int fail_with_run_error(const platform::Arguments&) {
  platform::write_bytes("working");
  platform::run_error(platform::dos::kDiskRead, "X.DAT block 3");
}

TEST(TtyHeadless, RunErrorPrintsTheScreenThenTheError) {
  const Result r = run_headless(fail_with_run_error, {});
  EXPECT_EQ(r.out, "working\n");
  EXPECT_EQ(r.err, "t: runtime error 100 (disk read error): X.DAT block 3\n");
  EXPECT_EQ(exit_code(r.status), 100);
}

int fail_with_an_exception(const platform::Arguments&) {
  platform::write_bytes("working");
  throw std::logic_error("slot 0 of a 1-based table");
}

TEST(TtyHeadless, AnExceptionIsAnInternalErrorWithCode70AndAskedToBeReported) {
  // Not 1: that code says the world's files are missing.
  const Result r = run_headless(fail_with_an_exception, {});
  EXPECT_EQ(r.out, "working\n");
  EXPECT_EQ(r.err, "t: internal error: slot 0 of a 1-based table\n"
                   "t: this is a bug in t; please report it with the line above\n"
                   "t: report bugs at " +
                       std::string(platform::bug_report_address()) + "\n");
  EXPECT_EQ(exit_code(r.status), platform::kExitInternal);
  EXPECT_EQ(platform::kExitInternal, 70);
}

// Three files held open to the end, as the block store holds the update file;
// with a standard stream closed, the first of them would take its place.
int hold_files_then_read_a_key(const platform::Arguments&) {
  static platform::DosFile files[3];
  const char* const names[] = {"A.DAT", "B.DAT", "C.DAT"};
  for (int i = 0; i < 3; ++i) {
    files[i] = platform::create_file(names[i], 1);
    platform::write_bytes(files[i], 0, "data", 4);
  }
  platform::write_bytes("final screen");
  platform::read_key();
  return 3;  // a key came from a file
}

TEST(TtyHeadless, ClosedStandardStreamsNeverReachTheDataFiles) {
  gvtest::TempDir dir;
  const pid_t pid = fork();
  if (pid == 0) {
    close(0);
    close(1);
    close(2);
    run_in_child(hold_files_then_read_a_key);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // No key came from A.DAT, and neither the screen nor "input ended" went
  // over B.DAT or C.DAT.
  EXPECT_EQ(exit_code(status), platform::kExitInputEnded);
  for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) EXPECT_EQ(gvtest::read_file(name), "data") << name;
}

TEST(TtyHeadless, ScreenTextOfABlankScreenIsEmpty) {
  gvtest::reset_platform();
  EXPECT_EQ(platform::screen_text(), "");
  platform::goto_xy(3, 2);
  platform::write_byte(0xFE);
  EXPECT_EQ(platform::screen_text(), "\n  \u25a0\n");
}

// --- Terminal mode on a pseudo-terminal ---------------------------------

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Shows "Hello pty" and each key read; some keys end the program in one of
// the ways a program can end.
int pty_body(const platform::Arguments&) {
  platform::set_foreground(15, false);
  platform::set_background(1);
  platform::write_bytes("Hello pty");
  platform::set_foreground(7, false);
  platform::set_background(0);
  platform::goto_xy(1, 3);
  platform::write_bytes("\xC9\xCD\xBB\x82");  // a frame's corner, line and corner; an accented letter
  platform::goto_xy(1, 2);
  for (;;) {
    const uint8_t k = platform::read_key();
    switch (k) {
      case 'q': return 0;
      case 'e': platform::run_error(platform::dos::kDiskWrite, "Y.DAT block 9");
      case 'x': throw std::runtime_error("boom");
      case 'X': std::exit(3);
      case 't': std::terminate();
      case 'p': platform::write_bytes(platform::pauses_shown() ? "pauses-shown " : "pauses-skipped "); break;
      case 'w':
        platform::write_bytes("waiting ");
        for (int i = 0; i < 20; ++i) platform::clock_sleep(10);  // a delay shows the screen too
        platform::write_bytes("done ");
        break;
      default: platform::write_bytes("k" + std::to_string(k) + ";");
    }
  }
}

class TtyTerminal : public ::testing::Test {
 public:
  struct Env {
    const char* name;
    const char* value;  // null: unset
  };

 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_name_ = ptsname(master_);
    slave_ = open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    resize(80, 25);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
    if (err_ >= 0) close(err_);
    if (stdout_ >= 0) close(stdout_);
  }

  void resize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
  }

  // Starts pty_body on the terminal (stdout too, or a pipe when stdout_pipe)
  // in a UTF-8 locale with colours, then the environment given.
  void launch(const char* term, std::initializer_list<Env> env = {}, bool stdout_pipe = false) {
    int err[2], out[2];
    ASSERT_EQ(pipe(err), 0);
    ASSERT_EQ(pipe(out), 0);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int s = open(slave_name_.c_str(), O_RDWR);  // our controlling terminal now
      ioctl(s, TIOCSCTTY, 0);
      dup2(s, 0);
      dup2(stdout_pipe ? out[1] : s, 1);
      dup2(err[1], 2);
      for (int fd : {s, err[0], err[1], out[0], out[1], master_, slave_}) close(fd);
      if (term) setenv("TERM", term, 1);
      else unsetenv("TERM");
      for (const char* name : {"COLORTERM", "ESCDELAY", "NO_COLOR", "LC_ALL", "LC_CTYPE", "STY"}) unsetenv(name);
      setenv("LANG", "C.UTF-8", 1);
      for (const Env& e : env) {
        if (e.value) setenv(e.name, e.value, 1);
        else unsetenv(e.name);
      }
      run_in_child(pty_body, pastes_);
    }
    close(err[1]);
    close(out[1]);
    err_ = err[0];
    stdout_ = out[0];
  }

  void start(const char* term = "xterm-256color", std::initializer_list<Env> env = {}, bool stdout_pipe = false) {
    launch(term, env, stdout_pipe);
    ASSERT_TRUE(read_until(master_, out_, "Hello pty")) << out_;
  }

  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  bool see(const std::string& text) { return read_until(master_, out_, text); }

  // finish(), the rest of the output collected apart.
  int finish_into(std::string& rest) {
    std::swap(out_, rest);
    const int status = finish();
    std::swap(out_, rest);
    return status;
  }

  // Waits for the end; the rest of the output and stderr are collected.
  int finish() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    read_until(master_, out_, "\x1b[?1049l", 2000);
    // The final screen comes after the alternate screen is left: wait for its
    // text there, not for the text the screen showed before.
    const size_t at = out_.find("\x1b[?1049l");
    if (at != std::string::npos) {
      std::string after = out_.substr(at);
      read_until(master_, after, "Hello pty", 2000);
      out_.resize(at);
      out_ += after;
    }
    read_until(err_, err_text_, "");
    return status;
  }

  // After the end: modes as before, the alternate screen left, and then the
  // final screen printed as text.
  void expect_given_back() {
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_TRUE(same_modes(before_, after)) << "terminal modes not restored";
    const size_t enter = out_.find("\x1b[?1049h");
    const size_t leave = out_.rfind("\x1b[?1049l");
    ASSERT_NE(enter, std::string::npos);
    ASSERT_NE(leave, std::string::npos);
    EXPECT_LT(enter, leave);
    EXPECT_NE(out_.find("Hello pty", leave), std::string::npos) << "final screen not printed after leaving";
  }

  int master_ = -1, slave_ = -1, err_ = -1, stdout_ = -1;
  bool pastes_ = false;  // the program takes pastes
  pid_t pid_ = -1;
  std::string slave_name_, out_, err_text_;
  termios before_{};
};

TEST_F(TtyTerminal, RawModeWhileRunningAndGivenBackAtTheEnd) {
  start();
  termios during{};
  ASSERT_EQ(tcgetattr(slave_, &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(during.c_lflag & ISIG, 0u);  // Ctrl+C and Ctrl+Z still signal
  EXPECT_EQ(during.c_iflag & ICRNL, 0u);
  EXPECT_NE(out_.find("\x1b[?2026h"), std::string::npos);
  EXPECT_NE(out_.find("\x1b[0;97;44mHello pty"), std::string::npos);
  type("q");
  const int status = finish();
  EXPECT_EQ(exit_code(status), 0);
  expect_given_back();
  EXPECT_NE(out_.find("Hello pty\r\n", out_.rfind("\x1b[?1049l")), std::string::npos);
}

TEST_F(TtyTerminal, KeysAreDecoded) {
  start();
  type("\x1b[B");
  ASSERT_TRUE(see("k0;k80;"));
  type("\x1bOP");
  ASSERT_TRUE(see("k0;k59;"));
  type("\xc3\xa9");
  ASSERT_TRUE(see("k130;"));
  type("\x1b");  // a lone Esc: known when the escape delay has passed
  ASSERT_TRUE(see("k27;"));
  type("\r");
  ASSERT_TRUE(see("k13;"));
  type("q");
  finish();
  expect_given_back();
}

TEST_F(TtyTerminal, PausesAreShown) {
  start();
  type("p");
  ASSERT_TRUE(see("pauses-shown"));
  type("q");
  finish();
}

TEST_F(TtyTerminal, ADelayDrawsTheScreen) {
  start();
  type("w");
  ASSERT_TRUE(see("waiting"));
  ASSERT_TRUE(see("done"));
  type("q");
  finish();
}

struct EndCase {
  const char* name;
  const char* key;  // typed, or null
  int signal;       // sent, or 0
  int exit_code;    // -1: ends by the signal
  int by_signal;
  const char* err;
};

class TtyTerminalEnds : public TtyTerminal, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TtyTerminalEnds, TerminalIsGivenBack) {
  const EndCase& c = GetParam();
  start();
  if (c.key) type(c.key);
  if (c.signal) kill(pid_, c.signal);
  const int status = finish();
  if (c.exit_code >= 0) {
    EXPECT_EQ(exit_code(status), c.exit_code);
  } else {
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.by_signal);
  }
  EXPECT_NE(err_text_.find(c.err), std::string::npos) << err_text_;
  expect_given_back();
}

const EndCase kEnds[] = {
    {"run_error", "e", 0, 101, 0, "t: runtime error 101 (disk write error): Y.DAT block 9\n"},
    {"exception", "x", 0, 70, 0, "t: internal error: boom\nt: this is a bug in t; please report it"},
    {"exit", "X", 0, 3, 0, ""},
    {"terminate", "t", 0, -1, SIGABRT, ""},
    {"ctrl_c", "\x03", 0, -1, SIGINT, ""},
    {"sigterm", nullptr, SIGTERM, -1, SIGTERM, ""},
    {"sighup", nullptr, SIGHUP, -1, SIGHUP, ""},
};

INSTANTIATE_TEST_SUITE_P(Ends, TtyTerminalEnds, ::testing::ValuesIn(kEnds),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TtyTerminal, TooSmallShowsANoticeAndComesBack) {
  start();
  resize(60, 20);
  ASSERT_TRUE(see("needs\x1b[C80x24,\x1b[Cis\x1b[C60x20."));  // the blanks are stepped over
  out_.clear();
  resize(80, 24);
  ASSERT_TRUE(see("Hello pty"));
  type("q");
  finish();
}

TEST_F(TtyTerminal, SuspendGivesTheTerminalBackAndGoesOn) {
  start();
  out_.clear();
  // Ctrl+Z. This process group has no shell to stop it for, so the stop is
  // refused: the terminal is given back and taken again at once.
  type("\x1a");
  ASSERT_TRUE(see("\x1b[?1049l"));
  ASSERT_TRUE(see("\x1b[?1049h"));
  type("z");
  ASSERT_TRUE(see("k122;"));
  // A SIGCONT draws the whole screen again.
  out_.clear();
  kill(pid_, SIGCONT);
  ASSERT_TRUE(see("Hello pty"));
  EXPECT_NE(out_.find("\x1b[2J"), std::string::npos);
  type("q");
  EXPECT_EQ(exit_code(finish()), 0);
  expect_given_back();
}

// Bracketed paste is asked for only by a program that takes pastes, is on
// while the program holds the terminal, and off again whenever it gives the
// terminal back: at a suspension, at the end, on an error.
TEST_F(TtyTerminal, BracketedPasteOnlyWhileTheProgramHoldsTheTerminal) {
  const std::string on = "\x1b[?2004h", off = "\x1b[?2004l", leave = "\x1b[?1049l";
  pastes_ = true;
  start();
  EXPECT_NE(out_.find(on), std::string::npos);
  type("\x1b[200~ab\r\x1b[201~");
  ASSERT_TRUE(see("k0;k240;k97;k98;k0;k241;"));
  std::string stop;  // what the suspension writes
  type("\x1a");      // Ctrl+Z: given back and taken again at once
  ASSERT_TRUE(read_until(master_, stop, leave));
  ASSERT_TRUE(read_until(master_, stop, on));
  EXPECT_LT(stop.find(off), stop.find(leave));
  EXPECT_GT(stop.find(on), stop.find(leave));
  std::string end;
  type("e");
  const int status = finish_into(end);
  EXPECT_EQ(exit_code(status), 101);
  ASSERT_NE(end.find(off), std::string::npos) << end;
  EXPECT_LT(end.find(off), end.rfind(leave));
  out_ += stop + end;
  expect_given_back();
}

TEST_F(TtyTerminal, NoBracketedPasteForAProgramThatTakesNone) {
  start();
  type("\x1b[200~a\x1b[201~q");
  EXPECT_EQ(exit_code(finish()), 0);
  EXPECT_EQ(out_.find("\x1b[?2004"), std::string::npos);
}

TEST_F(TtyTerminal, ColoursFollowTheTerminal) {
  start("linux");
  EXPECT_NE(out_.find("\x1b[0;1;37;44mHello pty"), std::string::npos);
  type("q");
  finish();
}

TEST_F(TtyTerminal, TrueColourWhenTheTerminalSaysSo) {
  start("xterm-256color", {{"COLORTERM", "truecolor"}});
  EXPECT_NE(out_.find("\x1b[0;38;2;255;255;255;48;2;0;0;170mHello pty"), std::string::npos);
  type("q");
  finish();
}

// --- The terminal's conventions -------------------------------------------

struct RefusedCase {
  const char* name;
  const char* term;
  const char* says;
};

class TtyTerminalRefused : public TtyTerminal, public ::testing::WithParamInterface<RefusedCase> {};

// A terminal that cannot move the cursor: one line on stderr and exit 78,
// nothing sent to the terminal and its modes as they were.
TEST_P(TtyTerminalRefused, EndsWithAMessageAndTheTerminalUntouched) {
  launch(GetParam().term);
  const int status = finish();
  EXPECT_EQ(exit_code(status), platform::kExitNoScreen);
  EXPECT_EQ(err_text_.rfind(std::string("t: ") + GetParam().says, 0), 0u) << err_text_;
  EXPECT_NE(err_text_.find("set TERM to the terminal's type"), std::string::npos) << err_text_;
  EXPECT_EQ(out_, "");
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_TRUE(same_modes(before_, after));
}

const RefusedCase kRefused[] = {
    {"dumb", "dumb", "TERM=dumb cannot move the cursor: the screen needs a terminal that can; set TERM"},
    {"unset", nullptr,
     "TERM is not set: the screen needs a terminal that can move the cursor, and TERM to say which it is; set TERM"},
    {"empty", "", "TERM is not set: the screen needs a terminal that can move the cursor"},
};

INSTANTIATE_TEST_SUITE_P(Terms, TtyTerminalRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TtyTerminal, NoColourDrawsWithoutColour) {
  start("xterm-256color", {{"NO_COLOR", "1"}, {"COLORTERM", "truecolor"}});
  // White on blue: bold, and reverse video for the coloured background.
  EXPECT_NE(out_.find("\x1b[0;1;7mHello pty"), std::string::npos) << out_;
  for (const char* colour : {"\x1b[0;3", "\x1b[0;9", ";38;2;", ";4"})
    EXPECT_EQ(out_.find(colour), std::string::npos) << colour;
  type("q");
  finish();
  expect_given_back();
}

struct LocaleCase {
  const char* name;
  TtyTerminal::Env env;
};

class TtyTerminalLocale : public TtyTerminal, public ::testing::WithParamInterface<LocaleCase> {};

// A locale without UTF-8: the frame through the line-drawing set, ASCII for
// the rest, and no byte above 127 at all, the final screen included.
TEST_P(TtyTerminalLocale, WithoutUtf8NoByteAbove127) {
  start("xterm-256color", {GetParam().env});
  type("q");
  finish();
  expect_given_back();
  EXPECT_NE(out_.find("\x1b(0lqk\x1b(B?"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Hello pty\r\n\r\n+-+?\r\n", out_.rfind("\x1b[?1049l")), std::string::npos) << out_;
  for (size_t i = 0; i < out_.size(); ++i) ASSERT_LT(static_cast<unsigned char>(out_[i]), 0x80) << "byte " << i;
}

const LocaleCase kLocales[] = {
    {"lang_c", {"LANG", "C"}},
    {"lc_all_posix", {"LC_ALL", "POSIX"}},
    {"latin1", {"LC_CTYPE", "en_US.ISO-8859-1"}},
    {"no_locale", {"LANG", nullptr}},
};

INSTANTIATE_TEST_SUITE_P(Locales, TtyTerminalLocale, ::testing::ValuesIn(kLocales),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TtyTerminal, Utf8LocaleDrawsTheGlyphs) {
  start();
  type("q");
  finish();
  EXPECT_NE(out_.find("\u2554\u2550\u2557\u00e9"), std::string::npos);
  EXPECT_NE(out_.find("Hello pty\r\n\r\n\u2554\u2550\u2557\u00e9\r\n", out_.rfind("\x1b[?1049l")), std::string::npos);
}

// While the notice stands the operator sees no screen: a key typed then does
// nothing, and keys act again once the screen is back.
TEST_F(TtyTerminal, KeysWhileTooSmallAreDropped) {
  start();
  resize(60, 20);
  ASSERT_TRUE(see("needs\x1b[C80x24,\x1b[Cis\x1b[C60x20."));
  type("z");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  out_.clear();
  resize(80, 25);
  ASSERT_TRUE(see("Hello pty"));
  type("y");
  ASSERT_TRUE(see("k121;"));
  EXPECT_EQ(out_.find("k122;"), std::string::npos) << out_;
  type("q");
  EXPECT_EQ(exit_code(finish()), 0);
}

TEST_F(TtyTerminal, APastesEndWhileKeysAreDroppedStillEndsIt) {
  pastes_ = true;
  start();
  type("\x1b[200~ab");
  ASSERT_TRUE(see("k0;k240;k97;k98;"));
  resize(60, 20);
  ASSERT_TRUE(see("needs\x1b[C80x24,\x1b[Cis\x1b[C60x20."));
  type("cd\x1b[201~z");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  out_.clear();
  resize(80, 25);
  ASSERT_TRUE(see("Hello pty"));
  type("y");
  ASSERT_TRUE(see("k121;"));
  EXPECT_NE(out_.find("k0;k241;"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("k99;"), std::string::npos) << out_;
  type("q");
  EXPECT_EQ(exit_code(finish()), 0);
}

// gvedit > log at a terminal: the screen is drawn on the terminal, keys come
// from it in raw mode, and the final screen goes to stdout.
TEST_F(TtyTerminal, StdoutAFileDrawsOnTheTerminal) {
  start("xterm-256color", {}, true);
  termios during{};
  ASSERT_EQ(tcgetattr(slave_, &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
  type("a");
  ASSERT_TRUE(see("k97;"));
  type("q");
  EXPECT_EQ(exit_code(finish()), 0);
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_TRUE(same_modes(before_, after));
  EXPECT_NE(out_.find("\x1b[?1049l"), std::string::npos);
  std::string printed;
  read_until(stdout_, printed, "");
  EXPECT_EQ(printed, "Hello pty\nk97;\n\u2554\u2550\u2557\u00e9\n");
}

}  // namespace
