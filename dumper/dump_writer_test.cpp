/*
 * Runs write_dump over the sample world and over a small hand-built one, and compares the text
 * handed to the sink with a stored dump or with the lines that one rule should produce. SmallWorld
 * installs its own field tables and prepares a spell and an item that refers to it; a test then
 * alters or adds records, writes the builder to disk and calls dump(). The write must come first,
 * because dump() reads the file and indexes its names anew on each call. Table positions count
 * from 1 and the builder's from 0, so the field at 72 is set at 71.
 */
#include "dumper/dump_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fields/layout.h"
#include "fields/names.h"
#include "testing/harness.h"
#include "testing/update_fixtures.h"
#include "testing/world_fixtures.h"
#include "updfile/framing.h"

namespace {

namespace type = updfile::type;

std::string dump(const dumper::DumpOptions& options = {}, bool players = false) {
  const fields::NameIndex names = fields::index_names(updfile::kUpdateFile);
  dumper::DumpSource source{updfile::kUpdateFile, players ? updfile::kPlayerFile : "", &names};
  std::string out;
  dumper::write_dump(source, options, [&out](std::string_view s) { out += s; });
  return out;
}

std::string slurp(const std::string& path) { return gvtest::read_file(path); }

// The sample world's dump is held as text: a change to the format, or to what
// the sample world holds, shows in review as a change of this file.
TEST(SampleDump, MatchesTheCheckedInText) {
  gvtest::TempDir dir;
  gvtest::write_sample_world();
  fields::load_field_layouts();
  fields::load_player_layout();
  const std::string expected = slurp(std::string(GV_SOURCE_DIR) + "/dumper/testdata/sample.dump");
  // An empty expected text would make the comparison below say nothing about the format, so the
  // test stops here.
  ASSERT_FALSE(expected.empty());
  const std::string got = dump({}, true);
  if (got != expected) {
    std::ofstream(std::string(GV_BINARY_DIR) + "/sample.dump.new", std::ios::binary) << got;
    FAIL() << "the dump differs from dumper/testdata/sample.dump; the new dump is in " << GV_BINARY_DIR
           << "/sample.dump.new";
  }
}

class SmallWorld : public gvtest::FileTest {
 protected:
  void SetUp() override {
    gvtest::FileTest::SetUp();
    gvtest::LayoutFiles l;
    // ODD is 3 bytes wide and BROKEN would take bytes 2047 to 2050 of a 2048-byte block, so both
    // come out as (unusable). WEIGHT's 200 and PRICE's -5 show that one byte is read unsigned and
    // four bytes signed.
    l.set_table(type::Items, {{"NUMBER", 12, 2},
                              {"NAME", 16, 30},
                              {"CAST SPELL #", 72, 2},
                              {"TYPE", 14, 2},
                              {"WEIGHT", 48, 1},
                              {"PRICE", 50, 4},
                              {"ODD", 60, 3},
                              {"BROKEN", 2047, 4}});
    l.set_table(type::Spells, {{"NUMBER", 12, 2}, {"NAME", 14, 20}});
    std::vector<fields::Descriptor> texts{{"NUMBER", 12, 2}, {"TITLE", 23, 40}};
    // Pieces of 50 bytes laid end to end: TEXT 1 at 23, TEXT 2 at 73, up to TEXT 41 at 2023. TITLE
    // covers the first 40 bytes of TEXT 1, so one stored text shows in both fields.
    for (int k = 3; k <= 43; ++k) texts.push_back({"TEXT " + std::to_string(k - 2), uint16_t(23 + 50 * (k - 3)), 50});
    l.set_table(type::Texts, texts);
    l.install();
    // The two blanks take blocks 1 and 2, which puts the spell in block 3 and the item in block 4,
    // as the expected headers say.
    u.add_blanks(2);
    spell = u.add_record(type::Spells, 3);
    u.set_name(spell, 13, "Mend Flesh");
    item = u.add_record(type::Items, 1);
    u.set_name(item, 15, "Rusty Sword");
    u.set_i16(item, 71, 3);
    u.set_i16(item, 13, 1);
    u.set_u8(item, 47, 200);
    u.set_i32(item, 49, -5);
  }
  gvtest::UpdateFileBuilder u;
  int32_t spell = 0, item = 0;
};

TEST_F(SmallWorld, RecordsInFileOrderWithNamesBesideReferences) {
  u.write(updfile::kUpdateFile);
  EXPECT_EQ(dump(), "# gvdump 1\n"
                    "\n"
                    "spell 3 \"Mend Flesh\" at block 3\n"
                    "  NUMBER = 3\n"
                    "  NAME = \"Mend Flesh\"\n"
                    "\n"
                    "item 1 \"Rusty Sword\" at block 4\n"
                    "  NUMBER = 1\n"
                    "  NAME = \"Rusty Sword\"\n"
                    "  CAST SPELL # = 3  -> spell 3 \"Mend Flesh\"\n"
                    "  TYPE = 1  -> item type 1 \"     Weapon      \"\n"
                    "  WEIGHT = 200\n"
                    "  PRICE = -5\n"
                    "  ODD = (unusable)\n"
                    "  BROKEN = (unusable)\n");
}

TEST_F(SmallWorld, DanglingReferencesAndCodesWithoutALabelAreMarked) {
  // Replaces SetUp's values while the item is still in the builder. The one spell has number 3, so
  // 9 leads nowhere.
  u.set_i16(item, 71, 9);
  u.set_i16(item, 13, 11);
  u.write(updfile::kUpdateFile);
  const std::string d = dump();
  EXPECT_NE(d.find("  CAST SPELL # = 9  -> no spell 9\n"), std::string::npos) << d;
  EXPECT_NE(d.find("  TYPE = 11  -> no item type 11\n"), std::string::npos) << d;
}

TEST_F(SmallWorld, KindAndBlockChooseWhatIsWritten) {
  u.write(updfile::kUpdateFile);
  dumper::DumpOptions items;
  items.kinds = {type::Items};
  // The newline is part of the search because the item's CAST SPELL # line also contains "spell
  // 3"; a header has it at the start of a line.
  EXPECT_EQ(dump(items).find("\nspell 3"), std::string::npos);
  EXPECT_NE(dump(items).find("\nitem 1"), std::string::npos);
  dumper::DumpOptions block3;
  block3.block = spell;
  EXPECT_NE(dump(block3).find("\nspell 3"), std::string::npos);
  EXPECT_EQ(dump(block3).find("\nitem 1"), std::string::npos);
  dumper::DumpOptions nothing;
  // The file has no block 99, so no record is written, yet the head line still is.
  nothing.block = 99;
  EXPECT_EQ(dump(nothing), "# gvdump 1\n");
}

TEST_F(SmallWorld, AStartOfUnknownTypeIsACommentOnly) {
  const int32_t odd = u.add_start(23);
  u.write(updfile::kUpdateFile);
  EXPECT_NE(
      dump().find("\n# block " + std::to_string(odd) + " starts a record of type 23, which no layout describes\n"),
      std::string::npos);
}

TEST_F(SmallWorld, TextsShowTheirPiecesJoinedWithLineBreaksAsTheEditorShowsThem) {
  const int32_t t = u.add_record(type::Texts, 2);
  u.set_text_name(t, 22, std::string(60, 'a') + "\nb");
  // The text has 60 + 2 = 62 characters at offsets 0 to 61, the terminator is at 62 and Q at 63. Q
  // is 0x51, hence "tail 51" after the closing quote.
  u.set_u8(t, 22 + 63, 'Q');  // the byte after the terminator, in the last piece
  u.write(updfile::kUpdateFile);
  const std::string d = dump();
  EXPECT_NE(d.find("  TEXT = \"" + std::string(60, 'a') +
                   "\xC2\xB7"
                   "b\" tail 51\n"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("  TITLE = \"" + std::string(40, 'a') + "\"\n"), std::string::npos) << d;
}

TEST_F(SmallWorld, PiecesThatDoNotFollowOneAnotherAreWrittenOneByOne) {
  gvtest::LayoutFiles l;
  // TEXT 1 ends at byte 72 and ODD PIECE begins at 100. The gap keeps them from being joined, so
  // each shows under its own name.
  l.set_table(type::Texts, {{"NUMBER", 12, 2}, {"TITLE", 23, 40}, {"TEXT 1", 23, 50}, {"ODD PIECE", 100, 50}});
  l.install();
  const int32_t t = u.add_record(type::Texts, 2);
  u.set_text_name(t, 22, std::string(60, 'h'));
  u.write(updfile::kUpdateFile);
  const std::string d = dump();
  EXPECT_NE(d.find("  TEXT 1 = \"" + std::string(50, 'h') + "\"\n"), std::string::npos) << d;
  EXPECT_NE(d.find("  ODD PIECE = "), std::string::npos) << d;
  EXPECT_EQ(d.find("  TEXT = "), std::string::npos) << d;
}

}  // namespace
