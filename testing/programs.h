// Running programs from the tests: the built ones ($GV_BIN) and tools such as
// tmux. A program is started with fork and exec and an argument vector, never
// through a shell, so no path or argument needs quoting.
#pragma once
#include <sys/types.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gvtest {

struct Command {
  std::string program{};            // a path, or a name looked up in PATH
  std::vector<std::string> args{};  // after the program's own name
  std::filesystem::path dir{};      // the working folder; empty: the current one
  std::string input{};              // the bytes of standard input
  std::vector<std::string> env{};   // "NAME=value" sets NAME for the run, "NAME" removes it
};

struct Ran {
  int code = -1;    // the exit code; 128 + n when ended by signal n; 127: could not be started
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the command to its end. Standard input, output and error are files
// in memory, as when a script redirects them: nothing blocks on a full pipe,
// and the program runs headless.
Ran run(const Command& c);

// A command started with its standard input a pipe that the test holds
// open: the program waits for more input, as at a keyboard, until the test
// gives it or ends the input. Standard output and error are kept as run()
// keeps them. A program still running when the object goes is killed.
class Started {
 public:
  explicit Started(const Command& c);  // c.input is given at once
  ~Started();
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  int pid() const { return pid_; }
  void give(std::string_view bytes);
  // Gives the last bytes, ends the input and waits for the program's end.
  Ran finish(std::string_view last = {});

 private:
  int pid_ = -1;
  int input_ = -1, out_ = -1, err_ = -1;
};

// $GV_BIN/name, the built program; "" when the tests run outside CTest.
std::string built_program(const std::string& name);
bool is_built(const std::string& name);

// The built program name, run in dir with the input on stdin.
Ran run_built(const std::filesystem::path& dir, const std::string& name, std::string_view input = {},
              const std::vector<std::string>& args = {});

// A sample world as gvworld makes it, with the name lists of gvsort, made
// once per test program; copied into to for a test that changes files.
const std::filesystem::path& sample_world();
void copy_sample_world(const std::filesystem::path& to);

// The world's lock in folder held as a writer holds it (platform::hold_world),
// by a child process that goes by the name `program` in /proc, until the
// object goes.
class WorldLockHeld {
 public:
  WorldLockHeld(const std::filesystem::path& folder, const std::string& program);
  ~WorldLockHeld();
  WorldLockHeld(const WorldLockHeld&) = delete;
  WorldLockHeld& operator=(const WorldLockHeld&) = delete;
  pid_t pid() const { return pid_; }
  // As a refusal or a warning names it: "gvedit (process 4242)".
  std::string holder() const { return program_ + " (process " + std::to_string(pid_) + ")"; }

 private:
  std::string program_;
  pid_t pid_ = -1;
};

// A headless program's final screen, line by line.
std::vector<std::string> lines(const std::string& text);

}  // namespace gvtest
