/*
 * Starts programs with fork and exec and collects their exit code and output. run gives the whole
 * input as a memory file and waits; Started keeps a pipe open so that a test can act while the
 * program waits for more. Both go through spawn and exit_code_of, and each child has to be waited
 * for exactly once. On top of these stand the built programs, a sample world shared by the tests,
 * and a child process that holds a world's lock.
 */
#include "testing/programs.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "platform/world_lock.h"
#include "testing/harness.h"

extern char** environ;

namespace gvtest {

namespace fs = std::filesystem;

namespace {

// Close-on-exec keeps these descriptors out of the programs started; the copies that dup2 makes at
// 0, 1 and 2 do not carry the flag and stay open.
int memory_file(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::string("memfd_create failed: ") + std::strerror(errno));
  return fd;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write a program's input");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::string read_all(int fd) {
  std::string out;
  // The child wrote through the same open file, so the shared offset stands at the end of its
  // output and must go back first.
  if (::lseek(fd, 0, SEEK_SET) != 0) return out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// The test's own environment with the command's changes. The editor's
// default options of whoever runs the tests are not the tests'.
std::vector<std::string> environment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "GVEDIT=", 7) != 0) env.emplace_back(*e);
  for (const std::string& change : changes) {
    // "NAME" without "=" gives npos, and substr then takes all of it as the name.
    const std::string name = change.substr(0, change.find('='));
    // The old entry goes before the new one is added, so a name appears once and the last change
    // wins. Comparing with the "=" keeps a change of PATH from removing PATHS=x.
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

// The pointers lead into the strings themselves, so the vector must outlive them and stay
// unchanged until the exec. The null at the end is how exec finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The command started with the given descriptors as its standard input,
// output and error.
pid_t spawn(const Command& c, int in, int out, int err) {
  // Everything the child needs is made before the fork: after it, the child
  // only moves descriptors, changes folder and execs.
  std::vector<std::string> argv_strings{c.program};
  argv_strings.insert(argv_strings.end(), c.args.begin(), c.args.end());
  std::vector<std::string> env_strings = environment(c.env);
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = pointers(env_strings);
  // The child changes folder before the exec, so a relative program path is taken from dir.
  const std::string dir = c.dir.string();

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // _exit and not exit: the child is a copy of the test program and must not run its exit
    // handlers or flush its buffered output a second time.
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
      static const char msg[] = "cannot change to the program's folder\n";
      (void)!::write(2, msg, sizeof msg - 1);
      ::_exit(127);
    }
    ::execvpe(argv[0], argv.data(), envp.data());
    // Reached only when the exec failed. The message goes to the new standard error, so the test
    // finds it in Ran::err beside code 127.
    static const char msg[] = "cannot start the program\n";
    (void)!::write(2, msg, sizeof msg - 1);
    ::_exit(127);
  }
  return pid;
}

int exit_code_of(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  // Without WUNTRACED, waitpid reports only an exit or a death by signal, so the other case is a
  // signal: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Input for a program that may have ended: what it no longer reads is dropped.
void give_input(int fd, std::string_view bytes) {
  // Counts on SIGPIPE being ignored, which the Started constructor sees to: a write to an ended
  // program then fails with EPIPE and returns here. On a full pipe the write waits until the
  // program reads.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

Ran run(const Command& c) {
  const int in = memory_file("stdin"), out = memory_file("stdout"), err = memory_file("stderr");
  // The offset is shared with the child, so without the seek back after this write the program
  // would start at the end of its input.
  write_all(in, c.input);
  ::lseek(in, 0, SEEK_SET);
  Ran r;
  r.code = exit_code_of(spawn(c, in, out, err));
  r.out = read_all(out);
  r.err = read_all(err);
  for (int fd : {in, out, err}) ::close(fd);
  return r;
}

// Ignoring SIGPIPE holds for the whole process from here on, and programs started later inherit it
// through exec.
Started::Started(const Command& c) {
  // A program that has ended must not end the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  int pipe_fds[2];
  // Input ends only when every copy of the write end is closed. Without O_CLOEXEC the program
  // would hold one itself and wait for ever.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  out_ = memory_file("stdout");
  err_ = memory_file("stderr");
  input_ = pipe_fds[1];
  try {
    pid_ = spawn(c, pipe_fds[0], out_, err_);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the descriptors are
    // closed here.
    for (int fd : {pipe_fds[0], pipe_fds[1], out_, err_}) ::close(fd);
    throw;
  }
  ::close(pipe_fds[0]);
  // The read end is closed on this side by now, so writing to a program that has ended fails at
  // once instead of filling a pipe that nobody reads.
  give_input(input_, c.input);
}

Started::~Started() {
  // pid_ is -1 once finish has waited for the program. The test matters, since kill with -1 would
  // signal every process it may reach.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    exit_code_of(pid_);
  }
  for (int fd : {input_, out_, err_})
    if (fd >= 0) ::close(fd);
}

void Started::give(std::string_view bytes) { give_input(input_, bytes); }

// To be called once. The input must be closed before the wait, or a program reading to the end of
// its input and this test would wait for each other.
Ran Started::finish(std::string_view last) {
  give_input(input_, last);
  ::close(input_);
  input_ = -1;
  Ran r;
  r.code = exit_code_of(pid_);
  // The process is gone and its number may be used again, so the destructor must not kill it.
  pid_ = -1;
  r.out = read_all(out_);
  r.err = read_all(err_);
  return r;
}

std::string built_program(const std::string& name) {
  const char* bin = std::getenv("GV_BIN");
  return bin ? (fs::path(bin) / name).string() : "";
}

// Tells whether the file exists and may be executed, and is false when GV_BIN is not set.
bool is_built(const std::string& name) {
  const std::string p = built_program(name);
  return !p.empty() && ::access(p.c_str(), X_OK) == 0;
}

Ran run_built(const fs::path& dir, const std::string& name, std::string_view input,
              const std::vector<std::string>& args) {
  const std::string program = built_program(name);
  if (program.empty()) throw std::runtime_error("GV_BIN is not set: the tests run outside CTest");
  return run({.program = program, .args = args, .dir = dir, .input = std::string(input)});
}

// Shared by the tests of one program, so they must only read it. made is set after both programs
// succeed, so a failed attempt throws and the next call tries again. The static ScratchDir removes
// the folder when the test program exits.
const fs::path& sample_world() {
  static ScratchDir dir;
  static const fs::path world = dir.path() / "world";
  static bool made = false;
  if (!made) {
    const Ran w = run_built(dir.path(), "gvworld", {}, {world.string()});
    if (w.code != 0) throw std::runtime_error("gvworld failed: " + w.err);
    const Ran s = run_built(world, "gvsort");
    if (s.code != 0) throw std::runtime_error("gvsort failed: " + s.err);
    made = true;
  }
  return world;
}

// Links are copied as links, not as the files they point to.
void copy_sample_world(const fs::path& to) {
  fs::copy(sample_world(), to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// A final newline adds no empty line: "a\nb\n" gives two lines. Blank lines in between are kept.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line)) out.push_back(line);
  return out;
}

// The child takes the lock and then writes one byte to the pipe, so when the constructor returns
// the lock is already held. Linux cuts a process name to 15 bytes, so a longer program name shows
// shortened in /proc.
WorldLockHeld::WorldLockHeld(const std::filesystem::path& folder, const std::string& program) : program_(program) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(ready[0]);
    ::prctl(PR_SET_NAME, program.c_str());
    platform::release_world();  // a lock of the parent's, shared by fork, is not the child's
    // An exception must not climb out of the child into its copy of the test, so it ends there
    // with _exit.
    try {
      platform::hold_world(folder.string(), program.c_str());
    } catch (...) {
      ::_exit(1);
    }
    (void)!::write(ready[1], "x", 1);
    // pause returns after a handled signal, hence the loop; the destructor's SIGKILL is what ends
    // the child.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  // If the child ends without the lock, its write end closes and read returns 0. That works only
  // because the parent closed its own write end first.
  const bool held = ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  if (!held) {
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    throw std::runtime_error("cannot hold the lock of " + folder.string());
  }
}

// The wait after the kill makes sure the child is gone, and leaves no zombie, before the test goes
// on.
WorldLockHeld::~WorldLockHeld() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace gvtest
