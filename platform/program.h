// How a program ends: a run-time error with its DOS code, or a plain end with
// an exit code. Both are thrown where they happen and caught once in main.
#pragma once
#include <string>

namespace platform {

// DOS run-time error codes.
namespace dos {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kDiskRead = 100;
constexpr int kDiskWrite = 101;
constexpr int kFileNotOpen = 103;
constexpr int kHeapOverflow = 203;
}  // namespace dos

// Exit codes of our own, beside the DOS ones.
constexpr int kExitUsage = 64;        // unknown argument
constexpr int kExitInputEnded = 75;   // headless: stdin ended while a key was wanted

const char* dos_error_text(int code);  // "disk read error", ...

struct RunError {
  int code;
  std::string what;  // which file and what failed: "QFHUPDAT.DAT block 12"
};

struct ProgramEnd {
  int code;
  std::string message;  // printed on stderr when not empty ("input ended")
};

[[noreturn]] void run_error(int code, std::string what);
[[noreturn]] void end_program(int code, std::string message = {});

struct ProgramInfo {
  const char* name;     // "gvedit"
  const char* summary;  // one line for --help
  const char* usage;    // "gvedit" or "gvworld [--force] [--large] DIR"
  bool takes_arguments = false;  // false: any argument but --help/--version is an error
};

// Runs body inside the platform: terminal or headless mode, the one place that
// catches RunError, ProgramEnd and every other exception, restores the
// terminal, prints the final screen and returns the exit code.
int run_program(const ProgramInfo& info, int argc, char** argv, int (*body)(int argc, char** argv));

// The same for programs whose output is a text on stdout rather than a screen
// (gvdump, gvload): no terminal or headless mode, no final screen; the same
// --help, --version, error lines and exit codes.
int run_text_program(const ProgramInfo& info, int argc, char** argv, int (*body)(int argc, char** argv));

}  // namespace platform
