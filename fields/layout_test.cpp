/*
 * Checks the layout code against exact file offsets, limits and the text layout rule. Most tests
 * write descriptors and counts with the put functions, either into local vectors or into the
 * buffers layouts() returns, then read raw bytes or ask descriptor() and field_count(). Those
 * buffers are one global pair shared by the tests in the program, so the fixture for table tests
 * replaces them before each test, and the file tests fill them by loading. Texts tests add a
 * prepared table 9 and ask through a RecordLayout made for a given terminator position.
 */
#include "fields/layout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/program.h"
#include "testing/harness.h"

namespace {

using fields::Descriptor;
using fields::descriptor;
using fields::field_count;
using fields::layouts;

// Writes into the loaded buffers themselves, so the next descriptor() call sees the change. The
// player layout has its own buffer, with slots counted from offset 0.
void put(int t, int s, const std::string& name, uint16_t position, uint8_t width) {
  std::vector<uint8_t>& file = t == updfile::kPlayerKind ? layouts().player : layouts().fields;
  fields::put_descriptor(file, t, s, Descriptor{name, position, width});
}

// Without fresh buffers, a descriptor put by one test, or a buffer another test has shortened,
// would still be there for the next.
class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layouts().fields = fields::empty_layout_file();
    layouts().player = fields::empty_player_layout_file();
  }
};

// Where descriptor (t, s) and the counts lie in the files.
TEST_F(LayoutTest, DescriptorsAndCountsSitAtTheirFileOffsets) {
  struct Case {
    int t, s;
    size_t offset;
  };
  // Offsets follow 3758 + 3080*(t-1) + 22*(s-1). Slot 20/140 gives 3758 + 58520 + 3058 = 65336 and
  // ends just before the first count at 65358; player slot 250 gives 22*249 = 5478 and ends just
  // before the count at 5500.
  for (Case c : {Case{1, 1, 3758}, Case{1, 2, 3780}, Case{2, 1, 6838}, Case{9, 43, 3758 + 3080 * 8 + 22 * 42},
                 Case{20, 140, 65336}, Case{updfile::kPlayerKind, 1, 0}, Case{updfile::kPlayerKind, 250, 5478}}) {
    SCOPED_TRACE("table " + std::to_string(c.t) + " descriptor " + std::to_string(c.s));
    std::vector<uint8_t> file =
        c.t == updfile::kPlayerKind ? fields::empty_player_layout_file() : fields::empty_layout_file();
    fields::put_descriptor(file, c.t, c.s, Descriptor{"CAST SPELL #", 0x0412, 2});
    // The first byte of a slot is the name's length; the characters start one byte later.
    EXPECT_EQ(file[c.offset], 12);
    const auto at = static_cast<ptrdiff_t>(c.offset);
    EXPECT_EQ(std::string(file.begin() + at + 1, file.begin() + at + 13), "CAST SPELL #");
    EXPECT_EQ(file[c.offset + 13], 0);  // the rest of the 18 name bytes
    // The position is stored low byte first. 0x0412 has two different bytes, so a swapped order
    // would show.
    EXPECT_EQ(file[c.offset + 19], 0x12);
    EXPECT_EQ(file[c.offset + 20], 0x04);
    EXPECT_EQ(file[c.offset + 21], 2);
  }
  std::vector<uint8_t> file = fields::empty_layout_file();
  fields::put_field_count(file, 1, 7);
  fields::put_field_count(file, 20, 9);
  // Counts are addressed as 65357 + t with t from 1, so table 20's count is the last byte of the
  // 65378-byte file.
  EXPECT_EQ(file[65358], 7);
  EXPECT_EQ(file[65377], 9);
  std::vector<uint8_t> player = fields::empty_player_layout_file();
  fields::put_field_count(player, updfile::kPlayerKind, 33);
  EXPECT_EQ(player[5500], 33);
}

TEST_F(LayoutTest, DescriptorReadsBackWhatWasPut) {
  put(5, 1, "NUMBER", 12, 2);
  put(5, 140, "IN GAME COUNT", 1029, 4);
  put(updfile::kPlayerKind, 250, "DESCRIPTION", 152, 75);
  Descriptor d = descriptor(5, 140);
  EXPECT_EQ(d.name, "IN GAME COUNT");
  EXPECT_EQ(d.position, 1029);
  EXPECT_EQ(d.width, 4);
  EXPECT_EQ(descriptor(5, 1).name, "NUMBER");
  EXPECT_EQ(descriptor(updfile::kPlayerKind, 250).name, "DESCRIPTION");
  // Table 11 of the field layout file is never read: 11 means the player layout.
  EXPECT_EQ(descriptor(updfile::kPlayerKind, 1).name, "");
}

TEST_F(LayoutTest, NameIsCutAtEighteenAndBytesAfterItsLengthAreIgnored) {
  // The first 18 bytes end exactly after THAN, so the cut falls at a word's end.
  put(3, 1, "A NAME LONGER THAN EIGHTEEN", 12, 2);
  EXPECT_EQ(descriptor(3, 1).name, "A NAME LONGER THAN");
  put(3, 2, "TITLE AND MORE", 16, 40);
  const size_t at = 3758 + 3080 * 2 + 22;  // descriptor 2 of table 3
  layouts().fields[at] = 5;                 // length 5: "TITLE"
  EXPECT_EQ(descriptor(3, 2).name, "TITLE");
  layouts().fields[at] = 200;  // a damaged length reads no further than the 18 name bytes
  // The explicit length 18 is needed, as a plain literal would end at its first zero. The 14
  // characters are followed by the four zeros put_descriptor padded with.
  EXPECT_EQ(descriptor(3, 2).name, std::string("TITLE AND MORE\0\0\0\0", 18));
  EXPECT_EQ(descriptor(3, 2).position, 16);
}

TEST_F(LayoutTest, DescriptorOutsideTheTablesIsEmptyAndUnusable) {
  put(1, 1, "NUMBER", 12, 2);
  // One step outside each end of the table and slot ranges. Slot 141 of table 1 would otherwise
  // land on the first descriptor of table 2.
  for (auto [t, s] : {std::pair{0, 1}, {21, 1}, {-3, 1}, {1, 0}, {1, 141}, {1, -1}, {updfile::kPlayerKind, 251}}) {
    SCOPED_TRACE(std::to_string(t) + "/" + std::to_string(s));
    Descriptor d = descriptor(t, s);
    EXPECT_EQ(d.name, "");
    EXPECT_EQ(d.position, 0);
    EXPECT_FALSE(fields::field_usable(d));
  }
  // A buffer cut short by a caller is not read past its end.
  layouts().fields.resize(3770);
  // Descriptor 1/1 takes bytes 3758 to 3779, so a size of 3770 cuts through it, and the count at
  // 65358 is gone too. Reading gives empty answers here, where writing would throw.
  EXPECT_EQ(descriptor(1, 1).name, "");
  EXPECT_EQ(field_count(1), 0);
}

TEST_F(LayoutTest, FieldCountsStopAtTheirTables) {
  struct Case {
    int t, stored, expected;
  };
  for (Case c : {Case{1, 0, 0}, Case{1, 17, 17}, Case{4, 140, 140}, Case{4, 141, 140}, Case{10, 255, 140},
                 Case{20, 3, 3}, Case{updfile::kPlayerKind, 250, 250}, Case{updfile::kPlayerKind, 251, 250},
                 Case{updfile::kPlayerKind, 255, 250}}) {
    std::vector<uint8_t>& file = c.t == updfile::kPlayerKind ? layouts().player : layouts().fields;
    // The byte is stored as given, even 255; the limit of 140 or 250 is applied only when the
    // count is read.
    fields::put_field_count(file, c.t, c.stored);
    EXPECT_EQ(field_count(c.t), c.expected) << "table " << c.t << " count " << c.stored;
  }
  // Unchecked, table 0 would read byte 65357, the width of descriptor 20/140, and table 21 the
  // byte just past the file.
  EXPECT_EQ(field_count(0), 0);
  EXPECT_EQ(field_count(21), 0);
}

TEST(LayoutFieldTest, FieldsInTheBlockAndUsableWidths) {
  struct Case {
    uint16_t position;
    uint8_t width;
    bool in_block, usable;
  };
  // The last byte is position + width - 1, with width 0 counted as 1: 1794 + 255 - 1 = 2048 fits,
  // 1795 does not. The sum is made in int, so 65535 + 254 does not wrap round to a small position.
  // Widths 0 and 3 can lie in the block and still be unusable.
  for (Case c : {Case{12, 2, true, true}, Case{0, 2, false, false}, Case{0, 1, false, false},
                 Case{1, 2, true, true}, Case{2048, 1, true, true}, Case{2048, 2, false, false},
                 Case{2047, 2, true, true}, Case{2045, 4, true, true}, Case{2046, 4, false, false},
                 Case{2044, 5, true, true}, Case{1794, 255, true, true}, Case{1795, 255, false, false},
                 Case{65535, 1, false, false}, Case{65535, 255, false, false}, Case{20, 0, true, false},
                 Case{20, 3, true, false}, Case{2049, 0, false, false}, Case{2047, 3, false, false}}) {
    Descriptor d{"F", c.position, c.width};
    EXPECT_EQ(fields::field_in_block(d), c.in_block) << c.position << "/" << int(c.width);
    EXPECT_EQ(fields::field_usable(d), c.usable) << c.position << "/" << int(c.width);
  }
}

class LayoutFileTest : public gvtest::FileTest {};

TEST_F(LayoutFileTest, LoadsTheFirstRecordOfEachFile) {
  // The local variable does not hide the namespace: a name before :: is looked up only among
  // namespaces and types, so fields::put_descriptor still resolves.
  std::vector<uint8_t> fields = fields::empty_layout_file();
  fields::put_descriptor(fields, 7, 2, Descriptor{"NAME", 16, 30});
  fields::put_field_count(fields, 7, 2);
  std::vector<uint8_t> player = fields::empty_player_layout_file();
  fields::put_descriptor(player, updfile::kPlayerKind, 1, Descriptor{"NUMBER", 12, 2});
  fields::put_field_count(player, updfile::kPlayerKind, 1);
  // Bytes beyond the records are ignored.
  gvtest::write_file(fields::kLayoutFile, std::string(fields.begin(), fields.end()) + "trailing bytes");
  gvtest::write_file(fields::kPlayerLayoutFile, std::string(player.begin(), player.end()) + "x");
  fields::load_field_layouts();
  fields::load_player_layout();
  // The loader's buffer has exactly the record's size, which is what keeps the trailing bytes out.
  EXPECT_EQ(layouts().fields.size(), fields::kLayoutFileSize);
  EXPECT_EQ(layouts().player.size(), fields::kPlayerLayoutFileSize);
  EXPECT_EQ(descriptor(7, 2).name, "NAME");
  EXPECT_EQ(field_count(7), 2);
  EXPECT_EQ(descriptor(updfile::kPlayerKind, 1).position, 12);
  EXPECT_EQ(field_count(updfile::kPlayerKind), 1);
}

TEST_F(LayoutFileTest, ShortOrMissingFileIsARunTimeError) {
  gvtest::write_file(fields::kLayoutFile, std::string(fields::kLayoutFileSize - 1, '\0'));
  // A try block is used because the error's code and text are checked as well. FAIL() returns from
  // the test, so a load that succeeds here also skips the player part.
  try {
    fields::load_field_layouts();
    FAIL() << "a short layout file loaded";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kDiskRead);
    EXPECT_NE(e.what.find(fields::kLayoutFile), std::string::npos) << e.what;
  }
  // This test writes no player file, so the failure comes from opening it and not from reading.
  try {
    fields::load_player_layout();
    FAIL() << "a missing player layout file loaded";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kFileNotFound);
  }
}

// The texts table as a layout file would hold it: pieces at 23 + 50(k - 3).
class TextLayoutTest : public LayoutTest {
 protected:
  // The base SetUp must run first, since it replaces both buffers and would wipe the table put
  // here.
  void SetUp() override {
    LayoutTest::SetUp();
    put(9, 1, "NUMBER", 12, 2);
    put(9, 2, "TITLE", 22, 40);
    // Width 7 marks a piece as untouched, so a 50 shows that the rule has set it. Piece 43 starts
    // at 23 + 50*40 = 2023, leaving 26 bytes of the block.
    for (int k = 3; k <= 43; ++k)
      put(9, k, "TEXT " + std::to_string(k - 2), static_cast<uint16_t>(23 + 50 * (k - 3)), 7);
    // Fitted counts run from 3 to 43, so 99 can only come from the table as loaded.
    fields::put_field_count(layouts().fields, 9, 99);
  }
  static int width(const fields::RecordLayout& l, int k) { return descriptor(l, k).width; }
};

TEST_F(TextLayoutTest, RuleSetsCountAndLastPiece) {
  struct Case {
    int z, count, last_width;
  };
  // Empty text, 49 characters, 50, 120 characters, the last 50-byte piece full.
  for (Case c : {Case{23, 3, 2}, Case{72, 4, 1}, Case{71, 3, 50}, Case{143, 5, 22}, Case{2021, 42, 50},
                 Case{2022, 43, 1}, Case{2047, 43, 26}}) {
    SCOPED_TRACE("z = " + std::to_string(c.z));
    const fields::RecordLayout l = fields::texts_layout(c.z);
    EXPECT_EQ(field_count(l), c.count);
    EXPECT_EQ(width(l, c.count), c.last_width);
    for (int k = 3; k < c.count; ++k) EXPECT_EQ(width(l, k), 50) << k;
    Descriptor last = descriptor(l, c.count);
    // Holds for z up to 2047 only; from 2048 on the last piece is cut at the block's end.
    EXPECT_EQ(last.position + last.width - 1, c.z + 1);  // one past the terminator
  }
}

// Each text's layout is made from the table as loaded, which stays as it is.
TEST_F(TextLayoutTest, WidthsAreResetForEveryText) {
  const fields::RecordLayout at_300 = fields::texts_layout(300);
  EXPECT_EQ(width(at_300, 5), 50);
  EXPECT_EQ(width(at_300, 8), 29);  // (300 - 22) mod 50 + 1
  EXPECT_EQ(field_count(at_300), 8);
  const fields::RecordLayout empty = fields::texts_layout(23);
  EXPECT_EQ(field_count(empty), 3);
  EXPECT_EQ(width(empty, 3), 2);
  // Pieces 3 to 42 are given width 50 even beyond the fitted count of 3, so callers must stop at
  // field_count().
  EXPECT_EQ(width(empty, 8), 50);
  EXPECT_EQ(width(empty, 43), 7);  // not touched by the rule unless it is the last piece
  // Descriptors 1 and 2 are ordinary fields, which keep their table widths whatever the text.
  EXPECT_EQ(width(empty, 1), 2);
  EXPECT_EQ(width(empty, 2), 40);
  EXPECT_EQ(field_count(9), 99);
  for (int k = 3; k <= 43; ++k) EXPECT_EQ(descriptor(9, k).width, 7) << k;
}

TEST_F(TextLayoutTest, LastPieceStaysInsideTheBlock) {
  // A terminator at byte 2048, none at all (2049), and values past them.
  for (int z : {2048, 2049, 2050, 5000, 65535}) {
    SCOPED_TRACE("z = " + std::to_string(z));
    const fields::RecordLayout l = fields::texts_layout(z);
    // For 2048 the rule gives (2026 mod 50) + 1 = 27, one more than the 26 bytes left from 2023,
    // so the width is cut. Larger values are first clamped to 2049.
    EXPECT_EQ(field_count(l), 43);
    Descriptor last = descriptor(l, 43);
    EXPECT_EQ(last.position, 2023);
    EXPECT_EQ(last.width, 26);
    EXPECT_TRUE(fields::field_usable(last));
  }
  // Before 23 it is an empty text.
  for (int z : {22, 0, -100}) {
    const fields::RecordLayout l = fields::texts_layout(z);
    // These are clamped to 23, which gives one piece of width 2: the terminator and the byte after
    // it.
    EXPECT_EQ(field_count(l), 3);
    EXPECT_EQ(width(l, 3), 2);
  }
}

TEST_F(TextLayoutTest, DamagedPositionsNeverGiveAFieldOutsideTheBlock) {
  put(9, 5, "TEXT 3", 2040, 7);
  const fields::RecordLayout at_143 = fields::texts_layout(143);  // would make descriptor 5 22 wide
  EXPECT_EQ(width(at_143, 5), 9);                                 // 2040 ... 2048
  EXPECT_TRUE(fields::field_in_block(descriptor(at_143, 5)));
  // Position 0 lies outside the block, so no cut is made and the field is refused for its position
  // instead.
  put(9, 5, "TEXT 3", 0, 7);
  EXPECT_FALSE(fields::field_usable(descriptor(fields::texts_layout(143), 5)));
  put(9, 4, "TEXT 2", 60000, 7);
  EXPECT_FALSE(fields::field_usable(descriptor(fields::texts_layout(100), 4)));
}

// A block's layout: texts fitted to the block's own text, the others as loaded.
TEST_F(TextLayoutTest, TheLayoutOfABlock) {
  // A fill without zeros leaves the planted byte as the only terminator.
  std::vector<uint8_t> block(2048, 'x' + 32);
  block[142] = 0;  // the terminator at 143
  const updfile::BlockView view(block.data(), 2048);
  const fields::RecordLayout texts = fields::layout_of(9, view);
  EXPECT_EQ(field_count(texts), 5);
  EXPECT_EQ(width(texts, 5), 22);
  // Other kinds carry text_end 0, which makes both RecordLayout overloads fall back to the plain
  // table.
  const fields::RecordLayout items = fields::layout_of(5, view);
  EXPECT_EQ(field_count(items), field_count(5));
  EXPECT_EQ(descriptor(items, 1).name, descriptor(5, 1).name);
}

TEST(TextTerminatorTest, FirstZeroFromPosition23) {
  std::vector<uint8_t> block(2048, 'x' + 32);
  EXPECT_EQ(fields::text_terminator(block), 2049);  // none: the text fills the block
  // Zeros are planted from the end backwards, so each earlier one must take over. Index p - 1
  // holds position p.
  block[2047] = 0;
  EXPECT_EQ(fields::text_terminator(block), 2048);
  block[99] = 0;
  EXPECT_EQ(fields::text_terminator(block), 100);
  block[21] = 0;  // zeros before position 23 do not count
  block[0] = 0;
  EXPECT_EQ(fields::text_terminator(block), 100);
  block[22] = 0;
  EXPECT_EQ(fields::text_terminator(block), 23);
  // A short buffer is not read past its end.
  std::vector<uint8_t> short_block(30, 'x');
  // The scan stops at the buffer's end and answers 2049, the same as for a full block without a
  // zero.
  EXPECT_EQ(fields::text_terminator(short_block), 2049);
  EXPECT_EQ(fields::text_terminator(std::span<const uint8_t>()), 2049);
}

TEST(LayoutWriteTest, WritingOutsideTheFilesIsRefused) {
  std::vector<uint8_t> file = fields::empty_layout_file();
  EXPECT_THROW(fields::put_descriptor(file, 21, 1, Descriptor{}), std::out_of_range);
  EXPECT_THROW(fields::put_descriptor(file, 1, 141, Descriptor{}), std::out_of_range);
  // A count is one byte in the file, so 256 is refused rather than stored as 0.
  EXPECT_THROW(fields::put_field_count(file, 1, 256), std::out_of_range);
  std::vector<uint8_t> too_short(100, 0);
  // The slot number is valid here; it is the buffer that ends before offset 3758.
  EXPECT_THROW(fields::put_descriptor(too_short, 1, 1, Descriptor{}), std::out_of_range);
  EXPECT_THROW(fields::put_field_count(too_short, updfile::kPlayerKind, 1), std::out_of_range);
  // The checks come before the first write, so a refused call leaves the buffer unchanged.
  EXPECT_EQ(file, fields::empty_layout_file());
}

}  // namespace
