/*
 * Checks the sorted name lists from both ends: the bytes the writer puts on disk, and what the
 * reader and the index functions make of whole, damaged, shortened and missing files. Many of the
 * file tests go through write_and_read, which writes a list, puts it in place and reads its
 * entries back; some then look at the raw files or spoil them before reading again. File names,
 * the record format and the letter-slot rule are also tested in memory, with no files.
 */
#include "sorter/name_list.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/program.h"
#include "testing/harness.h"

namespace {

using gvtest::read_file;
using gvtest::write_file;
using sorter::LetterSlots;

// Fixture of the tests that touch list files; the plain TEST cases work in memory alone.
class NameListTest : public gvtest::FileTest {};

// Values fill the slots from A on and the rest stay 0, so slots_of({}) is the all-zero index. At
// most 26 values fit.
LetterSlots slots_of(std::initializer_list<uint16_t> values) {
  LetterSlots s{};
  size_t i = 0;
  for (uint16_t v : values) s[i++] = v;
  return s;
}

// Entry k gets block 100 + k and number k, so either one tells which write an entry came from. The
// names go in as given: nothing here sorts them.
std::vector<sorter::ListEntry> write_and_read(int n, const std::vector<std::string>& names) {
  sorter::ListWriter w = sorter::begin_list(n);
  int16_t k = 0;
  for (const std::string& name : names) {
    sorter::write_entry(w, name, static_cast<uint16_t>(100 + k), k);
    ++k;
  }
  // Must come before open_list, since only this puts the new files in place under the names the
  // reader opens.
  sorter::finish_list(w);
  sorter::ListReader r = sorter::open_list(n);
  std::vector<sorter::ListEntry> out;
  for (int32_t p = 0; p < r.count; ++p) out.push_back(sorter::read_entry(r, p));
  return out;
}

TEST(NameListNames, FileNamesCarryTheListNumber) {
  EXPECT_EQ(sorter::list_file_name(1), "ZKT07-1.SRT");
  EXPECT_EQ(sorter::list_file_name(16), "ZKT07-16.SRT");
  EXPECT_EQ(sorter::index_file_name(3), "ZKT07S3.IDX");
  EXPECT_EQ(sorter::index_file_name(12), "ZKT07S12.IDX");
}

// Byte 0 holds the stored width 40, not the 3 characters of the name. The two bytes of 0x1234
// differ, so a swapped order would show, and -1 checks that the number comes back signed.
TEST(NameListRecord, StoredBytes) {
  const std::string rec = sorter::encode_entry("Orc", 0x1234, -1);
  ASSERT_EQ(rec.size(), 45u);
  EXPECT_EQ(rec[0], 40);
  EXPECT_EQ(rec.substr(1, 40), "Orc" + std::string(37, ' '));
  EXPECT_EQ(static_cast<uint8_t>(rec[41]), 0x34);
  EXPECT_EQ(static_cast<uint8_t>(rec[42]), 0x12);
  EXPECT_EQ(static_cast<uint8_t>(rec[43]), 0xFF);  // record number -1
  EXPECT_EQ(static_cast<uint8_t>(rec[44]), 0xFF);
  const sorter::ListEntry e = sorter::decode_entry(rec);
  EXPECT_EQ(e.block, 0x1234);
  EXPECT_EQ(e.number, -1);
  EXPECT_EQ(e.name, "Orc" + std::string(37, ' '));
}

// Forty characters fit untouched. From 41 on, 39 are kept and the mark 0x10 takes the last byte,
// so the field is 40 bytes either way.
TEST(NameListRecord, NamesArePaddedOrCutToForty) {
  struct Case {
    std::string name;
    std::string stored;
  } cases[] = {
      {"", std::string(40, ' ')},
      {std::string(40, 'x'), std::string(40, 'x')},
      {std::string(41, 'y'), std::string(39, 'y') + '\x10'},
      {std::string(255, 'z'), std::string(39, 'z') + '\x10'},
  };
  for (const Case& c : cases) EXPECT_EQ(sorter::encode_entry(c.name, 0, 0).substr(1, 40), c.stored) << c.name.size();
}

// In the Mace case, position 0 is blank, Mace is 1 and Zweihander 2: A has no name and takes 0, B
// to L carry that 0, M takes 1, N to Y carry it and Z takes 2.
TEST(LetterSlots, Rule) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    LetterSlots slots;
  } cases[] = {
      {"empty list", {}, slots_of({})},
      {"no name begins with a letter", {" Gold", "2nd", "[x]", "\x82lan"}, slots_of({})},
      {"first of a letter wins, case aside",
       {"apple", "Axe", "bow", "Club", "club"},
       slots_of({0, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3})},
      {"A unset takes 0, later letters the one before",
       {"   ", "Mace", "Zweihander"},
       slots_of({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2})},
      {"a letter after an empty name", {"", "", "Dagger"}, slots_of({0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                                                     2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2})},
  };
  for (const Case& c : cases) EXPECT_EQ(sorter::letter_slots_for(c.names), c.slots) << c.what;
}

TEST_F(NameListTest, WriterAndReaderAgree) {
  // The third name has 41 characters, one too many. "cape" after "Cloak" is out of sorted order,
  // which the writer keeps: slot C is 2, the first C name, and D to Z carry that 2.
  const std::vector<std::string> names = {"Anvil", "boots", "Cloak of the Weeping Fens and Every Marsh", "cape"};
  const auto entries = write_and_read(7, names);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[2].name, "Cloak of the Weeping Fens and Every Mar\x10");
  EXPECT_EQ(entries[3].block, 103);
  EXPECT_EQ(entries[3].number, 3);
  EXPECT_EQ(read_file("ZKT07-7.SRT").size(), 4 * 45u);
  EXPECT_EQ(read_file("ZKT07S7.IDX").size(), 52u);
  const LetterSlots slots = sorter::read_index(7);
  EXPECT_EQ(slots, sorter::letter_slots_for({"Anvil", "boots", "Cloak", "cape"}));
  EXPECT_EQ(slots[2], 2);
  EXPECT_EQ(slots[25], 2);
}

// A slot takes two bytes, so B starts at byte 2 and Z at byte 50. Position 300 needs both bytes,
// which shows their order; Z has no name of its own and carries B's 300.
TEST_F(NameListTest, IndexBytesAreLittleEndianWordsAToZ) {
  std::vector<std::string> names(300, "Aa");
  names.push_back("Bb");  // position 300 = 0x012C
  write_and_read(5, names);
  const std::string idx = read_file("ZKT07S5.IDX");
  ASSERT_EQ(idx.size(), 52u);
  EXPECT_EQ(static_cast<uint8_t>(idx[2]), 0x2C);
  EXPECT_EQ(static_cast<uint8_t>(idx[3]), 0x01);
  EXPECT_EQ(static_cast<uint8_t>(idx[50]), 0x2C);
  EXPECT_EQ(static_cast<uint8_t>(idx[51]), 0x01);
}

// The writer may hold records in memory before they reach the disk; the size, 225,000 bytes, shows
// that none is left behind.
TEST_F(NameListTest, LargeListIsWrittenWhole) {
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("N" + std::to_string(i));
  const auto entries = write_and_read(9, names);
  ASSERT_EQ(entries.size(), 5000u);
  EXPECT_EQ(entries[4999].name.substr(0, 5), "N4999");
  EXPECT_EQ(read_file("ZKT07-9.SRT").size(), 5000 * 45u);
}

// With no names, every slot is stored as 0, not as the -1 that marks an unset slot in the writer.
TEST_F(NameListTest, EmptyListHasAZeroIndex) {
  write_and_read(3, {});
  EXPECT_EQ(read_file("ZKT07-3.SRT"), "");
  EXPECT_EQ(read_file("ZKT07S3.IDX"), std::string(52, '\0'));
}

// The second list is the shorter one, 1 record against 3, so leftover bytes of the first would
// make the file longer than 45.
TEST_F(NameListTest, OlderFilesAreReplaced) {
  write_and_read(4, {"Zed", "Yew", "Xan"});
  write_and_read(4, {"Ash"});
  EXPECT_EQ(read_file("ZKT07-4.SRT").size(), 45u);
  EXPECT_EQ(sorter::read_index(4), LetterSlots{});
}

TEST_F(NameListTest, ReaderOnDamagedFiles) {
  write_and_read(6, {"Ash", "Bog", "Cairn"});
  // A part record at the end is not a record; slots past the end point at the last record.
  write_file("ZKT07-6.SRT", read_file("ZKT07-6.SRT").substr(0, 2 * 45 + 20));
  std::string idx(52, '\0');
  // Slot s starts at byte 2s, low byte first: B gets 1, C gets 2 and Z gets 0xFFFF. Two whole
  // records remain, so B is in range while C and Z come down to 1, the last position.
  idx[2] = 1;
  idx[4] = 2;
  idx[50] = static_cast<char>(0xFF);
  idx[51] = static_cast<char>(0xFF);
  write_file("ZKT07S6.IDX", idx);
  sorter::ListReader r = sorter::open_list(6);
  EXPECT_EQ(r.count, 2);
  const LetterSlots slots = sorter::read_index(6);
  EXPECT_EQ(slots[1], 1);
  EXPECT_EQ(slots[2], 1);
  EXPECT_EQ(slots[25], 1);
  EXPECT_EQ(sorter::read_index(6, 0)[25], 0);  // an empty list: every slot 0
  try {
    // Part of record 2 is still on the disk, but the position equals the count, so it is an error
    // rather than a short entry.
    sorter::read_entry(r, 2);
    FAIL() << "read past the list";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kDiskRead);
    EXPECT_NE(e.what.find("ZKT07-6.SRT"), std::string::npos);
  }
}

// Entries are read ahead in runs: in whatever order they are asked for,
// across the runs' ends too, each is the one its position holds.
TEST_F(NameListTest, EntriesReadInAnyOrderAreTheFilesOwn) {
  std::vector<std::string> names;
  for (int i = 0; i < 700; ++i) names.push_back("N" + std::to_string(1000 + i));
  write_and_read(8, names);
  const std::string file = read_file("ZKT07-8.SRT");
  sorter::ListReader r = sorter::open_list(8);
  ASSERT_EQ(r.count, 700);
  // Includes both sides of 256 and 512, multiples of kEntriesReadAhead, and both ends of the list;
  // the loop below then walks backwards, against the direction of reading ahead.
  std::vector<int32_t> order = {0, 255, 256, 699, 511, 512, 1, 698, 300, 299};
  for (int32_t p = 699; p >= 0; p -= 7) order.push_back(p);
  for (int32_t p : order) {
    const sorter::ListEntry e = sorter::read_entry(r, p);
    // The expected entry is cut straight from the file's bytes at p * 45, so it does not depend on
    // the reader's buffer.
    const sorter::ListEntry want = sorter::decode_entry(std::string_view(file).substr(static_cast<size_t>(p) * 45, 45));
    EXPECT_EQ(e.name, want.name) << p;
    EXPECT_EQ(e.block, want.block) << p;
    EXPECT_EQ(e.number, want.number) << p;
  }
}

// A list cut short after it was opened: the entries it still holds are read
// (a read ahead past the cut does not fail them), the others are disk errors.
TEST_F(NameListTest, AListCutShortAfterOpeningKeepsWhatItHolds) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("N" + std::to_string(i));
  write_and_read(8, names);
  sorter::ListReader r = sorter::open_list(8);
  ASSERT_EQ(r.count, 40);
  // The reader counted 40 records at opening; now only 10 are on the disk, fewer than it may try
  // to read ahead.
  std::filesystem::resize_file("ZKT07-8.SRT", 10 * 45);
  for (int32_t p = 0; p < 10; ++p)
    EXPECT_EQ(sorter::read_entry(r, p).name.substr(0, 3), "N" + std::to_string(p) + (p < 10 ? " " : "")) << p;
  try {
    // Position 10 is below the count taken at opening, so here it is the missing data, not the
    // range, that makes the error.
    sorter::read_entry(r, 10);
    FAIL() << "entry 10 of a list cut to 10";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kDiskRead);
    EXPECT_NE(e.what.find("ZKT07-8.SRT"), std::string::npos) << e.what;
  }
}

TEST_F(NameListTest, MissingOrShortFilesAreRunErrors) {
  EXPECT_FALSE(sorter::list_files_exist(2));
  try {
    sorter::open_list(2);
    FAIL();
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kFileNotFound);
    EXPECT_NE(e.what.find("ZKT07-2.SRT"), std::string::npos);
  }
  write_file("ZKT07-2.SRT", "");
  EXPECT_FALSE(sorter::list_files_exist(2));
  // One byte short of an index. list_files_exist still says yes, since it looks for the two files
  // and not at their sizes; read_index is what refuses it.
  write_file("ZKT07S2.IDX", std::string(51, '\0'));
  EXPECT_TRUE(sorter::list_files_exist(2));
  try {
    sorter::read_index(2);
    FAIL();
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kDiskRead);
    EXPECT_NE(e.what.find("ZKT07S2.IDX"), std::string::npos);
  }
}

TEST_F(NameListTest, ListThatCannotBeCreated) {
  // A folder of the list's name cannot be replaced by a file, whoever runs the test.
  ASSERT_EQ(::mkdir("ZKT07-8.SRT", 0755), 0);
  try {
    // The error comes at the start, before any entry is written, though the list is only put in
    // place at the end.
    sorter::begin_list(8);
    FAIL();
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kAccessDenied);
    EXPECT_NE(e.what.find("ZKT07-8.SRT"), std::string::npos);
  }
}

}  // namespace
