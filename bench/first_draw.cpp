// How many bytes gvedit sends a terminal to draw its screens: the main menu
// and a record screen drawn whole (as after a resize or fg), the record
// screen drawn over the menu when it opens, and the step to the next record.
// gvedit runs in the current folder (a world with its name lists) on an
// 80x25 pseudo-terminal, in the environment this tool is given.
//   first_draw_bytes GVEDIT
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

int g_master = -1;
pid_t g_child = -1;

// Reads from the terminal until the text has come (when one is given) and
// then nothing more for a while; false when the time is up first.
bool read_until_quiet(std::string& acc, const std::string& text) {
  const auto give_up = Clock::now() + std::chrono::seconds(20);
  for (;;) {
    const bool have = text.empty() || acc.find(text) != std::string::npos;
    pollfd p{g_master, POLLIN, 0};
    const int r = poll(&p, 1, have ? 300 : 100);
    if (r == 0 && have) return true;
    if (Clock::now() > give_up) return false;
    if (r <= 0) continue;
    char buf[4096];
    const ssize_t n = read(g_master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    acc.append(buf, static_cast<size_t>(n));
  }
}

// The bytes of the last frame in what came (its synchronized-output marks
// included).
size_t last_frame_bytes(const std::string& out) {
  const std::string begin = "\x1b[?2026h", end = "\x1b[?2026l";
  const size_t e = out.rfind(end);
  if (e == std::string::npos) return 0;
  const size_t b = out.rfind(begin, e);
  if (b == std::string::npos) return 0;
  return e + end.size() - b;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "first_draw_bytes: %s\n", what);
  if (g_child > 0) kill(g_child, SIGKILL);
  std::exit(1);
}

void type(const std::string& keys) {
  if (write(g_master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) fail("cannot type");
}

// A whole redraw of what gvedit shows: SIGCONT makes it take the terminal
// again and draw every cell.
size_t whole_redraw() {
  std::string out;
  kill(g_child, SIGCONT);
  if (!read_until_quiet(out, "\x1b[?2026l")) fail("no redraw after SIGCONT");
  return last_frame_bytes(out);
}

void start(const char* program) {
  g_master = posix_openpt(O_RDWR | O_NOCTTY);
  if (g_master < 0 || grantpt(g_master) != 0 || unlockpt(g_master) != 0) fail("no pseudo-terminal");
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  ioctl(g_master, TIOCSWINSZ, &ws);
  const std::string slave = ptsname(g_master);
  g_child = fork();
  if (g_child < 0) fail("fork failed");
  if (g_child == 0) {
    setsid();
    const int s = open(slave.c_str(), O_RDWR);
    if (s < 0) _exit(126);
    ioctl(s, TIOCSCTTY, 0);
    dup2(s, 0);
    dup2(s, 1);
    dup2(s, 2);
    close(s);
    close(g_master);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: first_draw_bytes GVEDIT\n");
    return 64;
  }
  start(argv[1]);
  std::string out;
  if (!read_until_quiet(out, "Quit")) fail("the main menu did not show");
  const size_t menu = whole_redraw();

  out.clear();
  type("\x1b[C");  // the first entry: a record editor
  if (!read_until_quiet(out, "Block")) fail("the record screen did not show");
  const size_t opened = last_frame_bytes(out);
  const size_t record = whole_redraw();

  out.clear();
  type("\x1b[C");  // the next record
  if (!read_until_quiet(out, "")) fail("no frame for the next record");
  const size_t next = last_frame_bytes(out);

  kill(g_child, SIGKILL);
  waitpid(g_child, nullptr, 0);
  std::printf("menu, whole:                 %6zu bytes\n", menu);
  std::printf("record screen, whole:        %6zu bytes\n", record);
  std::printf("record screen over the menu: %6zu bytes\n", opened);
  std::printf("next record:                 %6zu bytes\n", next);
  return 0;
}
