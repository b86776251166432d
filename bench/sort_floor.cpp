// The floor of a gvsort run: only the work no sort can leave out, in a world
// gvsort has sorted (current folder). It reads QFHUPDAT.DAT and QFHUSERS.DAT
// whole, 128 KiB a read, as gvsort's scans do; writes as many bytes to a new
// file for each name list and index as the one there holds (the bytes are
// the update file's: the disk does not care which); and makes them durable
// and puts them in place, each new file durable before it is renamed:
//   batched     every file's disk writes started, all flushed at once (one
//               thread each, fdatasync), then all renamed and the folder
//               flushed once: two flush waits;
//   sequential  each file flushed in turn (fsync), then renamed, and the
//               folder flushed once: one wait per file and one more.
// The new files replace the lists with bytes that are not lists: run gvsort
// again before anything reads them.
//   sort_floor batched|sequential
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kPiece = 128 * 1024;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "sort_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

struct alignas(64) Piece {
  std::array<char, kPiece> bytes;
};

// Reads the file whole into the piece, a piece at a time; the last piece
// read stays there. Returns the bytes read.
size_t read_whole(const char* name, Piece& piece) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, piece.bytes.data(), kPiece);
    if (n < 0) die(name);
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  ::close(fd);
  return total;
}

struct Target {
  std::string name;
  std::string temporary;
  size_t bytes = 0;
  int fd = -1;
};

std::vector<Target> lists_here() {
  std::vector<Target> out;
  DIR* d = ::opendir(".");
  if (!d) die(".");
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    const bool list = name.starts_with("ZKT07-") && name.ends_with(".SRT");
    const bool index = name.starts_with("ZKT07S") && name.ends_with(".IDX");
    if (!list && !index) continue;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) die(name);
    out.push_back({name, name + ".floor-" + std::to_string(::getpid()), static_cast<size_t>(st.st_size), -1});
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const Target& a, const Target& b) { return a.name < b.name; });
  return out;
}

void write_from(int fd, const Piece& piece, size_t bytes, const std::string& name) {
  size_t done = 0;
  while (done < bytes) {
    const size_t n = std::min(bytes - done, kPiece);
    const ssize_t w = ::pwrite(fd, piece.bytes.data(), n, static_cast<off_t>(done));
    if (w <= 0) die(name);
    done += static_cast<size_t>(w);
  }
}

void flush_folder() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) die("folder");
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 2 ? argv[1] : "";
  if (mode != "batched" && mode != "sequential") {
    std::fprintf(stderr, "usage: sort_floor batched|sequential\n");
    return 64;
  }
  std::vector<Target> targets = lists_here();
  if (targets.empty()) {
    std::fprintf(stderr, "sort_floor: no name lists here (run gvsort first)\n");
    return 1;
  }
  static Piece piece;
  if (read_whole("QFHUPDAT.DAT", piece) == 0) die("QFHUPDAT.DAT");
  read_whole("QFHUSERS.DAT", piece);

  for (Target& t : targets) {
    t.fd = ::open(t.temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (t.fd < 0) die(t.temporary);
    write_from(t.fd, piece, t.bytes, t.temporary);
    ::sync_file_range(t.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  if (mode == "batched") {
    std::vector<std::thread> flushes;
    std::vector<int> failed(targets.size(), 0);
    for (size_t i = 0; i < targets.size(); ++i)
      flushes.emplace_back([&, i] { failed[i] = ::fdatasync(targets[i].fd) != 0; });
    for (std::thread& t : flushes) t.join();
    for (size_t i = 0; i < targets.size(); ++i)
      if (failed[i]) die(targets[i].temporary);
  } else {
    for (const Target& t : targets)
      if (::fsync(t.fd) != 0) die(t.temporary);
  }
  for (Target& t : targets) {
    ::close(t.fd);
    if (::rename(t.temporary.c_str(), t.name.c_str()) != 0) die(t.name);
  }
  flush_folder();
  return 0;
}
