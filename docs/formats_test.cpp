// docs/formats.md gives the byte layouts of the world's files in tables: each
// table must say what the code that reads and writes those files holds, row
// for row, and hold no row the code does not have.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "converter/game_file.h"
#include "fields/layout.h"
#include "fields/names.h"
#include "sorter/name_list.h"
#include "sorter/record_name.h"
#include "updfile/framing.h"
#include "updfile/type_index.h"
#include "world/game_files.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// GV_SOURCE_DIR is set when the test is built, so the document is found whatever the current
// directory is. A file that cannot be opened gives an empty string, which SetUp turns into a
// failure.
std::string read_doc() {
  std::ifstream in(std::string(GV_SOURCE_DIR) + "/docs/formats.md");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Strips spaces only, not tabs; a cell of nothing but spaces becomes empty. For " 40 " first is 1
// and the last non-space is 2, so two characters are kept.
std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The rows of the first table under "### heading", its head and rule left out.
Rows table(const std::string& doc, const std::string& heading) {
  Rows rows;
  // The line breaks on both sides make the whole heading line match, so "Page" does not find a
  // longer heading that starts with it.
  const size_t at = doc.find("\n### " + heading + "\n");
  if (at == std::string::npos) return rows;
  // The 6 is the five characters of "\n### " and the line break after the heading, so reading
  // starts on the next line.
  std::istringstream lines(doc.substr(at + heading.size() + 6));
  std::string line;
  bool in_table = false;
  int seen = 0;
  while (std::getline(lines, line)) {
    // Stopping at the next heading keeps a section without a table from borrowing the table of the
    // section after it.
    if (line.rfind("### ", 0) == 0 || line.rfind("## ", 0) == 0) break;
    if (line.rfind("|", 0) != 0) {
      if (in_table) break;
      continue;
    }
    in_table = true;
    if (++seen <= 2) continue;  // the head and its rule
    std::vector<std::string> cells;
    // The leading bar is dropped first, or each row would start with an empty cell. "| 0 | 1 |"
    // gives two cells, since getline yields nothing after a closing bar that ends the line.
    std::istringstream parts(line.substr(1));
    std::string cell;
    while (std::getline(parts, cell, '|')) cells.push_back(trimmed(cell));
    rows.push_back(cells);
  }
  return rows;
}

// Reads the document afresh for each test and gives the tests its tables as rows of cells. A fatal
// failure in SetUp keeps the test body from running, so an unreadable document is reported once
// per test and not as a row of table mismatches.
class FormatsDoc : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(doc_.empty()) << GV_SOURCE_DIR << "/docs/formats.md"; }
  // The first `columns` cells of each row of the table.
  Rows leading(const std::string& heading, size_t columns) const {
    Rows out;
    // A row with too few cells is reported but still copied as far as it goes, so the comparison
    // that follows can show it. Cells past the wanted columns, such as remarks, are not compared.
    for (const std::vector<std::string>& row : table(doc_, heading)) {
      EXPECT_GE(row.size(), columns) << heading;
      out.emplace_back(row.begin(), row.begin() + static_cast<ptrdiff_t>(std::min(columns, row.size())));
    }
    // A missing heading, a heading without a table and a table without rows all come back empty
    // from table(), so they share this message.
    EXPECT_FALSE(out.empty()) << "no table under ### " << heading;
    return out;
  }
  std::string doc_ = read_doc();
};

// Numbers in the compared cells must stand in plain decimal, without separators or a hex prefix.
// The int64_t parameter also makes a byte constant print as a number and not as a character.
std::string n(int64_t v) { return std::to_string(v); }

TEST_F(FormatsDoc, BlockFraming) {
  EXPECT_EQ(leading("Block framing", 2), (Rows{{n(updfile::kStartMarkerOffset), "1"},
                                               {n(updfile::kTypeOffset), "1"},
                                               {n(updfile::kRecordNumberOffset), "2"}}));
  EXPECT_EQ(updfile::kRecordOffset, updfile::kRecordNumberOffset);
  EXPECT_EQ(leading("Framing numbers", 2),
            (Rows{{"block bytes", n(updfile::kBlockSize)},
                  {"start marker", n(updfile::kStartMarker)},
                  {"first record block", n(updfile::kFirstRecordBlock)},
                  {"first player block", n(updfile::kFirstPlayerBlock)},
                  {"player kind", n(updfile::kPlayerKind)},
                  {"last block a list or the type index can name", n(updfile::kMaxIndexedBlock)}}));
}

TEST_F(FormatsDoc, RecordTypesAndWhereTheyKeepNameAndNumber) {
  Rows kinds, places;
  // The player kind comes last and has its own position constant; position_of is asked only for
  // the kinds before it.
  for (int t = 1; t <= updfile::kPlayerKind; ++t) {
    kinds.push_back({n(t), std::string(fields::kind_word(t))});
    const std::optional<sorter::Position> p =
        t == updfile::kPlayerKind ? std::optional<sorter::Position>(sorter::kPlayerPosition) : sorter::position_of(t);
    ASSERT_TRUE(p) << t;
    // A kind that is not listed still needs its row in the document, with dashes in place of the
    // offsets.
    if (p->listed)
      places.push_back({n(t), n(static_cast<int64_t>(p->name_offset)), n(static_cast<int64_t>(p->number_offset))});
    else places.push_back({n(t), "-", "-"});
  }
  EXPECT_EQ(updfile::type::Races, 1);
  EXPECT_EQ(updfile::type::Actions, updfile::kTypeCount);
  EXPECT_EQ(leading("Record types", 2), kinds);
  EXPECT_EQ(leading("Names and numbers", 3), places);
}

TEST_F(FormatsDoc, NameListsAndTheirIndexes) {
  EXPECT_EQ(leading("List record", 2), (Rows{{"0", "1"},
                                             {"1", n(sorter::kListNameWidth)},
                                             {n(sorter::kListBlockField), "2"},
                                             {n(sorter::kListNumberField), "2"}}));
  // The two-byte number is the last thing in a list record, with no padding after it.
  EXPECT_EQ(sorter::kListNumberField + 2, sorter::kListRecordSize);
  // The record as the writer makes it: the length byte says 40.
  EXPECT_EQ(static_cast<uint8_t>(sorter::encode_entry("Axe", 7, 3)[0]), sorter::kListNameWidth);
  EXPECT_EQ(leading("Letter index", 2), (Rows{{"0", n(sorter::kIndexSize)}}));
  EXPECT_EQ(sorter::kIndexSize, 2u * sorter::kLetters);
}

TEST_F(FormatsDoc, TypeIndex) {
  EXPECT_EQ(leading("Type index numbers", 2), (Rows{{"file bytes", n(updfile::kTypeIndexFileSize)},
                                                    {"first block scanned", n(updfile::kFirstTypeIndexBlock)}}));
  EXPECT_EQ(updfile::kTypeIndexFileSize, 2u * updfile::kTypeCount);
  // The table in memory has one entry more than there are types, while the file holds two bytes
  // for each type and nothing else.
  EXPECT_EQ(updfile::TypeIndexEntries{}.size(), static_cast<size_t>(updfile::kTypeCount + 1));
}

// The converter's kinds and the sample world's game files are both this table.
TEST_F(FormatsDoc, GameDataFiles) {
  EXPECT_EQ(
      leading("Page", 2),
      (Rows{{"0", n(converter::kPageHeader)}, {n(converter::kPageHeader), ""}, {n(converter::kGateOffset), "1"}}));
  EXPECT_EQ(world::kPageHeader, converter::kPageHeader);
  EXPECT_EQ(world::kGateOffset, converter::kGateOffset);
  EXPECT_EQ(leading("Gate", 2),
            (Rows{{"lowest live gate", n(converter::kGateFirst)}, {"highest live gate", n(converter::kGateLast)}}));
  // Tries each value a byte can hold, so both ends of the live range are checked as inclusive and
  // nothing outside it may pass.
  for (int g = 0; g <= 255; ++g)
    EXPECT_EQ(world::is_live_gate(static_cast<uint8_t>(g)), g >= converter::kGateFirst && g <= converter::kGateLast)
        << g;

  // The rows are built in the order of kKinds, and the document must list the six files in that
  // same order, because whole tables are compared.
  Rows passes;
  for (const converter::Kind& k : converter::kKinds) {
    passes.push_back(
        {n(k.pass), k.file, n(k.record_type), n(k.page_bytes), n(k.slots), n(k.record_bytes), n(k.bytes_copied)});
    const world::GameKind* w = world::game_kind_for_type(k.record_type);
    // This has to be an ASSERT: the lines after it read through w.
    ASSERT_NE(w, nullptr) << k.file;
    EXPECT_EQ(std::string(w->file), k.file);
    EXPECT_EQ(w->page_size, k.page_bytes) << k.file;
    EXPECT_EQ(w->slots, k.slots) << k.file;
    EXPECT_EQ(static_cast<uint32_t>(w->record_size), k.record_bytes) << k.file;
  }
  EXPECT_EQ(leading("The six files", 7), passes);
}

TEST_F(FormatsDoc, LayoutFiles) {
  EXPECT_EQ(leading("ZKT07-1.INF", 2), (Rows{{"file bytes", n(fields::kLayoutFileSize)},
                                             {"tables", n(fields::kTables)},
                                             {"first table at", n(fields::kTableOffset)},
                                             {"table bytes", n(fields::kTableSize)},
                                             {"descriptors in a table", n(fields::kMaxFields)},
                                             {"field count of table t at, minus t", n(fields::kCountOffset)}}));
  EXPECT_EQ(fields::kTableSize, fields::kDescriptorSize * fields::kMaxFields);
  // Table numbers start at 1, so the count of the last table lies at kCountOffset + kTables, and
  // that must be the last byte of the file.
  EXPECT_EQ(fields::kCountOffset + fields::kTables + 1, fields::kLayoutFileSize);
  EXPECT_EQ(leading("ZKT07-1A.INF", 2), (Rows{{"file bytes", n(fields::kPlayerLayoutFileSize)},
                                              {"descriptors", n(fields::kMaxPlayerFields)},
                                              {"field count at", n(fields::kPlayerCountOffset)}}));
  EXPECT_EQ(fields::kPlayerCountOffset, fields::kDescriptorSize * fields::kMaxPlayerFields);
  EXPECT_EQ(leading("Descriptor", 2), (Rows{{"0", "1"},
                                            {"1", n(fields::kFieldNameSize)},
                                            {n(fields::kDescriptorPositionOffset), "2"},
                                            {n(fields::kDescriptorWidthOffset), "1"}}));
  EXPECT_EQ(fields::kDescriptorWidthOffset + 1, fields::kDescriptorSize);
  // And a descriptor as the writer puts it, read back by those offsets.
  std::vector<uint8_t> file = fields::empty_layout_file();
  // Table and descriptor both count from 1: table 2, descriptor 3 lies one whole table and two
  // descriptors past kTableOffset.
  fields::put_descriptor(file, 2, 3, {"LEVEL", 0x1234, 4});
  const size_t at = fields::kTableOffset + fields::kTableSize + 2 * fields::kDescriptorSize;
  EXPECT_EQ(file[at], 5);
  EXPECT_EQ(std::string(file.begin() + static_cast<ptrdiff_t>(at) + 1, file.begin() + static_cast<ptrdiff_t>(at) + 6),
            "LEVEL");
  // Positions are stored low byte first, so 0x1234 is 0x34 and then 0x12.
  EXPECT_EQ(file[at + fields::kDescriptorPositionOffset], 0x34);
  EXPECT_EQ(file[at + fields::kDescriptorPositionOffset + 1], 0x12);
  EXPECT_EQ(file[at + fields::kDescriptorWidthOffset], 4);
}

}  // namespace
