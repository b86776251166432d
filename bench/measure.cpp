// One run of a command, measured: wall time, CPU time and peak memory of the
// command (its children included), from the kernel's own accounting, with no
// shell or clock program in between. Standard input is /dev/null unless -i
// names a file; standard output and error go to /dev/null unless -o names a
// file for the output. Prints one line:
//   wall_ns=N user_us=N sys_us=N peak_kib=N
// and exits with the command's exit code (127 when it cannot be started).
// -C runs the command in another folder.
//   measure [-C DIR] [-i INPUT] [-o OUTPUT] [-e] COMMAND [ARG]...    (-e: keep stderr)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int open_or_die(const char* name, int flags) {
  const int fd = ::open(name, flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::fprintf(stderr, "measure: %s: %s\n", name, std::strerror(errno));
    std::_Exit(127);
  }
  return fd;
}

long long micros(const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; }

}  // namespace

int main(int argc, char** argv) {
  const char* input = "/dev/null";
  const char* output = "/dev/null";
  const char* folder = nullptr;
  bool keep_stderr = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string a = argv[i];
    if (a == "-i" && i + 1 < argc) input = argv[++i];
    else if (a == "-o" && i + 1 < argc) output = argv[++i];
    else if (a == "-C" && i + 1 < argc) folder = argv[++i];
    else if (a == "-e") keep_stderr = true;
    else if (a == "--") {
      ++i;
      break;
    } else break;
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: measure [-C DIR] [-i INPUT] [-o OUTPUT] [-e] COMMAND [ARG]...\n");
    return 64;
  }
  const int in = open_or_die(input, O_RDONLY);
  const int out = open_or_die(output, O_WRONLY | O_CREAT | O_TRUNC);
  const int err = keep_stderr ? 2 : open_or_die("/dev/null", O_WRONLY);

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("measure: fork");
    return 127;
  }
  if (child == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (folder && ::chdir(folder) != 0) std::_Exit(127);
    ::execvp(argv[i], argv + i);
    std::_Exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const auto end = std::chrono::steady_clock::now();
  const long long wall = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
  std::printf("wall_ns=%lld user_us=%lld sys_us=%lld peak_kib=%ld\n", wall, micros(usage.ru_utime),
              micros(usage.ru_stime), usage.ru_maxrss);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
