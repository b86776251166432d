#include "updfile/block_store.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/dosfile.h"
#include "platform/kept_date.h"
#include "platform/program.h"
#include "platform/tty.h"

namespace updfile {

namespace {

constexpr int32_t kWindowReach = 10;                   // slots -10 .. +10
constexpr int32_t kWindowSlots = 2 * kWindowReach + 1;  // 21
constexpr int32_t kFirstWindowBlock = 2;                // block 1 is always read from the disk

// One store per program. The window's slots are contiguous, so a fill can read
// its whole range of blocks straight into them in one call.
struct Store {
  platform::DosFile file;
  std::string open_name;
  bool open = false;
  int32_t count = 0;
  std::array<Block, kWindowSlots> window{};
  std::array<bool, kWindowSlots> loaded{};
  int32_t centre = 0;
  bool window_valid = false;
  StoreCounters counters;
};

Store store;

void invalidate_window() {
  store.window_valid = false;
  store.loaded.fill(false);
}

void close_open_file() {
  if (store.open) platform::close_file(store.file);
  store.open = false;
  invalidate_window();
}

// Makes `name` the open file: the one already open if the names are equal,
// otherwise the old one is closed and this one opened for reading and writing.
void use_file(const std::string& name) {
  if (store.open && name == store.open_name) return;
  close_open_file();
  store.open_name.clear();
  store.file = platform::open_file(name, kBlockSize);
  ++store.counters.opens;
  const int64_t blocks = platform::record_count(store.file);
  // Block numbers are signed 32-bit: blocks past that are not addressable.
  store.count = static_cast<int32_t>(std::min<int64_t>(blocks, std::numeric_limits<int32_t>::max()));
  store.open_name = name;
  store.open = true;
}

[[noreturn]] void bad_block(int code, const std::string& name, int32_t n) {
  platform::run_error(code, name + ": block " + std::to_string(n) + " is outside the file's " +
                                std::to_string(store.count) + " blocks");
}

void read_from_disk(int32_t first, int32_t blocks, void* buf) {
  platform::read_records(store.file, static_cast<int64_t>(first) - 1, blocks, buf);
  store.counters.block_reads += blocks;
  ++store.counters.read_calls;
}

// Fills the window around n with blocks n-10 .. n+10 that lie from block 2 to
// the last one; the others stay unloaded.
void fill_window(int32_t n) {
  const int64_t lo = std::max<int64_t>(int64_t{n} - kWindowReach, kFirstWindowBlock);
  const int64_t hi = std::min<int64_t>(int64_t{n} + kWindowReach, store.count);
  if (lo <= hi) {
    const size_t first_slot = static_cast<size_t>(lo - (int64_t{n} - kWindowReach));
    read_from_disk(static_cast<int32_t>(lo), static_cast<int32_t>(hi - lo + 1), store.window[first_slot].data());
    for (int64_t b = lo; b <= hi; ++b) store.loaded[static_cast<size_t>(b - (int64_t{n} - kWindowReach))] = true;
  }
  store.centre = n;
  store.window_valid = true;
}

}  // namespace

void init_store() {
  close_open_file();
  store.open_name.clear();
  store.count = 0;
  store.centre = 0;
  store.counters = {};
}

int32_t block_count(const std::string& name) {
  use_file(name);
  return store.count;
}

void read_block(const std::string& name, int32_t n, Block& buf) {
  use_file(name);
  if (n < 1 || n > store.count) bad_block(platform::dos::kDiskRead, name, n);

  const int64_t distance = int64_t{n} - store.centre;
  if (store.window_valid && distance >= -kWindowReach && distance <= kWindowReach) {
    const size_t slot = static_cast<size_t>(distance + kWindowReach);
    if (store.loaded[slot]) {
      buf = store.window[slot];
      return;
    }
  }

  // A miss: the caller's block, then a new window around it. The window is
  // invalid until the fill has completed, so a failed read leaves nothing stale.
  invalidate_window();
  read_from_disk(n, 1, buf.data());
  fill_window(n);
}

std::string write_block(const std::string& name, int32_t n, const Block& buf) {
  use_file(name);
  if (n < 1 || n > store.count) bad_block(platform::dos::kDiskWrite, name, n);

  invalidate_window();
  const platform::EndSignalsHeld held;
  const platform::InPlaceWrite in_place = platform::begin_in_place(store.file);
  platform::write_record(store.file, static_cast<int64_t>(n) - 1, buf.data());
  ++store.counters.block_writes;
  return platform::end_in_place(store.file, in_place);
}

void close_store() { close_open_file(); }

const StoreCounters& store_counters() { return store.counters; }

void reset_store_counters() { store.counters = {}; }

}  // namespace updfile
