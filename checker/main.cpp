// gvcheck: checks a world and says what is wrong with it, one problem a line.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "checker/world_check.h"
#include "platform/dosfile.h"
#include "platform/program.h"

namespace {

constexpr const char* kUsage = "gvcheck [--format=text|json] [DIR]";

[[noreturn]] void usage_error(const std::string& why) {
  platform::end_program(platform::kExitUsage, why + "\nusage: " + kUsage);
}

void put_line(const std::string& line, FILE* to) {
  std::fwrite(line.data(), 1, line.size(), to);
  std::fputc('\n', to);
}

int run(int argc, char** argv) {
  bool json = false;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--format=json")
      json = true;
    else if (arg == "--format=text")
      json = false;
    else if (arg.size() > 1 && arg[0] == '-')
      usage_error("unknown option " + arg);
    else if (!dir.empty())
      usage_error("one directory only");
    else
      dir = arg;
  }
  if (!dir.empty() && ::chdir(dir.c_str()) != 0)
    platform::run_error(platform::dos_code_for_errno(errno, platform::dos::kPathNotFound), dir + ": cannot enter the folder");

  const checker::Report report = checker::check_world();
  for (const checker::Finding& f : report.findings) put_line(json ? json_line(f) : text_line(f), stdout);
  // JSON Lines hold findings only; the counts go to stderr there.
  put_line(summary_line(report), json ? stderr : stdout);
  if (std::fflush(stdout) != 0) platform::run_error(platform::dos::kDiskWrite, "standard output");
  return checker::problem_count(report) > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ProgramInfo info{"gvcheck",
                             "checks a world (the current directory or DIR) and prints each problem on a line; reads only",
                             kUsage, true};
  info.screen = false;
  return platform::run_program(info, argc, argv, run);
}
