#include "world/layouts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fields/lookup_rules.h"
#include "testing/harness.h"
#include "testing/world_fixtures.h"
#include "world/game_files.h"
#include "world/world_test_support.h"

namespace {

using world::FieldRow;
using world::layout_table;

const std::vector<int> kTables = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, updfile::kPlayerKind};

std::string table_name(int t) { return t == updfile::kPlayerKind ? "players" : "table " + std::to_string(t); }

class LayoutFilesTest : public gvtest::FileTest {};

TEST_F(LayoutFilesTest, FilesHaveTheirSizesAndLoadBackAsTheTables) {
  gvtest::sample_layouts().write();
  EXPECT_EQ(gvtest::read_file(fields::kLayoutFile).size(), 65378u);
  EXPECT_EQ(gvtest::read_file(fields::kPlayerLayoutFile).size(), 5501u);
  fields::load_field_layouts();
  fields::load_player_layout();
  for (int t : kTables) {
    SCOPED_TRACE(table_name(t));
    std::span<const FieldRow> rows = layout_table(t);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(fields::field_count(t), static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
      fields::Descriptor d = fields::descriptor(t, static_cast<int>(i + 1));
      EXPECT_EQ(d.name, rows[i].name);
      EXPECT_EQ(d.position, rows[i].position) << rows[i].name;
      EXPECT_EQ(d.width, rows[i].width) << rows[i].name;
    }
    EXPECT_EQ(fields::descriptor(t, static_cast<int>(rows.size()) + 1).name, "");
  }
  // Tables 11-20 of the field layout file are empty.
  std::vector<uint8_t> file = world::field_layout_file();
  for (size_t t = 11; t <= 20; ++t) EXPECT_EQ(file[65357 + t], 0) << t;
  EXPECT_TRUE(std::all_of(file.begin() + 3758 + 3080 * 10, file.begin() + 65358, [](uint8_t b) { return b == 0; }));
}

TEST(LayoutBytesTest, DescriptorBytesAreTheFileFormat) {
  std::vector<uint8_t> file = world::field_layout_file();
  // Items (table 5), descriptor 3: "TYPE" at position 14, width 2.
  size_t at = 3758 + 3080 * 4 + 22 * 2;
  std::vector<uint8_t> expected = {4, 'T', 'Y', 'P', 'E', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 14, 0, 2};
  EXPECT_EQ(
      std::vector<uint8_t>(file.begin() + static_cast<ptrdiff_t>(at), file.begin() + static_cast<ptrdiff_t>(at + 22)),
      expected);
  EXPECT_EQ(file[65357 + 5], layout_table(5).size());
  // Rooms, the last field: "VISITS" at 2045 = 0x07FD, width 4.
  at = 3758 + 3080 * 2 + 22 * (layout_table(3).size() - 1);
  EXPECT_EQ(file[at + 19], 0xFD);
  EXPECT_EQ(file[at + 20], 0x07);
  EXPECT_EQ(file[at + 21], 4);
  std::vector<uint8_t> player = world::player_layout_file();
  EXPECT_EQ(player[5500], layout_table(updfile::kPlayerKind).size());
  EXPECT_EQ(player[0], 6);  // "NUMBER"
  EXPECT_EQ(world::field_layout_file(), file);  // the same bytes every time
}

// Descriptor 1 the number, descriptor 2 (rooms: 3) the title, where the sort
// utility reads them.
TEST(LayoutTablesTest, NumberAndTitleStandWhereTheyAreRead) {
  struct Case {
    int t;
    uint16_t number_position;
    int title;
    uint16_t title_position;
  };
  for (Case c : {Case{1, 12, 2, 14}, Case{2, 12, 2, 14}, Case{3, 12, 3, 16}, Case{4, 12, 2, 16}, Case{5, 12, 2, 16},
                 Case{6, 12, 2, 14}, Case{7, 12, 2, 16}, Case{8, 12, 2, 16}, Case{9, 12, 2, 23}, Case{10, 1, 2, 12},
                 Case{updfile::kPlayerKind, 12, 2, 14}}) {
    SCOPED_TRACE(table_name(c.t));
    std::span<const FieldRow> rows = layout_table(c.t);
    EXPECT_EQ(rows[0].position, c.number_position);
    EXPECT_EQ(rows[0].width, 2);
    const FieldRow& title = rows[static_cast<size_t>(c.title - 1)];
    EXPECT_EQ(title.position, c.title_position);
    EXPECT_GE(title.width, 5);
    if (c.t <= 10 && c.t != 3 && c.t != 9) { EXPECT_EQ(c.title_position - 1u, gvtest::sort_name_offset(c.t)); }
  }
}

TEST(LayoutTablesTest, FieldsAreUsableAndDoNotOverlap) {
  for (int t : kTables) {
    SCOPED_TRACE(table_name(t));
    std::span<const FieldRow> rows = layout_table(t);
    EXPECT_LE(rows.size(), t == updfile::kPlayerKind ? 250u : 140u);
    std::set<std::string> names;
    std::vector<int> owner(2049, -1);
    for (size_t i = 0; i < rows.size(); ++i) {
      const FieldRow& row = rows[i];
      EXPECT_LE(std::string(row.name).size(), 18u) << row.name;
      EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
      EXPECT_TRUE(fields::field_usable(fields::Descriptor{row.name, row.position, row.width})) << row.name;
      if (t == 9 && i == 1) continue;  // the texts title shows the text's start: it lies over the pieces
      for (size_t p = row.position; p < size_t{row.position} + row.width && p <= 2048; ++p) {
        EXPECT_EQ(owner[p], -1) << row.name << " overlaps "
                                << (owner[p] >= 0 ? rows[static_cast<size_t>(owner[p])].name : "") << " at " << p;
        owner[p] = static_cast<int>(i);
      }
      // A record's own bytes begin at position 12; only actions keep their number before it.
      if (!(t == 10 && i == 0)) { EXPECT_GE(row.position, 12) << row.name; }
    }
  }
}

TEST(LayoutTablesTest, ConvertedRecordsKeepToTheGameSizes) {
  struct Case {
    int t;
    int size;
  };
  for (Case c : {Case{5, 1021}, Case{7, 673}, Case{6, 253}, Case{1, 126}, Case{2, 153}, Case{4, 506}}) {
    SCOPED_TRACE(table_name(c.t));
    ASSERT_NE(world::game_kind_for_type(c.t), nullptr);
    EXPECT_EQ(world::game_kind_for_type(c.t)->record_size, c.size);
    int last = 0;
    for (const FieldRow& row : layout_table(c.t)) last = std::max(last, row.position + row.width - 1);
    EXPECT_LE(last, 11 + c.size);
    EXPECT_EQ(last, 11 + c.size) << "the record's last bytes carry a field";
  }
}

TEST(LayoutTablesTest, TextsTableFollowsTheTextLayout) {
  std::span<const FieldRow> rows = layout_table(9);
  ASSERT_EQ(rows.size(), 43u);
  for (int k = 3; k <= 43; ++k) {
    const FieldRow& piece = rows[static_cast<size_t>(k - 1)];
    EXPECT_EQ(piece.position, 23 + 50 * (k - 3)) << k;
    EXPECT_EQ(piece.width, k < 43 ? 50 : 26) << k;
  }
  EXPECT_EQ(rows[42].position + rows[42].width - 1, 2048);
}

// A field that names another record says so in its name: its look-up kind
// opens the list of what it refers to, and it is two bytes wide because a
// look-up stores 16 bits.
TEST(LayoutTablesTest, ReferencesAreTheLookUpKindsOfTheirNames) {
  for (int t : kTables) {
    for (const FieldRow& row : layout_table(t)) {
      SCOPED_TRACE(table_name(t) + " " + row.name);
      const int type = t;  // the block type byte and the record type a table's records are edited with
      const std::vector<int> lists = fields::lookup_kinds(row.name, static_cast<uint8_t>(type), type);
      if (!lists.empty()) {
        EXPECT_EQ(row.refers_to, lists.back());
        EXPECT_EQ(lists.size(), 1u) << "one look-up per field";
        EXPECT_EQ(fields::referred_list({row.name, 101, row.width}, static_cast<uint8_t>(type), type), row.refers_to);
        EXPECT_EQ(row.width, 2);
      } else {
        // References no look-up serves: room numbers (the rooms list is
        // always empty), areas and coins (lists no look-up opens).
        EXPECT_TRUE(row.refers_to == world::refers::None || row.refers_to == world::refers::Rooms ||
                    row.refers_to == world::refers::Areas || row.refers_to == world::refers::Coins)
            << int(row.refers_to);
      }
    }
  }
}

TEST(LayoutTablesTest, EveryLookUpKindIsUsed) {
  std::set<int> used;
  for (int t : kTables)
    for (const FieldRow& row : layout_table(t))
      for (const fields::LookupMatch& m : fields::lookup_matches(row.name, static_cast<uint8_t>(t), t))
        used.insert(m.rule);
  for (int rule = 1; rule <= fields::kLookupRules; ++rule) EXPECT_TRUE(used.count(rule)) << "look-up rule " << rule;
  // And the two conditions show: classes have a WEAPON field that is no look-up,
  // and a TYPE outside items is none either.
  EXPECT_NE(world::find_field(2, "WEAPON SKILL"), nullptr);
  EXPECT_TRUE(fields::lookup_kinds("WEAPON SKILL", 2, 2).empty());
  EXPECT_NE(world::find_field(6, "TYPE"), nullptr);
  EXPECT_TRUE(fields::lookup_kinds("TYPE", 6, 6).empty());
}

TEST(LayoutTablesTest, EveryWidthIsUsed) {
  std::set<int> widths;
  for (int t : kTables)
    for (const FieldRow& row : layout_table(t)) widths.insert(row.width >= 5 ? 5 : row.width);
  EXPECT_EQ(widths, (std::set<int>{1, 2, 4, 5}));
}

TEST(LayoutTablesTest, OtherTablesAreEmpty) {
  EXPECT_TRUE(layout_table(0).empty());
  EXPECT_TRUE(layout_table(12).empty());
  EXPECT_EQ(world::find_field(5, "NO SUCH FIELD"), nullptr);
}

// The fixture layouts agree with the sample world where they have a field.
TEST(SmallLayoutsTest, FieldsAreTheSampleWorldsFields) {
  gvtest::small_layouts().install();
  for (int t : kTables) {
    SCOPED_TRACE(table_name(t));
    ASSERT_GT(fields::field_count(t), 0);
    for (int s = 1; s <= fields::field_count(t); ++s) {
      fields::Descriptor d = fields::descriptor(t, s);
      const FieldRow* row = world::find_field(t, d.name);
      ASSERT_NE(row, nullptr) << d.name;
      EXPECT_EQ(d.position, row->position) << d.name;
      EXPECT_EQ(d.width, row->width) << d.name;
    }
  }
}

}  // namespace
