// Drives a program in an 80x25 pseudo-terminal key by key, as a person at a
// terminal would: each key is typed once the frame of the last one has come
// (its synchronized-output end mark, ESC [ ? 2 0 2 6 l). Measures the time
// from each key to the end of its frame and, from the kernel's accounting,
// the program's CPU time for the whole run.
//
// The program starts in the current folder with TERM=xterm-256color and
// LANG=C.UTF-8; its start is over when its output holds TEXT and then has
// been quiet for a moment. KEYS is a file of keys, one per line (the bytes a
// terminal sends, a newline between keys); the first UNTIMED of them open
// the screen to measure and count in no latency. After the last key QUIT is
// typed (the bytes of the argument, \e for Esc) and the program's end is
// awaited. Prints one line:
//   keys=N framed=N latency_us=MEDIAN p90_us=P90 cpu_us=N user_us=N key_cpu_us=N wall_ms=N
// cpu_us and user_us are the whole run's (the kernel's accounting of the
// ended process); key_cpu_us the CPU time from the first key to the last
// key's frame alone, from /proc/PID/schedstat (0 where there is none).
// With -r FRAMES, what the program wrote is kept: its start, then the bytes
// that came for each key, for frame_echo to write again.
//   pty_keys [-r FRAMES] [-n UNTIMED] TEXT KEYS QUIT PROGRAM [ARG]...
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::string kFrameEnd = "\x1b[?2026l";
constexpr int kFrameWaitMs = 2000;  // a key that brings no frame by then brought none

int g_master = -1;
pid_t g_child = -1;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "pty_keys: %s\n", what.c_str());
  if (g_child > 0) ::kill(g_child, SIGKILL);
  std::exit(1);
}

// Reads what the program wrote, waiting up to wait_ms; false at its end.
bool read_some(std::string& acc, int wait_ms) {
  pollfd p{g_master, POLLIN, 0};
  const int r = ::poll(&p, 1, wait_ms);
  if (r <= 0) return true;
  char buf[65536];
  const ssize_t n = ::read(g_master, buf, sizeof buf);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;  // EIO: the terminal's last user has gone
  acc.append(buf, static_cast<size_t>(n));
  return true;
}

void start(char** argv) {
  g_master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (g_master < 0 || ::grantpt(g_master) != 0 || ::unlockpt(g_master) != 0) fail("no pseudo-terminal");
  const char* slave = ::ptsname(g_master);
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  ::ioctl(g_master, TIOCSWINSZ, &ws);
  g_child = ::fork();
  if (g_child < 0) fail("cannot fork");
  if (g_child == 0) {
    ::setsid();
    const int fd = ::open(slave, O_RDWR);
    if (fd < 0) _exit(127);
    ::ioctl(fd, TIOCSCTTY, 0);
    ::dup2(fd, 0);
    ::dup2(fd, 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::close(fd);
    ::close(null);
    ::close(g_master);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("NO_COLOR");
    ::unsetenv("COLORTERM");
    ::execvp(argv[0], argv);
    _exit(127);
  }
}

std::vector<std::string> read_keys(const char* file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) fail(std::string("cannot read ") + file);
  std::vector<std::string> keys;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) keys.push_back(line);
  return keys;
}

std::string unescaped(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'e') {
      out += '\x1b';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

void put_frame(std::FILE* f, const std::string& bytes) {
  const auto n = static_cast<uint32_t>(bytes.size());
  const unsigned char length[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                   static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
  if (std::fwrite(length, 1, 4, f) != 4 || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
    fail("cannot write the frames");
}

long long micros(const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; }

// The child's time on a CPU so far, in nanoseconds; -1 where the kernel
// keeps no scheduler statistics.
long long cpu_ns_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  if (!(in >> ns)) return -1;
  return ns;
}

}  // namespace

int main(int argc, char** argv) {
  const char* frames_file = nullptr;
  size_t untimed = 0;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    const std::string a = argv[i];
    if (a == "-r") frames_file = argv[i + 1];
    else if (a == "-n") untimed = static_cast<size_t>(std::atol(argv[i + 1]));
    else break;
  }
  if (argc - i < 4) {
    std::fprintf(stderr, "usage: pty_keys [-r FRAMES] [-n UNTIMED] TEXT KEYS QUIT PROGRAM [ARG]...\n");
    return 64;
  }
  const std::string text = argv[i];
  const std::vector<std::string> keys = read_keys(argv[i + 1]);
  const std::string quit = unescaped(argv[i + 2]);
  std::FILE* frames = frames_file ? std::fopen(frames_file, "wb") : nullptr;
  if (frames_file && !frames) fail(std::string("cannot write ") + frames_file);

  const auto started = Clock::now();
  start(argv + i + 3);
  std::string out;
  const auto give_up = Clock::now() + std::chrono::seconds(30);
  while (out.find(text) == std::string::npos) {
    if (Clock::now() > give_up || !read_some(out, 100)) fail("the start never showed '" + text + "'");
  }
  for (size_t size = 0; size != out.size();) {  // quiet for 300 ms
    size = out.size();
    if (!read_some(out, 300)) fail("the program ended at its start");
  }
  if (frames) put_frame(frames, out);
  long long cpu_before = untimed == 0 ? cpu_ns_of(g_child) : -1;

  std::vector<double> latencies;
  size_t framed = 0;
  for (size_t k = 0; k < keys.size(); ++k) {
    out.clear();
    const auto typed = Clock::now();
    if (::write(g_master, keys[k].data(), keys[k].size()) != static_cast<ssize_t>(keys[k].size())) fail("cannot type");
    const auto deadline = typed + std::chrono::milliseconds(kFrameWaitMs);
    bool came = false;
    while (!came && Clock::now() < deadline) {
      if (!read_some(out, 50)) fail("the program ended at key " + std::to_string(k + 1));
      came = out.find(kFrameEnd) != std::string::npos;
    }
    const auto arrived = Clock::now();
    // Bytes that come after the end mark belong to this key too.
    while (came) {
      const size_t before = out.size();
      read_some(out, 0);
      if (out.size() == before) break;
    }
    if (frames) put_frame(frames, out);
    if (k + 1 == untimed) cpu_before = cpu_ns_of(g_child);  // the timed keys' CPU from here
    if (!came) continue;
    ++framed;
    if (k >= untimed) latencies.push_back(std::chrono::duration<double, std::micro>(arrived - typed).count());
  }

  const long long cpu_after = cpu_ns_of(g_child);
  const long long key_cpu_us = cpu_before >= 0 && cpu_after >= 0 ? (cpu_after - cpu_before) / 1000 : 0;
  if (::write(g_master, quit.data(), quit.size()) != static_cast<ssize_t>(quit.size())) fail("cannot type the end");
  out.clear();
  const auto end_by = Clock::now() + std::chrono::seconds(30);
  while (read_some(out, 100))
    if (Clock::now() > end_by) fail("the program did not end after the last key");
  int status = 0;
  rusage usage{};
  if (::wait4(g_child, &status, 0, &usage) != g_child) fail("lost the program");
  g_child = -1;
  if (frames) std::fclose(frames);
  const double wall = std::chrono::duration<double, std::milli>(Clock::now() - started).count();

  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) {
    return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(q * static_cast<double>(latencies.size() - 1))];
  };
  std::printf("keys=%zu framed=%zu latency_us=%.1f p90_us=%.1f cpu_us=%lld user_us=%lld key_cpu_us=%lld wall_ms=%.0f\n",
              keys.size(), framed, at(0.5), at(0.9), micros(usage.ru_utime) + micros(usage.ru_stime),
              micros(usage.ru_utime), key_cpu_us, wall);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
