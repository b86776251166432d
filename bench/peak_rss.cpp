// peak_rss OUT PROGRAM [ARGS...]: runs the program (standard input, output
// and error its own) and writes its peak resident set size in KiB, from
// wait4's rusage, and its exit code to the file OUT: "rss_kib=N code=C".
// What bench/gvload_memory.sh measures with, so that no other tool is needed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: peak_rss OUT PROGRAM [ARGS...]\n");
    return 64;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 70;
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 73;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::fprintf(out, "rss_kib=%ld code=%d\n", usage.ru_maxrss, code);
  return std::fclose(out) == 0 ? 0 : 74;
}
