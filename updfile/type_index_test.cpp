/*
 * Makes small update files, has the type index built from them, and compares the entries in memory
 * and the bytes of ZKT07.IDX with what the block layout calls for. The usual path is build():
 * write the update file, take its block count, scan from block 11, write the index. The load tests
 * go the other way and put index bytes on disk by hand. The index in memory is one object for the
 * whole process, so the fixture empties it before a test. A build that succeeds gives messages the
 * entry 3 whatever the blocks hold, which is why {8, 3} stands in the expected entries of the
 * builds.
 */
#include "updfile/type_index.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/dosfile.h"
#include "platform/program.h"
#include "testing/harness.h"
#include "testing/update_fixtures.h"
#include "updfile/block_store.h"

namespace {

using updfile::kTypeIndexFile;
using updfile::kUpdateFile;
using updfile::type_index;
namespace type = updfile::type;

// Entries by type; the types not named are 0.
using Entries = std::map<int, uint16_t>;

// Leaves out the zero entries, so a test names just the types it expects and still fails when
// another type gets an entry.
Entries nonzero_entries() {
  Entries e;
  for (int t = 1; t <= updfile::kTypeCount; ++t)
    if (type_index().entry[static_cast<size_t>(t)]) e[t] = type_index().entry[static_cast<size_t>(t)];
  return e;
}

// Type t has bytes 2(t - 1) and 2(t - 1) + 1, low byte first: {2, 15} puts 15 at offset 2 and 0 at
// offset 3. The bytes are worked out here without the platform helpers, so a wrong byte order in
// the build shows up.
std::string index_file_bytes(const Entries& e) {
  std::string s(20, '\0');
  for (const auto& [t, v] : e) {
    const size_t at = 2 * static_cast<size_t>(t - 1);
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
  }
  return s;
}

class TypeIndexTest : public gvtest::FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    updfile::init_store();
    // Without this a test would start from the entries and the block count that the test before it
    // left.
    type_index() = {};
  }
  void TearDown() override { updfile::close_store(); }

  // A program start with this update file, then what check_files does before
  // a build: take the update file's block count.
  void build(const gvtest::UpdateFileBuilder& u) {
    updfile::init_store();
    u.write(kUpdateFile);
    // The build takes its end from this field and does not count the blocks itself. Left at 0 it
    // would scan block 11 alone, since the scan runs to the larger of the count and 11.
    type_index().update_block_count = updfile::block_count(kUpdateFile);
    updfile::build_type_index();
  }
};

// Blocks 1-10 with record starts that the scan must not see.
gvtest::UpdateFileBuilder with_ten_unscanned_blocks() {
  gvtest::UpdateFileBuilder u;
  u.add_blanks(2);
  // Races take blocks 3-6 and texts 7-10. A scan that started too early would give them the
  // entries 3 and 7.
  u.add_run(type::Races, 4);
  u.add_run(type::Texts, 4);
  return u;
}

TEST_F(TypeIndexTest, SixteenBlocksOfMessagesRacesClassesAndItems) {
  gvtest::UpdateFileBuilder u = with_ten_unscanned_blocks();
  // These are blocks 11 to 16: races open at 13, classes at 15, items at 16. The messages at 11 do
  // not show, because their entry is set to 3 after the scan.
  for (const uint8_t t : std::initializer_list<uint8_t>{8, 8, 1, 1, 2, 5}) u.add_record(t, 1);
  ASSERT_EQ(u.count(), 16);
  build(u);
  const Entries expected = {{1, 13}, {2, 15}, {5, 16}, {8, 3}};
  EXPECT_EQ(nonzero_entries(), expected);
  EXPECT_EQ(gvtest::read_file(kTypeIndexFile), index_file_bytes(expected));
}

TEST_F(TypeIndexTest, TheScanAloneGivesTheBuildsEntriesAndWritesNothing) {
  gvtest::UpdateFileBuilder u = with_ten_unscanned_blocks();
  for (const uint8_t t : std::initializer_list<uint8_t>{8, 8, 1, 1, 2, 5}) u.add_record(t, 1);
  u.write(kUpdateFile);
  type_index().entry[4] = 77;  // the index in memory is left alone too
  const updfile::TypeIndexEntries e = updfile::scan_type_index(updfile::block_count(kUpdateFile));
  EXPECT_EQ(e, (updfile::TypeIndexEntries{0, 13, 15, 0, 0, 16, 0, 0, 3, 0, 0}));
  // The file has no shops, so a scan that stored its result would have turned the 77 into 0.
  EXPECT_EQ(type_index().entry[4], 77);
  EXPECT_FALSE(std::filesystem::exists(kTypeIndexFile));
}

TEST_F(TypeIndexTest, ATypeThatComesBackKeepsItsFirstRun) {
  gvtest::UpdateFileBuilder u;
  u.add_blanks(10);
  u.add_run(type::Races, 10);    // 11-20
  u.add_run(type::Classes, 10);  // 21-30
  u.add_run(type::Races, 10);    // 31-40
  // At block 31 the scan does see a new run, since the type changes from 2 to 1, but it fills an
  // entry only while that is 0, and races already have 11.
  build(u);
  EXPECT_EQ(nonzero_entries(), (Entries{{1, 11}, {2, 21}, {8, 3}}));
}

TEST_F(TypeIndexTest, GapsAndRepeatsOfTheSameTypeDoNotMoveAnEntry) {
  gvtest::UpdateFileBuilder u;
  u.add_blanks(11);              // 11 is not a record start
  u.add_record(type::Items, 1);  // 12
  u.add_blanks(3);               // 13-15
  // Blocks that are no record start leave the scan's previous type alone, so this one continues
  // the run from block 12 across the gap.
  u.add_record(type::Items, 2);  // 16
  u.add_record(type::Spells, 1); // 17
  u.add_blank();                 // 18
  u.add_start(type::Rooms);      // 19
  build(u);
  EXPECT_EQ(nonzero_entries(), (Entries{{3, 19}, {5, 12}, {6, 17}, {8, 3}}));
}

TEST_F(TypeIndexTest, TypesOutsideOneToTenGetNoEntry) {
  gvtest::UpdateFileBuilder u;
  u.add_blanks(10);
  u.add_start(0);                 // 11: type 0 is the "previous type" at the start
  // Unlike the 0 before it, this type differs from the previous one and is taken as a new run. The
  // range check is what keeps it from being used as an index: the entries end at 10, so 11 would
  // already lie past the array.
  u.add_start(11);                // 12
  u.add_start(200);               // 13
  u.add_record(type::Actions, 1); // 14
  u.add_start(255);               // 15
  u.add_record(type::Monsters, 1);// 16
  build(u);
  EXPECT_EQ(nonzero_entries(), (Entries{{7, 16}, {8, 3}, {10, 14}}));
}

TEST_F(TypeIndexTest, MessagesAreAlwaysAtBlockThree) {
  gvtest::UpdateFileBuilder u;
  u.add_blanks(10);
  u.add_run(type::Races, 2);     // 11-12
  u.add_run(type::Messages, 2);  // 13-14
  build(u);
  EXPECT_EQ(nonzero_entries(), (Entries{{1, 11}, {8, 3}}));

  gvtest::UpdateFileBuilder none;
  // One block past the first ten is enough for the scan to succeed. It finds no run at all, and
  // messages still get block 3.
  none.add_blanks(11);
  build(none);
  EXPECT_EQ(nonzero_entries(), (Entries{{8, 3}}));
}

TEST_F(TypeIndexTest, TheLastBlockCountsOnlyWhenItOpensARun) {
  struct Case {
    const char* what;
    std::vector<uint8_t> types_from_11;  // 0 here: not a record start
    Entries expected;
  };
  // Each case fills blocks 11 to 13. A scan that stopped one block short would lose monsters in
  // the first case and shops in the last.
  const Case cases[] = {
      {"a new run in the last block", {6, 6, 7}, {{6, 11}, {7, 13}, {8, 3}}},
      {"the same type in the last block", {6, 7, 7}, {{6, 11}, {7, 12}, {8, 3}}},
      {"no record start in the last block", {6, 7, 0}, {{6, 11}, {7, 12}, {8, 3}}},
      {"only the last block", {0, 0, 4}, {{4, 13}, {8, 3}}},
  };
  for (const Case& c : cases) {
    gvtest::UpdateFileBuilder u;
    u.add_blanks(10);
    for (uint8_t t : c.types_from_11) t ? u.add_record(t, 1) : u.add_blank();
    type_index() = {};
    build(u);
    EXPECT_EQ(nonzero_entries(), c.expected) << c.what;
  }
}

TEST_F(TypeIndexTest, TheScanReadsEveryBlockFromElevenOnceInOrder) {
  gvtest::UpdateFileBuilder u;
  u.add_blanks(10);
  u.add_run(type::Items, 33);  // 11-43
  build(u);
  // Misses at 11, 22, 33; the fills run 2-21, 12-32 and 23-43. The first
  // reads 2-21, the second goes on upwards from the blocks held and reads
  // ahead to the file's end, 22-43, and the third finds them all held.
  EXPECT_EQ(updfile::store_counters().block_reads, 20 + 22);
  EXPECT_EQ(updfile::store_counters().read_calls, 2);
  EXPECT_EQ(updfile::store_counters().block_writes, 0);  // the update file is only read
}

TEST_F(TypeIndexTest, AnUpdateFileOfFewerThanElevenBlocksCannotBeIndexed) {
  // 10 is the largest count that must still fail. The scan asks for block 11 even then, and the
  // failing read is what ends the build.
  for (int32_t blocks : {0, 3, 10}) {
    gvtest::UpdateFileBuilder u;
    u.add_blanks(blocks);
    try {
      build(u);
      ADD_FAILURE() << blocks << " blocks were indexed";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.code, platform::dos::kDiskRead) << blocks;
      EXPECT_NE(e.what.find(std::string(kUpdateFile) + ": block 11 "), std::string::npos) << e.what;
    }
    // The index file is created only after the scan is complete, so a failed scan leaves none.
    EXPECT_FALSE(std::filesystem::exists(kTypeIndexFile)) << blocks;
  }
}

TEST_F(TypeIndexTest, ABuiltIndexLoadsBackTheSame) {
  gvtest::UpdateFileBuilder u = with_ten_unscanned_blocks();
  // Shops take 11-13, items 14-15, the blanks 16-19 and texts 20-21.
  u.add_run(type::Shops, 3);
  u.add_run(type::Items, 2);
  u.add_blanks(4);
  u.add_run(type::Texts, 2);
  build(u);
  // Has to be a copy: the index is emptied below, and a reference would compare it with itself.
  const auto built = type_index().entry;
  ASSERT_EQ(nonzero_entries(), (Entries{{4, 11}, {5, 14}, {8, 3}, {9, 20}}));

  type_index() = {};
  updfile::load_type_index();
  EXPECT_EQ(type_index().entry, built);
}

TEST_F(TypeIndexTest, ABuildReplacesAnOldIndexFile) {
  // The old file is longer than the 20 bytes of an index, so the comparison of the whole file also
  // shows that no old tail is left behind.
  gvtest::write_file(kTypeIndexFile, std::string(64, '\x7F'));
  gvtest::UpdateFileBuilder u;
  u.add_blanks(10);
  u.add_record(type::Races, 1);
  build(u);
  EXPECT_EQ(gvtest::read_file(kTypeIndexFile), index_file_bytes({{1, 11}, {8, 3}}));
}

TEST_F(TypeIndexTest, AnIndexFileThatCannotBeCreatedIsARunTimeError) {
  // A directory under the index's name stands in the way of the file. The eleven blanks scan
  // without trouble, so the error comes from creating the index.
  std::filesystem::create_directory(kTypeIndexFile);
  gvtest::UpdateFileBuilder u;
  u.add_blanks(11);
  try {
    build(u);
    FAIL() << "no error";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kAccessDenied);
    EXPECT_NE(e.what.find(kTypeIndexFile), std::string::npos) << e.what;
  }
}

// Block numbers past 65535 do not fit an entry: such a run is left out rather
// than recorded under its number modulo 65536.
TEST_F(TypeIndexTest, ARunBeyondBlock65535IsNotRecorded) {
  std::vector<std::pair<int32_t, updfile::Block>> blocks = {
      {11, gvtest::record_block(type::Races, 1)},
      {65535, gvtest::record_block(type::Classes, 1)},  // the last block an entry can hold
      {65536, gvtest::record_block(type::Shops, 1)},    // would wrap to 0
      {65547, gvtest::record_block(type::Items, 1)},    // would wrap to 11
      {65548, gvtest::record_block(type::Classes, 2)},  // comes back: keeps 65535
  };
  // Blocks not listed are zeros and so no record starts; the scan passes over them without ending
  // a run.
  gvtest::write_sparse_file(kUpdateFile, 65550, blocks);
  // The steps of build() by hand, since that takes an UpdateFileBuilder and this file is not made
  // by one.
  type_index().update_block_count = updfile::block_count(kUpdateFile);
  ASSERT_EQ(type_index().update_block_count, 65550);
  updfile::build_type_index();
  EXPECT_EQ(nonzero_entries(), (Entries{{1, 11}, {2, 65535}, {8, 3}}));
  EXPECT_EQ(gvtest::read_file(kTypeIndexFile), index_file_bytes({{1, 11}, {2, 65535}, {8, 3}}));
}

TEST_F(TypeIndexTest, LoadTakesTheFirstTwentyBytesLittleEndian) {
  // 0x1234 shows the byte order, 0xFFFF and 0x8000 that entries are unsigned, and type 10 that the
  // last two bytes are read.
  const Entries e = {{1, 0x1234}, {2, 0xFFFF}, {5, 1}, {8, 3}, {10, 0x8000}};
  for (const std::string& extra : {std::string(), std::string("trailing bytes")}) {
    gvtest::write_file(kTypeIndexFile, index_file_bytes(e) + extra);
    type_index() = {};
    updfile::load_type_index();
    EXPECT_EQ(nonzero_entries(), e) << extra.size() << " bytes more";
  }
}

TEST_F(TypeIndexTest, AShortIndexFileIsADiskReadError) {
  // 19 is one byte short, so only the high byte of the entry for type 10 is lacking; that is
  // refused like an empty file.
  for (const size_t size : std::initializer_list<size_t>{0, 1, 19}) {
    gvtest::write_file(kTypeIndexFile, std::string(size, '\x01'));
    type_index() = {};
    // The size is checked before any entry is set, so this value must survive. Had the bytes been
    // taken, entries would read 0x0101.
    type_index().entry[3] = 77;
    try {
      updfile::load_type_index();
      ADD_FAILURE() << size << " bytes loaded";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.code, platform::dos::kDiskRead) << size;
      EXPECT_NE(e.what.find(kTypeIndexFile), std::string::npos) << e.what;
    }
    EXPECT_EQ(nonzero_entries(), (Entries{{3, 77}})) << "a failed load changed the index";
  }
}

// An existing index is used as it stands; one cut short (a disk that was
// full while it was built, by an older program) says how to be rid of it.
TEST_F(TypeIndexTest, AShortIndexFileSaysToDeleteIt) {
  gvtest::write_file(kTypeIndexFile, "");
  try {
    updfile::load_type_index();
    FAIL() << "loaded";
  } catch (const platform::RunError& e) {
    // The text is compared whole because it tells the user the way out; a size of 0 takes the
    // plural "bytes".
    EXPECT_EQ(e.what, "ZKT07.IDX: 0 bytes, shorter than the 20 of a type index; delete it and the next start builds it again");
  }
}

TEST_F(TypeIndexTest, ABuildOnAFullDiskLeavesNoIndexBehind) {
  gvtest::UpdateFileBuilder u;
  u.add_blanks(10);
  u.add_record(type::Races, 1);
  // A full disk can show at the write or only at the flush, and both must end in the same error.
  for (platform::FileOp op : {platform::FileOp::Write, platform::FileOp::Flush}) {
    platform::inject_failure(op, 1, ENOSPC);
    try {
      build(u);
      ADD_FAILURE() << "no error";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.code, platform::dos::kDiskWrite);
      // rfind from position 0 tests that the text begins with the file name.
      EXPECT_EQ(e.what.rfind("ZKT07.IDX: ", 0), 0u) << e.what;
    }
    platform::clear_injected_failures();
    // Counts whatever is in the directory, so a partly written file under another name would be
    // noticed too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << "only the update file";
  }
  // With the failures cleared the same build must succeed, so a failed one leaves nothing that
  // blocks the next.
  build(u);
  EXPECT_EQ(gvtest::read_file(kTypeIndexFile), index_file_bytes({{1, 11}, {8, 3}}));
}

TEST_F(TypeIndexTest, AMissingIndexFileIsFileNotFound) {
  try {
    // No index was written, so opening it fails before the size check, with a code that differs
    // from that of a short file.
    updfile::load_type_index();
    FAIL() << "no error";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kFileNotFound);
    EXPECT_NE(e.what.find(kTypeIndexFile), std::string::npos) << e.what;
  }
}

}  // namespace
