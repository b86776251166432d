// The framing readers on blocks made by the fixture builders that every later
// test relies on.
#include "updfile/framing.h"

#include "testing/harness.h"
#include "testing/update_fixtures.h"

namespace {

using updfile::Block;

TEST(FramingTest, OnlyTheMarker128MakesARecordStart) {
  // 127 and 129 are the marker's neighbours, and 129 and 255 share its high bit, so a reader that
  // tested only that bit would fail here.
  for (int marker : {0, 1, 127, 129, 255}) {
    Block b{};
    b[5] = static_cast<uint8_t>(marker);
    EXPECT_FALSE(updfile::is_record_start(b)) << marker;
  }
  Block b{};
  b[5] = 128;
  EXPECT_TRUE(updfile::is_record_start(b));
}

TEST(FramingTest, TheRecordNumberIsSignedLittleEndianAtEleven) {
  struct Case {
    uint8_t lo, hi;
    int16_t number;
  };
  // 0x34 0x12 settles the byte order: read the other way round it would be 0x3412. 0xFE 0xFF is
  // 65534 unsigned and must come out as -2.
  for (const Case& c : {Case{0x01, 0x00, 1}, Case{0x34, 0x12, 0x1234}, Case{0xFF, 0x7F, 32767},
                        Case{0x00, 0x80, -32768}, Case{0xFE, 0xFF, -2}}) {
    Block b{};
    b[11] = c.lo;
    b[12] = c.hi;
    EXPECT_EQ(updfile::record_number(b), c.number);
  }
}

TEST(UpdateFixturesTest, RecordsNamesAndGapsLandWhereTheFramingSays) {
  gvtest::UpdateFileBuilder u;
  // An add call returns the number of the last block it added, so the three spells take blocks 8
  // to 10 and the call gives 10.
  EXPECT_EQ(u.add_blanks(2), 2);
  EXPECT_EQ(u.add_record(updfile::type::Items, -5), 3);
  EXPECT_EQ(u.add_blanks(3), 6);
  EXPECT_EQ(u.add_start(updfile::type::Rooms), 7);
  EXPECT_EQ(u.add_run(updfile::type::Spells, 3, 10), 10);
  u.set_name(3, 15, "Sword");
  u.set_text_name(7, 21, "Hi");

  const Block& item = u.block(3);
  EXPECT_TRUE(updfile::is_record_start(item));
  EXPECT_EQ(updfile::record_type(item), updfile::type::Items);
  EXPECT_EQ(updfile::record_number(item), -5);
  // A length of 6 takes in the byte after the name, which must be zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&item[15]), 6), std::string("Sword\0", 6));
  EXPECT_FALSE(updfile::is_record_start(u.block(4)));
  // The run's numbers start at 10, so its third record, in block 10, has number 12.
  EXPECT_EQ(updfile::record_number(u.block(10)), 12);
  // A text name is held with 32 added to each character, 'H' as 72 + 32 = 104; the byte after it
  // stays a plain 0.
  EXPECT_EQ(u.block(7)[21], 'H' + 32);
  EXPECT_EQ(u.block(7)[22], 'i' + 32);
  EXPECT_EQ(u.block(7)[23], 0);
  EXPECT_THROW(u.block(11), std::out_of_range);
  EXPECT_THROW(u.block(0), std::out_of_range);
}

TEST(UpdateFixturesTest, ANameAtTheEndOfTheBlockIsCutThere) {
  gvtest::UpdateFileBuilder u;
  u.add_blank();
  // Only offsets 2045 to 2047 are left, so "abc" fits and "def" is dropped.
  u.set_name(1, 2045, "abcdef");
  EXPECT_EQ(u.block(1)[2045], 'a');
  EXPECT_EQ(u.block(1)[2047], 'c');
}

class UpdateFixturesFileTest : public gvtest::FileTest {};

TEST_F(UpdateFixturesFileTest, AWrittenFileReadsBackBlockByBlock) {
  gvtest::UpdateFileBuilder u;
  u.add_blank();
  u.add_record(updfile::type::Races, 4);
  // The 4 bytes of "tail" begin a third block without filling it, and reading that block must
  // throw.
  u.write("F.DAT", "tail");
  EXPECT_EQ(gvtest::read_file("F.DAT").size(), 2u * 2048u + 4u);
  EXPECT_TRUE(gvtest::read_file_block("F.DAT", 2) == u.block(2));
  EXPECT_THROW(gvtest::read_file_block("F.DAT", 3), std::runtime_error);

  gvtest::write_sparse_file("S.DAT", 100, {{50, u.block(2)}});
  EXPECT_EQ(gvtest::read_file("S.DAT").size(), 100u * 2048u);
  EXPECT_TRUE(gvtest::read_file_block("S.DAT", 50) == u.block(2));
  EXPECT_TRUE(gvtest::read_file_block("S.DAT", 100) == Block{});
}

}  // namespace
