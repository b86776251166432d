#include "updfile/block_store.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/dosfile.h"
#include "platform/journal.h"
#include "platform/program.h"
#include "platform/signals.h"
#include "platform/words.h"

namespace updfile {

namespace {

constexpr int32_t kWindowReach = 10;                     // the window: blocks -10 .. +10 around its centre
constexpr int32_t kWindowBlocks = 2 * kWindowReach + 1;  // 21
constexpr int32_t kFirstWindowBlock = 2;                 // block 1 is always read from the disk
// While a scan in order runs, a fill that goes on upwards from the blocks
// held reads this many blocks at least (fewer at the file's end): the scan
// then takes one read for many windows, in pieces small enough for the
// processor's cache.
constexpr int32_t kReadAhead = 64;
constexpr int32_t kSlots = kWindowBlocks + kReadAhead;

// One store per program. The slots are a ring: block b lives in slot
// b mod kSlots, so any kSlots blocks in a row take different slots and a fill
// around a new centre keeps, where they are, the blocks of the last window it
// shares. A fill reads only the others, in one call. The slots hold the
// window, and while a scan in order runs, the blocks read ahead above it.
struct Store {
  platform::DosFile file;
  std::string open_name;
  bool open = false;
  StoreAccess access = StoreAccess::ReadWrite;
  int32_t count = 0;
  // Reads land on whole cache lines: the kernel copies into a buffer that
  // starts inside one at a third of the speed.
  alignas(64) std::array<Block, kSlots> slots{};
  alignas(64) Block first_block{};  // block 1, read from the disk for each call
  alignas(64) Block alone{};        // the last block read on its own
  int32_t centre = 0;
  bool window_valid = false;
  int32_t lo = 1, hi = 0;            // the window: blocks lo .. hi around the centre
  int32_t held_lo = 1, held_hi = 0;  // the blocks in the slots, from lo on (none while held_lo > held_hi)
  int scans = 0;                     // scans in order running
  StoreCounters counters;
};

Store store;

size_t slot_of(int32_t block) { return static_cast<size_t>(block % kSlots); }

void invalidate_window() {
  store.window_valid = false;
  store.lo = store.held_lo = 1;
  store.hi = store.held_hi = 0;
}

void close_open_file() {
  if (store.open) platform::close_file(store.file);
  store.open = false;
  invalidate_window();
}

// Makes `name` the open file: the one already open if the names are equal,
// otherwise the old one is closed and this one opened (for reading and writing
// unless the store is read-only).
void use_file(const std::string& name) {
  if (store.open && name == store.open_name) return;
  close_open_file();
  store.open_name.clear();
  store.file = store.access == StoreAccess::ReadOnly ? platform::open_file_read_only(name, kBlockSize)
                                                     : platform::open_file(name, kBlockSize);
  ++store.counters.opens;
  const int64_t blocks = platform::record_count(store.file);
  // Block numbers are signed 32-bit: blocks past that are not addressable.
  store.count = static_cast<int32_t>(std::min<int64_t>(blocks, std::numeric_limits<int32_t>::max()));
  store.open_name = name;
  store.open = true;
}

[[noreturn]] void bad_block(int code, const std::string& name, int32_t n) {
  platform::run_error(code, name + ": block " + std::to_string(n) + " is outside the file's " +
                                platform::plural(store.count, "block", "blocks"));
}

void count_read(int32_t blocks) {
  store.counters.block_reads += blocks;
  ++store.counters.read_calls;
}

// Blocks first .. last (at most kSlots) into their ring slots in one read:
// up to the ring's end, then on from slot 0.
void read_into_slots(int32_t first, int32_t last) {
  const int32_t blocks = last - first + 1;
  const int32_t to_end = std::min<int32_t>(blocks, kSlots - static_cast<int32_t>(slot_of(first)));
  platform::read_records_into_two(store.file, static_cast<int64_t>(first) - 1, to_end,
                                  store.slots[slot_of(first)].data(), blocks - to_end, store.slots[0].data());
  count_read(blocks);
}

// Loads the window around n: blocks n-10 .. n+10 that lie from block 2 to
// the last one; the others are not loaded. The blocks of the last window
// that it shares stay where they are (a write empties the slots), and so do
// blocks read ahead above it; only the rest is read. Windows more than ten
// apart overlap at one end only, so the rest is one range: above the blocks
// held (read on for kReadAhead blocks while a scan in order runs), below
// them, or the whole window where it shares none.
void fill_window(int32_t n) {
  const int32_t lo = static_cast<int32_t>(std::max<int64_t>(int64_t{n} - kWindowReach, kFirstWindowBlock));
  const int32_t hi = static_cast<int32_t>(std::min<int64_t>(int64_t{n} + kWindowReach, store.count));
  const bool any_held = store.window_valid && store.held_lo <= store.held_hi;
  int32_t first = lo, last = hi;  // what is to be read
  int32_t held_hi = hi;           // the top of what the slots hold after it
  if (any_held && store.held_lo <= lo && store.held_hi >= lo) {
    first = store.held_hi + 1;  // past hi: all of it held already
    if (store.scans > 0) {
      held_hi = store.held_hi;
      if (first <= hi) {
        last = static_cast<int32_t>(std::min<int64_t>(int64_t{first} + kReadAhead - 1, store.count));
        held_hi = last;
      }
    }
  } else if (any_held && store.held_lo > lo && store.held_lo <= hi && store.held_hi >= hi) {
    last = store.held_lo - 1;
  }
  // Nothing held until the read has completed, so a failed read leaves
  // nothing stale.
  invalidate_window();
  if (first <= last) {
    try {
      read_into_slots(first, last);
    } catch (const platform::RunError&) {
      // Blocks read ahead that are not there (a file cut short while open)
      // fail only the read that needs them: the window alone.
      if (last <= hi) throw;
      read_into_slots(first, hi);
      held_hi = hi;
    }
  }
  store.lo = lo;
  store.hi = hi;
  store.held_lo = lo;
  store.held_hi = held_hi;
  store.centre = n;
  store.window_valid = true;
}

// The block from the window, or from the disk after a miss.
const Block& block_at(const std::string& name, int32_t n) {
  use_file(name);
  if (n < 1 || n > store.count) bad_block(platform::dos::kDiskRead, name, n);

  const int64_t distance = int64_t{n} - store.centre;
  const bool near = store.window_valid && distance >= -kWindowReach && distance <= kWindowReach;
  if (near && n >= store.lo && n <= store.hi) return store.slots[slot_of(n)];

  // A miss: a new window around n, which holds n unless n is block 1; block
  // 1 is read on its own and leaves the slots as they are.
  if (n < kFirstWindowBlock) {
    platform::read_record(store.file, static_cast<int64_t>(n) - 1, store.first_block.data());
    count_read(1);
    fill_window(n);
    return store.first_block;
  }
  fill_window(n);
  return store.slots[slot_of(n)];
}

// The open file may take block n: a block of the file, and a store that writes.
void check_writable(const std::string& name, int32_t n) {
  if (n < 1 || n > store.count) bad_block(platform::dos::kDiskWrite, name, n);
  if (store.access == StoreAccess::ReadOnly)
    platform::run_error(platform::dos::kAccessDenied,
                        name + ": opened for reading only, block " + std::to_string(n) + " not written");
}

}  // namespace

void init_store(StoreAccess access) {
  close_open_file();
  store.access = access;
  store.open_name.clear();
  store.count = 0;
  store.centre = 0;
  store.counters = {};
}

int32_t block_count(const std::string& name) {
  use_file(name);
  return store.count;
}

ScanInOrder::ScanInOrder() {
  if (store.scans++ == 0) invalidate_window();
}

// The blocks read ahead go: the slots hold the window alone, as after any
// fill outside a scan.
ScanInOrder::~ScanInOrder() {
  if (--store.scans == 0 && store.held_hi > store.hi) store.held_hi = store.hi;
}

void read_block(const std::string& name, int32_t n, Block& buf) { buf = block_at(name, n); }

const Block& read_block(const std::string& name, int32_t n) { return block_at(name, n); }

const Block& read_block_alone(const std::string& name, int32_t n) {
  use_file(name);
  if (n < 1 || n > store.count) bad_block(platform::dos::kDiskRead, name, n);
  const bool held = store.window_valid && n >= kFirstWindowBlock && n >= store.held_lo && n <= store.held_hi;
  if (held) return store.slots[slot_of(n)];
  platform::read_record(store.file, static_cast<int64_t>(n) - 1, store.alone.data());
  count_read(1);
  return store.alone;
}

std::string write_block(const std::string& name, int32_t n, const Block& buf) {
  const NumberedBlock one{n, buf};
  return write_blocks(name, std::span<const NumberedBlock>(&one, 1));
}

std::string write_blocks(const std::string& name, std::span<const NumberedBlock> blocks) {
  use_file(name);
  for (const NumberedBlock& b : blocks) check_writable(name, b.n);
  if (blocks.empty()) return "";

  invalidate_window();
  const platform::EndSignalsHeld held;
  platform::KeptRewrite rewrite = platform::begin_rewrite(store.file);
  std::vector<platform::Overwrite> regions;
  regions.reserve(blocks.size());
  for (const NumberedBlock& b : blocks)
    regions.push_back({(static_cast<int64_t>(b.n) - 1) * kBlockSize, std::span<const uint8_t>(b.bytes)});
  try {
    // The journal first: a journal that cannot take the old bytes stops the
    // save before anything is written.
    platform::before_overwrite(rewrite, store.file, regions);
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (regions[i].unchanged) continue;
      platform::write_record(store.file, static_cast<int64_t>(blocks[i].n) - 1, blocks[i].bytes.data());
      ++store.counters.block_writes;
    }
  } catch (const platform::RunError&) {
    // The blocks before the failed one are in the file: they get the flush
    // and the old date as a whole batch would.
    platform::end_failed_rewrite(store.file, rewrite);
    throw;
  }
  return platform::end_rewrite(store.file, rewrite);
}

void close_store() { close_open_file(); }

const StoreCounters& store_counters() { return store.counters; }

void reset_store_counters() { store.counters = {}; }

}  // namespace updfile
