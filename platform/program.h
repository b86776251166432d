// How a program ends: a run-time error with its DOS code, or a plain end with
// an exit code. Both are thrown where they happen and caught once in main.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "platform/options.h"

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
constexpr int kExitInternal = 70;     // EX_SOFTWARE: an exception that is no run-time error, a bug
constexpr int kExitInputEnded = 75;   // headless: stdin ended while a key was wanted
constexpr int kExitWorldHeld = 73;    // another program writes the world
constexpr int kExitNoLock = 77;       // the world's lock cannot be taken: a writer changes nothing
constexpr int kExitNoScreen = 78;     // the terminal cannot show the screen (TERM unset or dumb)

[[nodiscard]] const char* dos_error_text(int code);  // "disk read error", ...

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

// A line for the user on stderr that does not end the program ("QFHUPDAT.DAT:
// cannot set the date and time ..."), after the program's name. While the
// terminal shows the program's screen the lines wait for its end.
void note(const std::string& text);
// The notes of the run so far, for tests; taking them empties the list.
std::vector<std::string> take_notes();
// The name of the program run_program runs ("gvedit"); "gv" outside one.
const char* program_name();

struct ProgramInfo {
  const char* name;     // "gvedit"
  const char* summary;  // one line for --help: "the Grimvale world editor"
  const char* usage;    // "gvedit" or "gvworld [--force] [--large] DIR"
  std::span<const Option> options = {};  // its own options, beside -h/--help and -V/--version
  size_t max_operands = 0;               // the arguments that are no options it takes at most
  bool folder_operands = false;          // they are folders (for the completion); false: files or folders
  // The rest of --help, each text as it is shown, lines ending in '\n':
  const char* about = nullptr;        // one paragraph: what the program does
  const char* files = nullptr;        // the files it needs and writes
  const char* exit_status = nullptr;  // its own exit codes; the shared ones follow
  // false: a plain command-line program that writes its own output; the
  // screen is never started, drawn or printed.
  bool screen = true;
  // true: the terminal's pastes reach the program as pastes (tty_begin).
  bool pastes = false;
};

// The project's copyright line, as LICENSE has it ("Copyright (c) 2026 the
// Grimvale tools developers"), and the one address for bug reports.
const char* copyright_line();
const char* bug_report_address();

// The --version text, in the GNU layout: the name and version, the
// copyright line, the licence.
std::string version_text(const ProgramInfo& info);

// The --help text: usage, summary, the paragraph, the options, the files, the
// exit codes, where to read more and where to report a bug.
std::string help_text(const ProgramInfo& info);

// Ends the run for a bad command line: "unknown option '--bogus' (try
// --help)" and the usage line on stderr, exit code 64.
[[noreturn]] void usage_error(const std::string& what);

// Runs body inside the platform: reads the command line against the
// program's options (--help and --version are answered here), then terminal
// or headless mode; the one place that catches RunError, ProgramEnd and every
// other exception, restores the terminal, prints the final screen and returns
// the exit code.
int run_program(const ProgramInfo& info, int argc, char** argv, int (*body)(const Arguments& args));

}  // namespace platform
