#include "updfile/block_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "platform/dosfile.h"
#include "platform/journal.h"
#include "platform/journal_format.h"
#include "platform/le.h"
#include "platform/program.h"
#include "testing/harness.h"
#include "testing/update_fixtures.h"

namespace {

using updfile::Block;
using updfile::kPlayerFile;
using updfile::kUpdateFile;

// Every byte of a block depends on its number and on the file (salt), so a
// block from the wrong slot or the wrong file never passes for the right one.
Block numbered_block(int32_t n, uint8_t salt) {
  Block b{};
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(n * 31 + static_cast<int32_t>(i) * 7 + salt);
  platform::put_i32(b, 0, n);
  return b;
}

void write_numbered_file(const std::string& name, int32_t blocks, uint8_t salt) {
  gvtest::UpdateFileBuilder u;
  for (int32_t n = 1; n <= blocks; ++n) u.add(numbered_block(n, salt));
  u.write(name);
}

class BlockStoreTest : public gvtest::FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    updfile::init_store();
    platform::take_notes();  // those of the tests before
  }
  void TearDown() override { updfile::close_store(); }

  Block read(const std::string& name, int32_t n) {
    Block b{};
    updfile::read_block(name, n, b);
    return b;
  }
  // Disk blocks read by one read_block call.
  int64_t disk_reads_of(const std::string& name, int32_t n, uint8_t salt) {
    const int64_t before = updfile::store_counters().block_reads;
    Block b = read(name, n);
    EXPECT_TRUE(b == numbered_block(n, salt)) << "wrong bytes for block " << n;
    return updfile::store_counters().block_reads - before;
  }
};

TEST_F(BlockStoreTest, BlockCountIsTheWholeBlocksOfTheFile) {
  struct Case {
    int64_t size;
    int32_t blocks;
  };
  const Case cases[] = {{0, 0}, {2047, 0}, {2048, 1}, {10 * 2048 + 100, 10}, {10 * 2048 + 2047, 10}, {12 * 2048, 12}};
  for (const Case& c : cases) {
    gvtest::write_file(kUpdateFile, std::string(static_cast<size_t>(c.size), 'x'));
    updfile::init_store();  // the count is taken at opening
    EXPECT_EQ(updfile::block_count(kUpdateFile), c.blocks) << c.size << " bytes";
  }
}

TEST_F(BlockStoreTest, ThePartBlockAtTheEndIsNeverRead) {
  gvtest::UpdateFileBuilder u;
  u.add_blanks(10);
  u.write(kUpdateFile, std::string(100, 'x'));
  ASSERT_EQ(updfile::block_count(kUpdateFile), 10);
  EXPECT_NO_THROW(read(kUpdateFile, 10));
  EXPECT_EQ(updfile::store_counters().block_reads, 9);  // the fill 2..10, which holds block 10
  try {
    read(kUpdateFile, 11);
    FAIL() << "block 11 of a 10-block file was read";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kDiskRead);
  }
}

TEST_F(BlockStoreTest, ReadsWithinTenBlocksOfTheLastDiskReadComeFromTheWindow) {
  write_numbered_file(kUpdateFile, 40, 1);
  EXPECT_EQ(disk_reads_of(kUpdateFile, 5, 1), 14);  // the fill 2..15, block 5 among them
  EXPECT_EQ(updfile::store_counters().read_calls, 1);
  const int64_t calls = updfile::store_counters().read_calls;
  for (int32_t n : {7, 5, 2, 15, 3}) EXPECT_EQ(disk_reads_of(kUpdateFile, n, 1), 0) << "block " << n;
  EXPECT_EQ(updfile::store_counters().read_calls, calls);
  EXPECT_EQ(updfile::store_counters().opens, 1);
}

TEST_F(BlockStoreTest, AReadElevenBlocksAwayIsAMissAndRefillsAroundIt) {
  write_numbered_file(kUpdateFile, 40, 1);
  disk_reads_of(kUpdateFile, 5, 1);
  // The fill 6..26 keeps 6..15 from the fill 2..15 and reads 16..26.
  EXPECT_EQ(disk_reads_of(kUpdateFile, 16, 1), 11);
  EXPECT_EQ(disk_reads_of(kUpdateFile, 26, 1), 0);
  EXPECT_EQ(disk_reads_of(kUpdateFile, 6, 1), 0);
  // 11 below the centre 16: the fill 2..15 keeps 6..15 and reads 2..5.
  EXPECT_EQ(disk_reads_of(kUpdateFile, 5, 1), 4);
  EXPECT_EQ(updfile::store_counters().read_calls, 3);
}

TEST_F(BlockStoreTest, BlockOneIsAlwaysReadFromTheDisk) {
  write_numbered_file(kUpdateFile, 40, 1);
  disk_reads_of(kUpdateFile, 3, 1);                // fill 2..13
  EXPECT_EQ(disk_reads_of(kUpdateFile, 1, 1), 1);  // block 1; the fill 2..11 has all it needs
  EXPECT_EQ(disk_reads_of(kUpdateFile, 1, 1), 1);  // the window around 1 still lacks it
  EXPECT_EQ(disk_reads_of(kUpdateFile, 2, 1), 0);
  EXPECT_EQ(disk_reads_of(kUpdateFile, 11, 1), 0);
}

// A block read on its own comes from the slots where they hold it, else it
// is the one block read, and the window stays where it was.
TEST_F(BlockStoreTest, ABlockReadOnItsOwnLeavesTheWindowWhereItWas) {
  write_numbered_file(kUpdateFile, 100, 1);
  disk_reads_of(kUpdateFile, 50, 1);  // the fill 40..60
  auto alone = [](int32_t n) {
    const int64_t before = updfile::store_counters().block_reads;
    EXPECT_TRUE(updfile::read_block_alone(kUpdateFile, n) == numbered_block(n, 1)) << "block " << n;
    return updfile::store_counters().block_reads - before;
  };
  EXPECT_EQ(alone(55), 0);
  EXPECT_EQ(alone(90), 1);
  EXPECT_EQ(alone(1), 1);
  EXPECT_EQ(alone(90), 1);  // nothing kept of it
  EXPECT_EQ(disk_reads_of(kUpdateFile, 41, 1), 0);
  EXPECT_EQ(disk_reads_of(kUpdateFile, 60, 1), 0);
  for (int32_t n : {0, 101}) {
    try {
      updfile::read_block_alone(kUpdateFile, n);
      ADD_FAILURE() << "block " << n << " read";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.code, platform::dos::kDiskRead) << n;
    }
  }
}

TEST_F(BlockStoreTest, TheWindowStopsAtTheLastBlock) {
  write_numbered_file(kUpdateFile, 12, 1);
  EXPECT_EQ(disk_reads_of(kUpdateFile, 12, 1), 11);  // the fill 2..12
  EXPECT_EQ(disk_reads_of(kUpdateFile, 12, 1), 0);
  EXPECT_EQ(disk_reads_of(kUpdateFile, 2, 1), 0);
  EXPECT_THROW(read(kUpdateFile, 13), platform::RunError);
}

// A whole-file scan, either way, reads each block once: a miss at every
// eleventh block reads the eleven blocks that the window gains, in one call
// (block 1 takes a call of its own), and the blocks between come from the
// window.
TEST_F(BlockStoreTest, ReadingInOrderReadsEachBlockOnce) {
  write_numbered_file(kUpdateFile, 44, 1);
  struct Case {
    const char* what;
    bool up;
    std::vector<int32_t> misses;
    std::vector<int64_t> reads;  // at each miss
    int64_t calls;
  };
  const Case cases[] = {
      {"from start to end", true, {1, 12, 23, 34}, {1 + 10, 11, 11, 11}, 5},
      {"from end to start", false, {44, 33, 22, 11, 1}, {11, 11, 11, 10, 1}, 5},
  };
  for (const Case& c : cases) {
    updfile::init_store();
    std::vector<int32_t> misses;
    std::vector<int64_t> reads;
    for (int32_t i = 0; i < 44; ++i) {
      const int32_t n = c.up ? 1 + i : 44 - i;
      const int64_t r = disk_reads_of(kUpdateFile, n, 1);
      if (r) {
        misses.push_back(n);
        reads.push_back(r);
      }
    }
    EXPECT_EQ(misses, c.misses) << c.what;
    EXPECT_EQ(reads, c.reads) << c.what;
    EXPECT_EQ(updfile::store_counters().block_reads, 44) << c.what;
    EXPECT_EQ(updfile::store_counters().read_calls, c.calls) << c.what;
  }
}

// While a scan in order runs, a fill that goes on upwards from the blocks
// held reads 64 blocks (to the file's end at most), so the misses at every
// eleventh block between find their blocks held; block 1 takes a call of its
// own, and the first fill reads its window alone. Each block is read once.
TEST_F(BlockStoreTest, AScanInOrderReadsAheadSixtyFourBlocksARead) {
  write_numbered_file(kUpdateFile, 200, 1);
  std::vector<int32_t> misses;
  std::vector<int64_t> reads;
  {
    const updfile::ScanInOrder scan;
    for (int32_t n = 1; n <= 200; ++n) {
      const int64_t r = disk_reads_of(kUpdateFile, n, 1);
      if (r) {
        misses.push_back(n);
        reads.push_back(r);
      }
    }
  }
  EXPECT_EQ(misses, (std::vector<int32_t>{1, 12, 67, 133}));
  EXPECT_EQ(reads, (std::vector<int64_t>{1 + 10, 64, 64, 61}));
  EXPECT_EQ(updfile::store_counters().block_reads, 200);
  EXPECT_EQ(updfile::store_counters().read_calls, 5);
}

// A scan reads ahead only upwards and only from the blocks held: a jump
// reads its window alone, a miss below reads what the window lacks. When the
// scan ends, the blocks read ahead go: a miss reads from the disk again what
// the window lacks, and a block changed there meanwhile is read anew.
TEST_F(BlockStoreTest, BlocksReadAheadServeTheScanAlone) {
  write_numbered_file(kUpdateFile, 200, 1);
  {
    const updfile::ScanInOrder scan;
    EXPECT_EQ(disk_reads_of(kUpdateFile, 5, 1), 14);    // 2..15
    EXPECT_EQ(disk_reads_of(kUpdateFile, 16, 1), 64);   // 16..79
    EXPECT_EQ(disk_reads_of(kUpdateFile, 40, 1), 0);    // 30..50, all held
    EXPECT_EQ(disk_reads_of(kUpdateFile, 150, 1), 21);  // a jump: 140..160
    EXPECT_EQ(disk_reads_of(kUpdateFile, 139, 1), 11);  // below: 129..139
    EXPECT_EQ(disk_reads_of(kUpdateFile, 150, 1), 51);  // on upwards: 150..200, the file's end
  }
  const Block changed = numbered_block(170, 9);
  {
    std::fstream f(kUpdateFile, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(169 * 2048);
    f.write(reinterpret_cast<const char*>(changed.data()), 2048);
  }
  EXPECT_EQ(disk_reads_of(kUpdateFile, 171, 1), 21);  // 161..181 from the disk, though read ahead
  EXPECT_TRUE(read(kUpdateFile, 170) == changed);
  EXPECT_EQ(updfile::store_counters().read_calls, 6);
}

// A scan reads what it scans from the disk: the window held before it began
// serves it nothing, so a block changed on the disk meanwhile is read anew
// (F6's names read again after a save elsewhere).
TEST_F(BlockStoreTest, AScanBeginsFromTheDisk) {
  write_numbered_file(kUpdateFile, 30, 1);
  EXPECT_EQ(disk_reads_of(kUpdateFile, 12, 1), 21);  // 2..22 held
  const Block changed = numbered_block(12, 9);
  {
    std::fstream f(kUpdateFile, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(11 * 2048);
    f.write(reinterpret_cast<const char*>(changed.data()), 2048);
  }
  EXPECT_TRUE(read(kUpdateFile, 12) == numbered_block(12, 1));  // held: no read outside a scan
  const updfile::ScanInOrder scan;
  int64_t reads = 0;
  for (int32_t n = 2; n <= 30; ++n) {
    const int64_t before = updfile::store_counters().block_reads;
    const Block b = read(kUpdateFile, n);
    reads += updfile::store_counters().block_reads - before;
    EXPECT_TRUE(b == (n == 12 ? changed : numbered_block(n, 1))) << "block " << n;
  }
  EXPECT_EQ(reads, 29);
}

// Whatever the order, every block reaches the caller with its own bytes: the
// one-read fill puts each block into the slot the block-by-block fill would.
TEST_F(BlockStoreTest, EveryOrderOfReadsReturnsTheFilesBytes) {
  write_numbered_file(kUpdateFile, 60, 1);
  std::vector<int32_t> order;
  for (int32_t n = 1; n <= 60; ++n) order.push_back(n);
  for (int32_t n = 60; n >= 1; --n) order.push_back(n);
  uint32_t x = 12345;
  for (int i = 0; i < 300; ++i) {
    x = x * 1103515245u + 12345u;
    order.push_back(static_cast<int32_t>((x >> 16) % 60) + 1);
  }
  for (int32_t n : order) {
    Block b = read(kUpdateFile, n);
    ASSERT_TRUE(b == numbered_block(n, 1)) << "block " << n;
  }
}

TEST_F(BlockStoreTest, AWrittenBlockIsReadBackFromTheDisk) {
  write_numbered_file(kUpdateFile, 30, 1);
  Block b = read(kUpdateFile, 5);
  b[100] = 0xAB;
  b[2047] = 0xCD;
  updfile::reset_store_counters();
  EXPECT_EQ(updfile::write_block(kUpdateFile, 5, b), "");
  EXPECT_EQ(updfile::store_counters().block_writes, 1);
  EXPECT_EQ(updfile::store_counters().block_reads, 0);

  EXPECT_TRUE(read(kUpdateFile, 5) == b);
  EXPECT_EQ(updfile::store_counters().block_reads, 14);  // the write emptied the window: the fill 2..15
  EXPECT_TRUE(gvtest::read_file_block(kUpdateFile, 5) == b);
  for (int32_t n : {4, 6, 30}) EXPECT_TRUE(gvtest::read_file_block(kUpdateFile, n) == numbered_block(n, 1)) << n;
  EXPECT_EQ(std::filesystem::file_size(kUpdateFile), 30u * 2048u);
}

TEST_F(BlockStoreTest, AfterAWriteANeighbourIsReadFromTheDiskToo) {
  write_numbered_file(kUpdateFile, 30, 1);
  read(kUpdateFile, 5);
  Block b = numbered_block(6, 9);
  EXPECT_EQ(updfile::write_block(kUpdateFile, 6, b), "");
  updfile::reset_store_counters();
  EXPECT_TRUE(read(kUpdateFile, 7) == numbered_block(7, 1));
  EXPECT_GT(updfile::store_counters().block_reads, 0);
  EXPECT_TRUE(read(kUpdateFile, 6) == b);  // from the new window, with the new bytes
}

TEST_F(BlockStoreTest, AWriteKeepsTheFilesDateAndTimeToTheNanosecond) {
  write_numbered_file(kUpdateFile, 8, 1);
  const timespec times[2] = {{1500000000, 987654321}, {1600000000, 123456789}};  // access, modification
  ASSERT_EQ(::utimensat(AT_FDCWD, kUpdateFile, times, 0), 0);

  EXPECT_EQ(updfile::write_block(kUpdateFile, 3, numbered_block(3, 7)), "");
  EXPECT_EQ(updfile::write_block(kUpdateFile, 8, numbered_block(8, 7)), "");

  struct stat st {};
  ASSERT_EQ(::stat(kUpdateFile, &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(st.st_atim.tv_sec, 1500000000);
  EXPECT_EQ(st.st_atim.tv_nsec, 987654321);
  EXPECT_TRUE(gvtest::read_file_block(kUpdateFile, 8) == numbered_block(8, 7));
}

// ---- many blocks as one rewrite in place ----

constexpr timespec kOldTimes[2] = {{1500000000, 987654321}, {1600000000, 123456789}};  // access, modification

void set_old_times(const char* name) { ASSERT_EQ(::utimensat(AT_FDCWD, name, kOldTimes, 0), 0); }

void expect_old_times(const char* name) {
  struct stat st {};
  ASSERT_EQ(::stat(name, &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, kOldTimes[1].tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, kOldTimes[1].tv_nsec);
  EXPECT_EQ(st.st_atim.tv_sec, kOldTimes[0].tv_sec);
  EXPECT_EQ(st.st_atim.tv_nsec, kOldTimes[0].tv_nsec);
  EXPECT_FALSE(std::filesystem::exists(std::string(name) + ".gvdate"));
}

// Blocks of the given numbers, salted with 7, and the file's bytes once
// they are written over a file of `blocks` numbered blocks of salt 1.
std::vector<updfile::NumberedBlock> new_blocks(const std::vector<int32_t>& numbers) {
  std::vector<updfile::NumberedBlock> out;
  for (int32_t n : numbers) out.push_back({n, numbered_block(n, 7)});
  return out;
}
std::string file_after(int32_t blocks, const std::vector<updfile::NumberedBlock>& written) {
  std::string bytes;
  for (int32_t n = 1; n <= blocks; ++n) {
    Block b = numbered_block(n, 1);
    for (const updfile::NumberedBlock& w : written)
      if (w.n == n) b = w.bytes;
    bytes.append(b.begin(), b.end());
  }
  return bytes;
}

TEST_F(BlockStoreTest, WriteBlocksGivesTheBytesOfAWriteBlockPerBlockAndKeepsTheDate) {
  write_numbered_file(kUpdateFile, 30, 1);
  read(kUpdateFile, 16);  // a window holding blocks about to change
  set_old_times(kUpdateFile);
  const std::vector<updfile::NumberedBlock> blocks = new_blocks({17, 3, 30, 1, 16});
  updfile::reset_store_counters();

  EXPECT_EQ(updfile::write_blocks(kUpdateFile, blocks), "");

  EXPECT_EQ(updfile::store_counters().block_writes, 5);
  expect_old_times(kUpdateFile);  // before any read, which would change the access time
  EXPECT_EQ(gvtest::read_file(kUpdateFile), file_after(30, blocks));
  EXPECT_TRUE(platform::take_notes().empty());
  // The window was emptied: the new bytes are read back, not the old ones.
  EXPECT_TRUE(read(kUpdateFile, 16) == numbered_block(16, 7));
  EXPECT_TRUE(read(kUpdateFile, 15) == numbered_block(15, 1));
}

TEST_F(BlockStoreTest, WriteBlocksMakesOneIntentFileAndSetsTheDateBackOnce) {
  platform::set_journal_limit(0);  // the journal off: the intent file keeps the date
  write_numbered_file(kUpdateFile, 12, 1);
  set_old_times(kUpdateFile);
  const std::vector<updfile::NumberedBlock> blocks = new_blocks({3, 4, 5, 9, 12});
  // A second intent file or a second setting of the date would fail, and say so.
  platform::inject_failure(platform::FileOp::Create, 2, EACCES, true);
  platform::inject_failure(platform::FileOp::Rename, 2, EIO, true);
  platform::inject_failure(platform::FileOp::SetStamp, 2, EPERM, true);
  const std::string told = updfile::write_blocks(kUpdateFile, blocks);
  platform::clear_injected_failures();
  EXPECT_EQ(told, "");
  EXPECT_TRUE(platform::take_notes().empty());
  expect_old_times(kUpdateFile);
  EXPECT_EQ(gvtest::read_file(kUpdateFile), file_after(12, blocks));
}

// A rewrite in place waits for the disk twice, for one block (F8) as for
// many (gvload): the journal's entry before the first write, the file (its
// date set back) after it. The first run of a world also makes the journal
// and flushes its folder.
TEST_F(BlockStoreTest, ARewriteInPlaceFlushesTwiceHoweverManyBlocks) {
  write_numbered_file(kUpdateFile, 12, 1);
  EXPECT_EQ(updfile::write_block(kUpdateFile, 1, numbered_block(50, 1)), "");  // makes the journal
  for (const std::vector<int32_t>& numbers : {std::vector<int32_t>{7}, std::vector<int32_t>{3, 4, 5, 9, 12}}) {
    platform::reset_flush_count();
    if (numbers.size() == 1) EXPECT_EQ(updfile::write_block(kUpdateFile, numbers[0], numbered_block(50, 2)), "");
    else EXPECT_EQ(updfile::write_blocks(kUpdateFile, new_blocks(numbers)), "");
    EXPECT_EQ(platform::flush_count().flushes, 2) << numbers.size() << " blocks";
    EXPECT_EQ(platform::flush_count().waits, 2) << numbers.size() << " blocks";
  }
}

TEST_F(BlockStoreTest, WriteBlocksTellsADateThatCannotBeSetBackAfterEveryBlockIsWritten) {
  write_numbered_file(kUpdateFile, 12, 1);
  set_old_times(kUpdateFile);
  const std::vector<updfile::NumberedBlock> blocks = new_blocks({3, 11});
  platform::inject_failure(platform::FileOp::SetStamp, 1, EPERM);
  std::string told;
  ASSERT_NO_THROW(told = updfile::write_blocks(kUpdateFile, blocks));
  platform::clear_injected_failures();
  EXPECT_NE(told.find(std::string(kUpdateFile) + ": cannot set the date and time"), std::string::npos) << told;
  const std::vector<std::string> notes = platform::take_notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], told);
  EXPECT_EQ(gvtest::read_file(kUpdateFile), file_after(12, blocks));
  EXPECT_FALSE(std::filesystem::exists(std::string(kUpdateFile) + ".gvdate"));
}

// A disk that fills up in the middle: the blocks before it stay written, the
// file gets its old date back, and the error is raised.
TEST_F(BlockStoreTest, AWriteThatFailsInTheMiddleKeepsTheDateAndRaisesTheError) {
  write_numbered_file(kUpdateFile, 12, 1);
  set_old_times(kUpdateFile);
  const std::vector<updfile::NumberedBlock> blocks = new_blocks({8, 2, 5, 6});
  // Writes: the journal's header and its entry, then the blocks; the third
  // block's fails.
  platform::inject_failure(platform::FileOp::Write, 5, ENOSPC, true);
  try {
    (void)updfile::write_blocks(kUpdateFile, blocks);
    ADD_FAILURE() << "a full disk was not reported";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kDiskWrite);
    EXPECT_NE(e.what.find(kUpdateFile), std::string::npos) << e.what;
  }
  platform::clear_injected_failures();
  EXPECT_EQ(updfile::store_counters().block_writes, 2);
  expect_old_times(kUpdateFile);
  EXPECT_EQ(gvtest::read_file(kUpdateFile), file_after(12, {blocks[0], blocks[1]}));
}

// A save whose block write fails: the error is raised, the file keeps its
// date, and no intent file waits for the next writer (nothing was written:
// the date never changed). A flush that fails after the write is an error
// too, the date set back all the same.
TEST_F(BlockStoreTest, AFailedWriteOrFlushOfABlockIsAnErrorAndLeavesNoIntentFile) {
  const struct {
    const char* name;
    platform::FileOp op;
    // What comes first: the intent file's write, or its flushes (file and
    // folder); with the journal, its making (a write; file and folder) and
    // the entry (a write; a flush).
    int nth_without, nth_with;
    int err;
    const char* what;
  } cases[] = {
      {"block write", platform::FileOp::Write, 2, 3, ENOSPC, ": write at byte 6144 failed (No space left on device)"},
      {"flush", platform::FileOp::Flush, 3, 4, EIO, ": the data may not be on the disk (flush: Input/output error)"},
  };
  write_numbered_file(kUpdateFile, 12, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_old_times(kUpdateFile);
    for (bool journal : {false, true}) {
      SCOPED_TRACE(journal ? "journal" : "intent file");
      platform::set_journal_limit(journal ? std::nullopt : std::optional<int64_t>(0));
      for (bool batch : {false, true}) {
        std::filesystem::remove(platform::kJournalFile);
        platform::inject_failure(c.op, journal ? c.nth_with : c.nth_without, c.err);
        try {
          const std::vector<updfile::NumberedBlock> blocks = new_blocks({4});
          if (batch) (void)updfile::write_blocks(kUpdateFile, blocks);
          else (void)updfile::write_block(kUpdateFile, 4, blocks[0].bytes);
          ADD_FAILURE() << "no error";
        } catch (const platform::RunError& e) {
          EXPECT_EQ(e.code, platform::dos::kDiskWrite);
          EXPECT_EQ(e.what, std::string(kUpdateFile) + c.what);
        }
        platform::clear_injected_failures();
        expect_old_times(kUpdateFile);
        EXPECT_FALSE(std::filesystem::exists(std::string(kUpdateFile) + ".gvdate"));
        // The block back as it was, for the next try.
        gvtest::write_file(kUpdateFile, file_after(12, {}));
        set_old_times(kUpdateFile);
      }
    }
  }
}

// Every number is checked first: one bad number writes nothing at all.
TEST_F(BlockStoreTest, WriteBlocksWithANumberOutsideTheFileWritesNothing) {
  write_numbered_file(kUpdateFile, 12, 1);
  const std::string before = gvtest::read_file(kUpdateFile);
  set_old_times(kUpdateFile);
  for (int32_t bad : {0, 13, -4}) {
    const std::vector<updfile::NumberedBlock> blocks = new_blocks({3, bad, 5});
    try {
      (void)updfile::write_blocks(kUpdateFile, blocks);
      ADD_FAILURE() << "block " << bad << " was taken";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.code, platform::dos::kDiskWrite);
      EXPECT_NE(e.what.find(std::string(kUpdateFile) + ": block " + std::to_string(bad) + " "), std::string::npos)
          << e.what;
    }
    expect_old_times(kUpdateFile);
    EXPECT_EQ(gvtest::read_file(kUpdateFile), before);
    set_old_times(kUpdateFile);
  }
  EXPECT_EQ(updfile::store_counters().block_writes, 0);
  // No block at all: nothing is written and the date is not touched.
  EXPECT_EQ(updfile::write_blocks(kUpdateFile, {}), "");
  expect_old_times(kUpdateFile);
}

TEST_F(BlockStoreTest, SwitchingFilesClosesOneOpensTheOtherAndEmptiesTheWindow) {
  write_numbered_file(kUpdateFile, 30, 1);
  write_numbered_file(kPlayerFile, 20, 2);
  EXPECT_EQ(disk_reads_of(kUpdateFile, 5, 1), 14);
  EXPECT_EQ(disk_reads_of(kPlayerFile, 6, 2), 15);  // 6 is near 5, but of another file: the fill 2..16
  EXPECT_EQ(updfile::block_count(kPlayerFile), 20);
  EXPECT_EQ(disk_reads_of(kPlayerFile, 7, 2), 0);
  EXPECT_EQ(disk_reads_of(kUpdateFile, 7, 1), 16);  // back again: opened and read anew, 2..17
  EXPECT_EQ(updfile::block_count(kUpdateFile), 30);
  EXPECT_EQ(updfile::store_counters().opens, 3);
}

TEST_F(BlockStoreTest, NamesAreComparedExactly) {
  write_numbered_file(kUpdateFile, 30, 1);
  disk_reads_of(kUpdateFile, 5, 1);
  disk_reads_of(kUpdateFile, 6, 1);
  EXPECT_EQ(updfile::store_counters().opens, 1);
  // The same file under another name is another open, with a window of its own.
  const std::string other = std::string("./") + kUpdateFile;
  EXPECT_EQ(disk_reads_of(other, 6, 1), 15);
  EXPECT_EQ(updfile::store_counters().opens, 2);
}

TEST_F(BlockStoreTest, ClosingAndStartingAgainReopensTheFile) {
  write_numbered_file(kUpdateFile, 30, 1);
  disk_reads_of(kUpdateFile, 5, 1);
  updfile::close_store();
  EXPECT_EQ(disk_reads_of(kUpdateFile, 5, 1), 14);
  EXPECT_EQ(updfile::store_counters().opens, 2);
  updfile::init_store();
  EXPECT_EQ(disk_reads_of(kUpdateFile, 5, 1), 14);
  EXPECT_EQ(updfile::store_counters().opens, 1);
}

// Bad block numbers end the program with a disk error that names the file and
// the block, and touch nothing outside the file.
TEST_F(BlockStoreTest, BlockNumbersOutsideTheFileAreRunTimeErrors) {
  write_numbered_file(kUpdateFile, 12, 1);
  read(kUpdateFile, 6);  // a valid window, which must not serve them either
  const int32_t bad[] = {0, -1, -10, 13, 16, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
  for (int32_t n : bad) {
    updfile::reset_store_counters();
    Block b{};
    b.fill(0x5A);
    try {
      updfile::read_block(kUpdateFile, n, b);
      ADD_FAILURE() << "read of block " << n << " did not fail";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.code, platform::dos::kDiskRead) << n;
      EXPECT_NE(e.what.find(std::string(kUpdateFile) + ": block " + std::to_string(n) + " "), std::string::npos)
          << e.what;
    }
    Block untouched{};
    untouched.fill(0x5A);
    EXPECT_TRUE(b == untouched) << "the buffer of a failed read of " << n << " changed";
    try {
      (void)updfile::write_block(kUpdateFile, n, numbered_block(1, 3));
      ADD_FAILURE() << "write of block " << n << " did not fail";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.code, platform::dos::kDiskWrite) << n;
      EXPECT_NE(e.what.find(std::string(kUpdateFile) + ": block " + std::to_string(n) + " "), std::string::npos)
          << e.what;
    }
    EXPECT_EQ(updfile::store_counters().block_reads, 0) << n;
    EXPECT_EQ(updfile::store_counters().block_writes, 0) << n;
  }
  EXPECT_EQ(std::filesystem::file_size(kUpdateFile), 12u * 2048u);
}

TEST_F(BlockStoreTest, AnEmptyFileHasNoBlockToRead) {
  gvtest::write_file(kUpdateFile, "");
  EXPECT_EQ(updfile::block_count(kUpdateFile), 0);
  try {
    read(kUpdateFile, 1);
    FAIL() << "read of block 1 of an empty file";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kDiskRead);
  }
}

TEST_F(BlockStoreTest, AMissingFileIsFileNotFoundForEveryOperation) {
  const std::vector<std::function<void()>> calls = {
      [] { updfile::block_count(kUpdateFile); },
      [] {
        Block b{};
        updfile::read_block(kUpdateFile, 1, b);
      },
      [] { (void)updfile::write_block(kUpdateFile, 1, Block{}); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no error for a missing file";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.code, platform::dos::kFileNotFound);
      EXPECT_NE(e.what.find(kUpdateFile), std::string::npos) << e.what;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(kUpdateFile));  // never created
}

TEST_F(BlockStoreTest, AFailedOpenLeavesTheStoreUsable) {
  write_numbered_file(kUpdateFile, 30, 1);
  disk_reads_of(kUpdateFile, 5, 1);
  EXPECT_THROW(updfile::block_count(kPlayerFile), platform::RunError);
  EXPECT_EQ(disk_reads_of(kUpdateFile, 5, 1), 14);  // opened again, not served from an old window
}

TEST_F(BlockStoreTest, AFileThatCannotBeOpenedForWritingIsAccessDenied) {
  // A directory cannot be opened for writing, not even by root.
  std::filesystem::create_directory(kUpdateFile);
  try {
    updfile::block_count(kUpdateFile);
    FAIL() << "a directory was opened";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kAccessDenied);
    EXPECT_NE(e.what.find(kUpdateFile), std::string::npos) << e.what;
  }
}

TEST_F(BlockStoreTest, AReadOnlyFileIsAccessDenied) {
  write_numbered_file(kPlayerFile, 8, 2);
  ASSERT_EQ(::chmod(kPlayerFile, 0444), 0);
  if (::geteuid() == 0) GTEST_SKIP() << "root opens a read-only file for writing";
  try {
    updfile::block_count(kPlayerFile);
    FAIL() << "a read-only file was opened for writing";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kAccessDenied);
    EXPECT_NE(e.what.find(kPlayerFile), std::string::npos) << e.what;
  }
}

// The access mode of the descriptor open on the named file, from /proc.
int open_access_mode(const std::string& name) {
  const std::filesystem::path target = std::filesystem::absolute(name);
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(fd.path(), ec) != target) continue;
    const std::string info = gvtest::read_file("/proc/self/fdinfo/" + fd.path().filename().string());
    const size_t at = info.find("flags:");
    if (at == std::string::npos) return -1;
    return static_cast<int>(std::stoul(info.substr(at + 6), nullptr, 8)) & O_ACCMODE;
  }
  return -1;
}

TEST_F(BlockStoreTest, AReadOnlyStoreOpensForReadingOnlyAndRefusesWrites) {
  write_numbered_file(kUpdateFile, 12, 1);
  const std::string before = gvtest::read_file(kUpdateFile);
  updfile::init_store(updfile::StoreAccess::ReadOnly);
  EXPECT_TRUE(read(kUpdateFile, 7) == numbered_block(7, 1));
  EXPECT_EQ(open_access_mode(kUpdateFile), O_RDONLY);
  try {
    EXPECT_EQ(updfile::write_block(kUpdateFile, 7, numbered_block(1, 9)), "");
    FAIL() << "a read-only store wrote a block";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kAccessDenied);
    EXPECT_NE(e.what.find(kUpdateFile), std::string::npos) << e.what;
  }
  EXPECT_THROW(updfile::write_blocks(kUpdateFile, new_blocks({7})), platform::RunError);
  EXPECT_EQ(gvtest::read_file(kUpdateFile), before);
  // The next start of the store is for reading and writing again.
  updfile::init_store();
  EXPECT_TRUE(read(kUpdateFile, 7) == numbered_block(7, 1));
  EXPECT_EQ(open_access_mode(kUpdateFile), O_RDWR);
}

TEST_F(BlockStoreTest, AFileCutShortWhileOpenIsADiskReadError) {
  write_numbered_file(kUpdateFile, 40, 1);
  ASSERT_EQ(updfile::block_count(kUpdateFile), 40);
  std::filesystem::resize_file(kUpdateFile, 20 * 2048 + 10);
  // Block 25 itself is gone; for 15 and 16 the upper part of their window is,
  // and a fill that failed must not serve 16 from a half-filled window.
  for (int32_t n : {25, 15, 16}) {
    try {
      read(kUpdateFile, n);
      ADD_FAILURE() << "block " << n << " of a cut file was read";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.code, platform::dos::kDiskRead);
      EXPECT_NE(e.what.find(kUpdateFile), std::string::npos) << e.what;
    }
  }
  EXPECT_TRUE(read(kUpdateFile, 5) == numbered_block(5, 1));
}

// Blocks read ahead that a file cut short no longer has fail no read that
// does not need them: the fill reads its window alone.
TEST_F(BlockStoreTest, AReadAheadPastACutFileFallsBackToTheWindow) {
  write_numbered_file(kUpdateFile, 200, 1);
  const updfile::ScanInOrder scan;
  EXPECT_EQ(disk_reads_of(kUpdateFile, 5, 1), 14);  // 2..15
  std::filesystem::resize_file(kUpdateFile, 30 * 2048);
  EXPECT_EQ(disk_reads_of(kUpdateFile, 16, 1), 11);  // 16..79 fails, 16..26 is there
  for (int32_t n : {6, 26, 2}) EXPECT_TRUE(read(kUpdateFile, n) == numbered_block(n, 1)) << n;
  EXPECT_THROW(read(kUpdateFile, 27), platform::RunError);  // its window 17..37 is cut
  EXPECT_TRUE(read(kUpdateFile, 20) == numbered_block(20, 1));
}

// The block without a copy is the block read_block copies, and stays so until
// the next call.
TEST_F(BlockStoreTest, TheBlockWhereTheStoreHoldsItIsTheSameBlock) {
  write_numbered_file(kUpdateFile, 120, 3);
  for (int32_t n : {1, 2, 50, 40, 1, 120, 3, 100}) {
    const Block& held = updfile::read_block(kUpdateFile, n);
    EXPECT_TRUE(held == numbered_block(n, 3)) << n;
  }
}

}  // namespace
