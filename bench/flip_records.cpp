// A change for gvconv to carry, in a world of the benchmarks: in every
// record start of the six kinds the converter copies (races, classes, shops,
// items, spells, monsters) of QFHUPDAT.DAT (current folder), one byte of the
// record's own bytes is flipped (offset 40, inside what every kind copies).
// Run twice, the file is as it was. Prints how many records it changed.
//   flip_records
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "converter/game_file.h"
#include "updfile/framing.h"

int main() {
  constexpr size_t kBlock = updfile::kBlockSize;
  constexpr size_t kFlipped = 40;
  static_assert(kFlipped >= updfile::kRecordOffset + 2, "the record's number stays");
  for (const converter::Kind& k : converter::kKinds)
    if (kFlipped >= updfile::kRecordOffset + k.bytes_copied) return 70;
  const int fd = ::open(updfile::kUpdateFile, O_RDWR | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    std::perror("flip_records: QFHUPDAT.DAT");
    return 1;
  }
  std::vector<uint8_t> file(static_cast<size_t>(st.st_size));
  if (::pread(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size())) {
    std::perror("flip_records: read");
    return 1;
  }
  size_t flipped = 0;
  for (size_t at = 0; at + kBlock <= file.size(); at += kBlock) {
    const std::span<uint8_t, kBlock> b(file.data() + at, kBlock);
    if (!updfile::is_record_start(b)) continue;
    bool copied = false;
    for (const converter::Kind& k : converter::kKinds) copied = copied || updfile::record_type(b) == k.record_type;
    if (!copied) continue;
    b[kFlipped] ^= 0x55;
    ++flipped;
  }
  if (::pwrite(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size())) {
    std::perror("flip_records: write");
    return 1;
  }
  ::close(fd);
  std::printf("%zu records changed\n", flipped);
  return 0;
}
