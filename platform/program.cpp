#include "platform/program.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "platform/completion.h"
#include "platform/tty.h"

// The version is set once, by project(VERSION) in the top CMakeLists.txt.
#ifndef GV_VERSION
#error "GV_VERSION is not defined: the build sets it from project(VERSION)"
#endif
// The copyright line comes from LICENSE, the address for bugs from the top
// CMakeLists.txt.
#if !defined(GV_COPYRIGHT) || !defined(GV_BUG_URL)
#error "GV_COPYRIGHT and GV_BUG_URL are not defined: the build sets them"
#endif

namespace platform {

const char* dos_error_text(int code) {
  switch (code) {
    case dos::kFileNotFound: return "file not found";
    case dos::kPathNotFound: return "path not found";
    case dos::kTooManyOpenFiles: return "too many open files";
    case dos::kAccessDenied: return "file access denied";
    case dos::kInvalidHandle: return "invalid file handle";
    case dos::kDiskRead: return "disk read error";
    case dos::kDiskWrite: return "disk write error";
    case dos::kFileNotOpen: return "file not open";
    case dos::kHeapOverflow: return "heap overflow error";
    default: return "run-time error";
  }
}

void run_error(int code, std::string what) { throw RunError{code, std::move(what)}; }

void end_program(int code, std::string message) { throw ProgramEnd{code, std::move(message)}; }

namespace {

const ProgramInfo* g_running = nullptr;  // the program run_program is running

// The exit codes every program shares, after its own.
constexpr const char* kSharedExitStatus =
    "  64        a command line it cannot take (named on stderr)\n"
    "  2-5       a run-time error of a file operation: file not found, path not\n"
    "            found, too many open files, access denied\n"
    "  100, 101, 103\n"
    "            disk read error (also a file shorter than it must be), disk\n"
    "            write error (also a full disk, a failed flush: the data may not\n"
    "            be on the disk, and standard output that takes no more:\n"
    "            gvsort >/dev/full), file not open\n"
    "  203       out of memory\n"
    "            (a run-time error names the file and what failed on stderr)\n"
    "  70        an internal error: a bug, please report it (below)\n";
// Then those of a program that draws the screen, or of one that does not.
constexpr const char* kScreenExitStatus =
    "  78        standard input is a terminal that cannot show the screen (TERM\n"
    "            unset, empty or dumb); nothing was sent to it\n"
    "  128+n     ended by signal n (130 for Ctrl+C); the terminal is restored\n";
constexpr const char* kPlainExitStatus = "  128+n     ended by signal n (130 for Ctrl+C)\n";

const char* g_program_name = "gv";
std::vector<std::string> g_notes;  // every note of the run, for tests
std::vector<std::string> g_held;   // notes that wait for the terminal

void print_note(const std::string& text) { std::fprintf(stderr, "%s: %s\n", g_program_name, text.c_str()); }

void print_held_notes() {
  for (const std::string& n : g_held) print_note(n);
  g_held.clear();
}

// A standard stream that was closed would go to the first file the program
// opens: its keys would be read from the update file, and the final screen
// or an error message written over the start of it. /dev/null stands in.
void keep_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
  }
}

}  // namespace

const char* copyright_line() { return GV_COPYRIGHT; }

const char* bug_report_address() { return GV_BUG_URL; }

std::string version_text(const ProgramInfo& info) {
  return std::string(info.name) + " (Grimvale tools) " + GV_VERSION + "\n" + GV_COPYRIGHT +
         "\n"
         "License MIT: <https://opensource.org/license/mit>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string help_text(const ProgramInfo& info) {
  std::string out = std::string("usage: ") + info.usage + "\n";
  out += std::string(info.name) + ": " + info.summary + "\n";
  if (info.about) out += std::string("\n") + info.about;
  out += "\nOptions:\n" + options_help(info.options);
  if (info.files) out += std::string("\nFiles:\n") + info.files;
  out += "\nExit status:\n";
  if (info.exit_status) out += info.exit_status;
  out += kSharedExitStatus;
  out += info.screen ? kScreenExitStatus : kPlainExitStatus;
  out += std::string("\nSee ") + info.name + "(1)";
  if (std::strcmp(info.name, "gvedit") != 0) out += "; the operator's manual is gvedit(1)";
  out += ".\nReport bugs at " + std::string(GV_BUG_URL) + "\n";
  return out;
}

void usage_error(const std::string& what) {
  std::string message = what + " (try --help)";
  if (g_running) message += std::string("\nusage: ") + g_running->usage;
  end_program(kExitUsage, message);
}

void note(const std::string& text) {
  g_notes.push_back(text);
  if (tty_mode() == TtyMode::Terminal)
    g_held.push_back(text);
  else
    print_note(text);
}

std::vector<std::string> take_notes() { return std::exchange(g_notes, {}); }

const char* program_name() { return g_program_name; }

int run_program(const ProgramInfo& info, int argc, char** argv, int (*body)(const Arguments&)) {
  keep_standard_streams();
  g_program_name = info.name;
  int code = 0;
  std::string message;
  bool internal = false;
  g_running = &info;
  try {
    const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    const Arguments args = parse_arguments(info.options, words, info.max_operands);
    if (args.ask == Arguments::Ask::Help) {
      std::fputs(help_text(info).c_str(), stdout);
      g_running = nullptr;
      return 0;
    }
    if (args.ask == Arguments::Ask::Completion) {
      std::fputs(bash_completion(info).c_str(), stdout);
      g_running = nullptr;
      return 0;
    }
    if (args.ask == Arguments::Ask::Version) {
      std::fputs(version_text(info).c_str(), stdout);
      g_running = nullptr;
      return 0;
    }
    if (info.screen) tty_begin(info.pastes);  // may refuse the terminal
    code = body(args);
  } catch (const RunError& e) {
    code = e.code;
    message = std::string("runtime error ") + std::to_string(e.code) + " (" + dos_error_text(e.code) + "): " + e.what;
  } catch (const ProgramEnd& e) {
    code = e.code;
    message = e.message;
  } catch (const std::bad_alloc&) {
    code = dos::kHeapOverflow;
    message = std::string("runtime error 203 (") + dos_error_text(dos::kHeapOverflow) + "): out of memory";
  } catch (const std::exception& e) {
    code = kExitInternal;
    message = std::string("internal error: ") + e.what();
    internal = true;
  } catch (...) {
    code = kExitInternal;
    message = "internal error";
    internal = true;
  }
  if (info.screen) tty_end();
  g_running = nullptr;
  print_held_notes();
  // The final screen is what gvsort > log keeps: a log that could not be
  // written is a failed run, not a quiet one.
  if (const int err = output_error(); err != 0 && code == 0) {
    code = dos::kDiskWrite;
    message = std::string("runtime error 101 (") + dos_error_text(dos::kDiskWrite) +
              "): standard output: the final screen could not be written (" + std::strerror(err) + ")";
  }
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", info.name, message.c_str());
  // Exit code 1 means "files missing"; an internal error is a fault of ours.
  if (internal)
    std::fprintf(stderr, "%s: this is a bug in %s; please report it with the line above\n%s: report bugs at %s\n",
                 info.name, info.name, info.name, GV_BUG_URL);
  return code;
}

}  // namespace platform
