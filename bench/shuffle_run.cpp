// A damaged world for the benchmarks: the record starts of the first run of
// record type TYPE in QFHUPDAT.DAT (current folder), from the run's first
// record start to the first record start of another type, put in a shuffled
// order among the places they hold (the same order on every machine); the
// blocks between them stay where they are. Every record keeps its bytes, so
// a conversion writes the same game files; only the search meets the
// numbers out of order. Prints how many record starts moved.
//   shuffle_run TYPE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "updfile/framing.h"

namespace {

constexpr size_t kBlock = updfile::kBlockSize;

bool read_all(int fd, std::vector<uint8_t>& bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  bytes.resize(static_cast<size_t>(st.st_size));
  return ::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
}

uint64_t next(uint64_t& state) {  // splitmix64
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

int main(int argc, char** argv) {
  const long type = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (!updfile::is_known_type(static_cast<int>(type))) {
    std::fprintf(stderr, "usage: shuffle_run TYPE   (a record type, 1-10)\n");
    return 64;
  }
  const int fd = ::open(updfile::kUpdateFile, O_RDWR | O_CLOEXEC);
  std::vector<uint8_t> file;
  if (fd < 0 || !read_all(fd, file)) {
    std::perror("shuffle_run: QFHUPDAT.DAT");
    return 1;
  }
  const size_t blocks = file.size() / kBlock;
  auto at = [&](size_t b) { return std::span<uint8_t, kBlock>(file.data() + b * kBlock, kBlock); };
  // The run's record starts, by block index from 0.
  std::vector<size_t> starts;
  for (size_t b = updfile::kFirstRecordBlock - 1; b < blocks; ++b) {
    if (!updfile::is_record_start(at(b))) continue;
    if (updfile::record_type(at(b)) == type) starts.push_back(b);
    else if (!starts.empty()) break;
  }
  if (starts.size() < 2) {
    std::fprintf(stderr, "shuffle_run: no run of type %ld with two records\n", type);
    return 1;
  }
  // Fisher-Yates over the records, then each written to its new place.
  std::vector<size_t> order(starts);
  uint64_t seed = 0x73687566666c65ULL;  // "shuffle"
  for (size_t i = order.size() - 1; i > 0; --i) std::swap(order[i], order[next(seed) % (i + 1)]);
  std::vector<uint8_t> moved(starts.size() * kBlock);
  for (size_t i = 0; i < starts.size(); ++i)
    std::copy_n(file.data() + order[i] * kBlock, kBlock, moved.data() + i * kBlock);
  size_t changed = 0;
  for (size_t i = 0; i < starts.size(); ++i) {
    if (order[i] != starts[i]) ++changed;
    if (::pwrite(fd, moved.data() + i * kBlock, kBlock, static_cast<off_t>(starts[i] * kBlock)) !=
        static_cast<ssize_t>(kBlock)) {
      std::perror("shuffle_run: write");
      return 1;
    }
  }
  ::close(fd);
  std::printf("%zu of %zu record starts of type %ld moved\n", changed, starts.size(), type);
  return 0;
}
