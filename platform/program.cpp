#include "platform/program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "platform/tty.h"

#ifndef GV_VERSION
#define GV_VERSION "1.0"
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

namespace {

// --help and --version answered, or an argument refused: the exit code; -1 to go on.
int answered_arguments(const ProgramInfo& info, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("%s: %s\nusage: %s\n", info.name, info.summary, info.usage);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", info.name, GV_VERSION);
      return 0;
    }
  }
  if (argc > 1 && !info.takes_arguments) {
    std::fprintf(stderr, "usage: %s\n", info.usage);
    return kExitUsage;
  }
  return -1;
}

// Runs body and turns every way it can end into an exit code and a message.
int run_body(int argc, char** argv, int (*body)(int, char**), std::string& message) {
  try {
    return body(argc, argv);
  } catch (const RunError& e) {
    message = std::string("runtime error ") + std::to_string(e.code) + " (" + dos_error_text(e.code) + "): " + e.what;
    return e.code;
  } catch (const ProgramEnd& e) {
    message = e.message;
    return e.code;
  } catch (const std::bad_alloc&) {
    message = std::string("runtime error 203 (") + dos_error_text(dos::kHeapOverflow) + "): out of memory";
    return dos::kHeapOverflow;
  } catch (const std::exception& e) {
    message = std::string("internal error: ") + e.what();
    return 1;
  } catch (...) {
    message = "internal error";
    return 1;
  }
}

}  // namespace

int run_program(const ProgramInfo& info, int argc, char** argv, int (*body)(int, char**)) {
  keep_standard_streams();
  if (const int answered = answered_arguments(info, argc, argv); answered >= 0) return answered;
  std::string message;
  tty_begin();
  const int code = run_body(argc, argv, body, message);
  tty_end();
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", info.name, message.c_str());
  return code;
}

int run_text_program(const ProgramInfo& info, int argc, char** argv, int (*body)(int, char**)) {
  keep_standard_streams();
  if (const int answered = answered_arguments(info, argc, argv); answered >= 0) return answered;
  std::string message;
  const int code = run_body(argc, argv, body, message);
  if (std::fflush(stdout) != 0 && code == 0) {
    std::fprintf(stderr, "%s: runtime error 101 (%s): standard output: %s\n", info.name,
                 dos_error_text(dos::kDiskWrite), std::strerror(errno));
    return dos::kDiskWrite;
  }
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", info.name, message.c_str());
  return code;
}

}  // namespace platform
