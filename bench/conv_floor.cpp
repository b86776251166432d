// The floor of a gvconv run: only the work no conversion can leave out, in a
// world with its type index (current folder). For each of the six kinds, in
// gvconv's order: the run of the update file from its type index entry to
// the first record start of another type, read once, 128 KiB a read, its
// blocks kept; the game data file read whole; for every live slot the search
// with back-off walked on an array of (start marker, type, number) of the
// run's blocks, in the visiting order gvconv keeps (a walk that goes round
// or runs out looks the number up in the run); the record copied over the
// slot where it differs; the changed pages written, neighbours in one write.
// Durable with one flush for the run's record of the old dates and of the
// changed pages' old bytes (what gvconv's journal keeps to take the run
// back; written over the last run's in a file kept for it) and, for each
// game file that changed, its date set back and one flush: seven. Nothing
// changed, nothing is written or flushed. Prints "Saved: N" as gvconv ends.
//   conv_floor
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "converter/game_file.h"
#include "platform/le.h"
#include "updfile/framing.h"

namespace {

constexpr size_t kBlock = updfile::kBlockSize;
constexpr size_t kPieceBlocks = 64;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "conv_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

struct Step {
  bool start = false;
  uint8_t type = 0;
  int16_t number = 0;
};

// The run from block `first` (1-based): its steps, its blocks in `blocks`.
struct Run {
  int32_t first = 0;
  const uint8_t* blocks = nullptr;
  std::vector<Step> steps;
};

// Reads the run into `room` (room for every block of the file: only what a
// run fills is ever touched), a piece at a time, until the first record
// start of another type, which the walk stops on.
Run read_run(int fd, int32_t first, int32_t count, uint8_t type, uint8_t* room) {
  Run r;
  r.first = first;
  r.blocks = room;
  for (int32_t at = first; at <= count;) {
    const int32_t n = std::min<int32_t>(kPieceBlocks, count - at + 1);
    const size_t bytes = static_cast<size_t>(n) * kBlock;
    uint8_t* piece = room + static_cast<size_t>(at - first) * kBlock;
    if (::pread(fd, piece, bytes, static_cast<off_t>(at - 1) * static_cast<off_t>(kBlock)) !=
        static_cast<ssize_t>(bytes))
      die("QFHUPDAT.DAT");
    for (int32_t i = 0; i < n; ++i) {
      const std::span<const uint8_t> b(piece + static_cast<size_t>(i) * kBlock, kBlock);
      const Step s{b[updfile::kStartMarkerOffset] == updfile::kStartMarker, b[updfile::kTypeOffset],
                   platform::get_i16(b, updfile::kRecordNumberOffset)};
      r.steps.push_back(s);
      if (s.start && s.type != type) return r;
    }
    at += n;
  }
  return r;
}

struct Search {
  uint8_t type = 0;
  int threshold = 0;
  int32_t first = 0;
  int32_t last = 0;  // the last block of the array
  int32_t position = 0;
  int32_t last_found = 0;
  int32_t greater = 0;
  bool mapped = false;
  std::unordered_map<int32_t, int32_t> map;
};

// The walk with back-off on the array; the block found, or 0.
int32_t walk(Search& s, const Run& r, int32_t m) {
  s.greater = 0;
  std::unordered_set<int32_t> landings;
  for (;;) {
    if (s.greater >= s.threshold) {
      s.greater = 0;
      s.position -= s.last_found + 3 - m;
      if (s.position < s.first) s.position = s.first;
      if (!landings.insert(s.position).second) return 0;
    }
    if (s.position > s.last) return 0;
    const Step& step = r.steps[static_cast<size_t>(s.position - s.first)];
    ++s.position;
    if (step.start) {
      if (step.type != s.type) {
        s.last_found = -1;
        return 0;
      }
      s.last_found = step.number;
      if (s.last_found > m) ++s.greater;
      else s.greater = 0;
      if (s.last_found == m) return s.position - 1;
      if (s.last_found == -1) return 0;
    } else if (s.last_found == -1) {
      return 0;
    }
  }
}

int32_t search(Search& s, const Run& r, int32_t m) {
  const int32_t position = s.position, last_found = s.last_found;
  if (const int32_t b = walk(s, r, m)) return b;
  if (!s.mapped) {
    s.mapped = true;
    for (size_t i = 0; i < r.steps.size(); ++i)
      if (r.steps[i].start && r.steps[i].type == s.type)
        s.map.try_emplace(r.steps[i].number, s.first + static_cast<int32_t>(i));
  }
  const auto at = s.map.find(m);
  if (at == s.map.end()) {
    s.position = position;
    s.last_found = last_found;
    s.greater = 0;
    return 0;
  }
  s.position = at->second + 1;
  s.last_found = m;
  s.greater = 0;
  return at->second;
}

void write_all(int fd, const uint8_t* bytes, size_t n, off_t at, const char* name) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::pwrite(fd, bytes + done, n - done, at + static_cast<off_t>(done));
    if (w <= 0) die(name);
    done += static_cast<size_t>(w);
  }
}

}  // namespace

int main() {
  const int update = ::open(updfile::kUpdateFile, O_RDONLY | O_CLOEXEC);
  const int index_fd = ::open("ZKT07.IDX", O_RDONLY | O_CLOEXEC);
  uint8_t index[20] = {};
  if (update < 0 || index_fd < 0 || ::read(index_fd, index, sizeof index) != sizeof index) die("the world");
  ::close(index_fd);
  struct stat ust {};
  if (::fstat(update, &ust) != 0) die(updfile::kUpdateFile);
  const auto count = static_cast<int32_t>(ust.st_size / static_cast<off_t>(kBlock));

  std::string intent;  // every game file's dates, once for the run
  std::vector<int> games;
  std::vector<struct stat> stamps;
  for (const converter::Kind& k : converter::kKinds) {
    const int fd = ::open(k.file, O_RDWR | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) die(k.file);
    games.push_back(fd);
    stamps.push_back(st);
    intent +=
        std::string(k.file) + " " + std::to_string(st.st_mtim.tv_sec) + " " + std::to_string(st.st_mtim.tv_nsec) + "\n";
  }

  // Left uninitialised: the pages a run's read fills are the only ones touched.
  const std::unique_ptr<uint8_t[]> room(new uint8_t[static_cast<size_t>(count) * kBlock]);
  // Every pass's pages found first, in memory; then the dates' record, then
  // the writes.
  int32_t saved = 0;
  std::vector<std::vector<uint8_t>> files(converter::kKinds.size());
  std::vector<std::vector<bool>> changed(converter::kKinds.size());
  std::vector<uint8_t> old;  // the old bytes of every page that changes
  bool any = false;
  for (size_t g = 0; g < converter::kKinds.size(); ++g) {
    const converter::Kind& k = converter::kKinds[g];
    const int32_t first =
        platform::get_u16(std::span<const uint8_t>(index), static_cast<size_t>(k.record_type - 1) * 2);
    if (first == 0) continue;
    const Run run = read_run(update, first, count, k.record_type, room.get());
    Search s;
    s.type = k.record_type;
    s.threshold = k.back_off;
    s.first = first;
    s.last = first + static_cast<int32_t>(run.steps.size()) - 1;
    s.position = first;

    std::vector<uint8_t>& file = files[g];
    file.resize(static_cast<size_t>(stamps[g].st_size));
    if (::pread(games[g], file.data(), file.size(), 0) != static_cast<ssize_t>(file.size())) die(k.file);
    const size_t pages = file.size() / k.page_bytes;
    changed[g].assign(pages, false);
    for (size_t p = 1; p < pages; ++p) {
      uint8_t* page = file.data() + p * k.page_bytes;
      const uint8_t gate = page[converter::kGateOffset];
      if (gate < 3 || gate > 254) continue;
      for (int slot = 1; slot <= k.slots; ++slot) {
        uint8_t* rec = page + converter::kPageHeader + static_cast<size_t>(slot - 1) * k.record_bytes;
        const int16_t number = platform::get_i16(std::span<const uint8_t>(rec, 2), 0);
        if (number < 1) continue;
        const int32_t b = search(s, run, number);
        if (!b) continue;
        ++saved;
        const uint8_t* from = run.blocks + static_cast<size_t>(b - first) * kBlock + updfile::kRecordOffset;
        if (std::memcmp(rec, from, k.bytes_copied) == 0) continue;
        // A page's old bytes are kept for the record before its first change.
        if (!changed[g][p]) old.insert(old.end(), page, page + k.page_bytes);
        std::memcpy(rec, from, k.bytes_copied);
        changed[g][p] = true;
        any = true;
      }
    }
  }
  if (any) {
    // The record of the old dates and the old bytes of the changed pages (a
    // journal keeps them to take the run back), written over the last run's
    // record and flushed.
    const char* record_name = "ZKT07.floor-record";
    const int rfd = ::open(record_name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (rfd < 0) die(record_name);
    write_all(rfd, reinterpret_cast<const uint8_t*>(intent.data()), intent.size(), 0, record_name);
    write_all(rfd, old.data(), old.size(), static_cast<off_t>(intent.size()), record_name);
    if (::fdatasync(rfd) != 0) die(record_name);
    ::close(rfd);
  }
  for (size_t g = 0; g < converter::kKinds.size(); ++g) {
    const converter::Kind& k = converter::kKinds[g];
    const int fd = games[g];
    bool wrote = false;
    const size_t pages = changed[g].size();
    for (size_t p = 0; p < pages;) {
      if (!changed[g][p]) {
        ++p;
        continue;
      }
      size_t end = p;
      while (end < pages && changed[g][end]) ++end;
      write_all(fd, files[g].data() + p * k.page_bytes, (end - p) * k.page_bytes, static_cast<off_t>(p * k.page_bytes),
                k.file);
      wrote = true;
      p = end;
    }
    if (wrote) {
      const timespec times[2] = {stamps[g].st_atim, stamps[g].st_mtim};
      if (::futimens(fd, times) != 0 || ::fsync(fd) != 0) die(k.file);
    }
    ::close(fd);
  }
  std::printf("Saved: %d\n", saved);
  return 0;
}
