/*
 * Checks the finished label tables by value, through label_table alone. The expected sizes, codes
 * and texts are written out here instead of being taken from the arrays under test, so a shifted
 * row or a changed capacity shows up as a difference. Rows without a label are checked as well as
 * labelled ones.
 */
#include "sorter/labels.h"

#include <set>

#include "testing/harness.h"

namespace {

using sorter::label_table;

TEST(LabelTables, SizesAndFirstRows) {
  struct Case {
    int list;
    size_t rows;
    int first;
    size_t capacity;
  } cases[] = {{12, 155, 0, 35}, {13, 51, 1, 40}, {14, 11, 0, 40}, {15, 5, 1, 40}, {16, 26, 0, 40}};
  // The capacity is an upper bound only; the check for empty texts catches a row that was sized
  // but never filled.
  for (const Case& c : cases) {
    const sorter::LabelTable t = label_table(c.list);
    EXPECT_EQ(t.list, c.list);
    EXPECT_EQ(t.texts.size(), c.rows) << c.list;
    EXPECT_EQ(t.first_written, c.first) << c.list;
    for (const std::string& s : t.texts) {
      EXPECT_FALSE(s.empty()) << c.list;
      EXPECT_LE(s.size(), c.capacity) << c.list << ": " << s;
    }
  }
}

TEST(LabelTables, AreaLabels) {
  const auto t = label_table(13).texts;
  const int labelled[] = {0,  2,  5,  6,  7,  8,  9,  10, 11, 12, 14, 16, 17,
                          18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 37};
  std::vector<bool> has_name(51, false);
  // Marks the codes that must have a real name; each of the other rows must hold exactly the
  // fallback with its own number.
  for (int r : labelled) has_name[static_cast<size_t>(r)] = true;
  for (size_t r = 0; r < t.size(); ++r) {
    if (has_name[r]) EXPECT_EQ(t[r].find("Unknown Area-"), std::string::npos) << r;
    else EXPECT_EQ(t[r], "Unknown Area-" + std::to_string(r));
  }
  EXPECT_EQ(t[13], "Unknown Area-13");
  EXPECT_EQ(t[19], t[2]);
  EXPECT_EQ(t[22], t[21]);
  EXPECT_EQ(t[14], t[12]);
  std::set<std::string> distinct;
  for (int r : labelled) distinct.insert(t[static_cast<size_t>(r)]);
  EXPECT_EQ(distinct.size(), 23u);  // 26 rows, three of them shared
}

TEST(LabelTables, FixedWidthLabels) {
  const auto items = label_table(14).texts;
  EXPECT_EQ(items[0], "     Armour      ");
  EXPECT_EQ(items[5], "    Beverage     ");
  EXPECT_EQ(items[2], "  Unknown Type   ");
  EXPECT_EQ(items[8], items[2]);
  // The padding is part of the text, so a lost space would change both the width and the sort
  // order.
  for (const std::string& s : items) EXPECT_EQ(s.size(), 17u) << s;
  const auto coins = label_table(15).texts;
  EXPECT_EQ(coins, (std::vector<std::string>{" Copper  ", " Silver  ", " Gold    ", " Platinum", " Runic   "}));
}

TEST(LabelTables, AbilityAndWornSlotNames) {
  const auto abilities = label_table(12).texts;
  EXPECT_EQ(abilities[0], "No ability");
  EXPECT_EQ(abilities[3], "Alter Cold Attack Damage (Defense)");
  EXPECT_EQ(abilities[105], "2nd Alter Attack Value");
  EXPECT_EQ(abilities[149], "Delete from inventory at cleanup");
  EXPECT_EQ(abilities[154], "Remain Visible at cleanup");
  // All 155 abilities have a name, so no fallback text may survive.
  for (const std::string& s : abilities) EXPECT_EQ(s.find("Unknown-"), std::string::npos) << s;
  const auto worn = label_table(16).texts;
  EXPECT_EQ(worn[0], "Unknown-0");
  EXPECT_EQ(worn[1], "Main Hand");
  EXPECT_EQ(worn[4], "Finger");
  EXPECT_EQ(worn[13], "Finger");
  EXPECT_EQ(worn[15], "Ears");
  // The first code after the last worn slot, and below it the last row of the table.
  EXPECT_EQ(worn[16], "Unknown-16");
  EXPECT_EQ(worn[25], "Unknown-25");
}

}  // namespace
