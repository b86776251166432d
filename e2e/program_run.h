// Running the built programs (from $GV_BIN) headless in a directory, with
// bytes on their standard input, for the end-to-end tests.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gvtest {

namespace fs = std::filesystem;

struct Ran {
  int code = -1;  // exit code; 128 + signal when killed
  std::string out;
  std::string err;
};

inline std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void spill(const fs::path& p, std::string_view bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + p.string());
}

inline fs::path bin_dir() {
  const char* b = std::getenv("GV_BIN");
  if (!b) throw std::runtime_error("GV_BIN is not set");
  return b;
}

// A fresh directory, removed with the object.
struct ScratchDir {
  fs::path path;
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "gve2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(path, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
};

// Runs $GV_BIN/program in dir; stdin, stdout and stderr are files, so that
// nothing can block on a full pipe.
inline Ran run_in(const fs::path& dir, const std::string& program, std::string_view input,
                  const std::vector<std::string>& args = {}) {
  ScratchDir io;
  spill(io.path / "in", input);
  const std::string exe = (bin_dir() / program).string();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open((io.path / "in").c_str(), O_RDONLY);
    const int out = open((io.path / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((io.path / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  Ran r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = slurp(io.path / "out");
  r.err = slurp(io.path / "err");
  return r;
}

// A sample world as gvworld makes it, with the name lists of gvsort: made
// once per test program, copied for each test that changes files.
inline const fs::path& sample_world() {
  static ScratchDir dir;
  static bool made = false;
  if (!made) {
    const fs::path world = dir.path / "world";
    Ran w = run_in(dir.path, "gvworld", "", {world.string()});
    if (w.code != 0) throw std::runtime_error("gvworld failed: " + w.err);
    Ran s = run_in(world, "gvsort", "");
    if (s.code != 0) throw std::runtime_error("gvsort failed: " + s.err);
    made = true;
  }
  static const fs::path world = dir.path / "world";
  return world;
}

inline void copy_world(const fs::path& to) {
  fs::copy(sample_world(), to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// The final screen's lines, as a headless program prints them.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line)) out.push_back(line);
  return out;
}

}  // namespace gvtest
