// The block store: the one way to the update file and the player file. One
// file open at a time, chosen by the name on every call; reads go through a
// 21-block read window around the last block read from the disk; a scan in
// order reads ahead of the window, 64 blocks a read.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "updfile/framing.h"

namespace updfile {

// Disk traffic of the store, for tests and benchmarks.
struct StoreCounters {
  int64_t block_reads = 0;   // blocks read from the disk
  int64_t read_calls = 0;    // read system calls made (a window fill may be one)
  int64_t block_writes = 0;
  int64_t opens = 0;
};

// How the store opens its files: for reading and writing (the programs that
// change the world), or for reading only (programs that only look at it; a
// write is then refused with access denied).
enum class StoreAccess { ReadWrite, ReadOnly };

void init_store(StoreAccess access = StoreAccess::ReadWrite);  // nothing open, the window invalid, the counters zero
int32_t block_count(const std::string& name);
void read_block(const std::string& name, int32_t n, Block& buf);
// The same block where the store holds it, with no copy: valid until the
// next call of the store.
const Block& read_block(const std::string& name, int32_t n);

// The same block, read on its own: from the slots where they hold it, else
// that one block from the disk, the window left as it is (for a reader that
// knows where its next reads go: the converter's search reads the record it
// found this way and walks on). Valid until the next call of the store.
const Block& read_block_alone(const std::string& name, int32_t n);

// A scan of a file in order, for as long as this lives: a fill that goes on
// upwards from the blocks held reads 64 blocks ahead, so that the next
// misses of the scan find their blocks held. A scan reads what it scans from
// the disk: when the first one begins, the blocks held are dropped. When the
// last scan ends, the blocks read ahead are dropped and a miss reads what the
// window lacks from the disk again.
struct ScanInOrder {
  ScanInOrder();
  ~ScanInOrder();
  ScanInOrder(const ScanInOrder&) = delete;
  ScanInOrder& operator=(const ScanInOrder&) = delete;
};
// Writes block n, keeps the file's date and time (across a kill too: see
// platform/kept_date.h) and flushes it to the disk. A write or a flush that
// fails is a RunError (a failed write leaves no intent file, and the old date
// where it wrote anything); once the block is on the disk, a date that cannot
// be set back is told (a note) and returned, "" when everything was done.
[[nodiscard]] std::string write_block(const std::string& name, int32_t n, const Block& buf);

// A block and the number it is written to.
struct NumberedBlock {
  int32_t n = 0;
  Block bytes{};
};
// Writes many blocks of one file as one rewrite in place: the intent file
// once before the first write, every block in place in the order given, one
// flush and one setting back of the date at the end; ending signals wait for
// the whole of it. The same bytes and the same kept date as a write_block per
// block. Every number is checked before anything is written. A write that
// fails is a RunError, raised once the blocks written before it are flushed
// and the date is set back; a flush that fails at the end is a RunError, a
// date that cannot be set back is told and returned, as write_block's.
[[nodiscard]] std::string write_blocks(const std::string& name, std::span<const NumberedBlock> blocks);
void close_store();

const StoreCounters& store_counters();
void reset_store_counters();

}  // namespace updfile
