// The sort's result: the order and the pass count of the exchange sort in
// passes, which the run computes without running it.
#include <random>

#include "sorter/sort_run.h"
#include "testing/harness.h"

namespace {

using sorter::SortEntry;
using sorter::WorkTable;

class SortOrderTest : public gvtest::PlatformTest {};

// The exchange sort in passes, done the plain way: positions 1 to the end,
// a pass exchanges neighbours whose keys stand the wrong way round, and the
// sort stops after a pass without an exchange.
int32_t plain_exchange_sort(WorkTable& t) {
  int32_t passes = 0;
  bool exchanged;
  do {
    exchanged = false;
    ++passes;
    for (size_t i = 2; i < t.size(); ++i) {
      if (t[i].key < t[i - 1].key) {
        std::swap(t[i], t[i - 1]);
        exchanged = true;
      }
    }
  } while (exchanged);
  return passes;
}

// A table of records named by the caller; block numbers count the records from 1.
WorkTable table_of(const std::vector<std::string>& names) {
  WorkTable t(1);
  uint16_t block = 1;
  for (const std::string& n : names) t.push_back(sorter::make_entry(n, block, static_cast<int16_t>(block))), ++block;
  return t;
}

std::vector<uint16_t> blocks_of(const WorkTable& t) {
  std::vector<uint16_t> out;
  for (size_t i = 1; i < t.size(); ++i) out.push_back(t[i].block);
  return out;
}

TEST_F(SortOrderTest, PassCountAndOrderMatchThePlainSortOnRandomTables) {
  std::mt19937 rng(20240611);
  // Few letters and short names give many equal keys; long names give keys
  // that end in the truncation mark.
  const std::string alphabet = "aAbB c[~\x82";
  for (int round = 0; round < 3000; ++round) {
    const size_t count = round < 10 ? static_cast<size_t>(round % 3) : rng() % (round % 50 == 0 ? 400 : 40);
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
      std::string name(rng() % 13, ' ');
      for (char& c : name) c = alphabet[rng() % alphabet.size()];
      names.push_back(name);
    }
    if (round % 7 == 1) std::sort(names.begin(), names.end());
    if (round % 7 == 2) std::sort(names.rbegin(), names.rend());
    WorkTable fast = table_of(names);
    WorkTable plain = fast;
    const int32_t expected = plain_exchange_sort(plain);
    EXPECT_EQ(sorter::sort_table(fast), expected) << "round " << round << ", " << count << " entries";
    ASSERT_EQ(blocks_of(fast), blocks_of(plain)) << "round " << round;
  }
}

TEST_F(SortOrderTest, SmallTablesShowOnePass) {
  for (size_t count : {0u, 1u}) {
    WorkTable t = table_of(std::vector<std::string>(count, "Solo"));
    EXPECT_EQ(sorter::sort_table(t, &sorter::sort_screen()), 1);
    EXPECT_EQ(gvtest::screen_row_trimmed(3), std::string(10, ' ') + "Pass 1");
  }
  WorkTable sorted = table_of({"a", "b", "c"});
  EXPECT_EQ(sorter::sort_table(sorted), 1);
  WorkTable one_swap = table_of({"b", "a", "c"});
  EXPECT_EQ(sorter::sort_table(one_swap), 2);
  WorkTable reversed = table_of({"e", "d", "c", "b", "a"});
  EXPECT_EQ(sorter::sort_table(reversed, &sorter::sort_screen()), 5);
  EXPECT_EQ(gvtest::screen_row_trimmed(3), std::string(10, ' ') + "Pass 5");
}

TEST_F(SortOrderTest, PositionZeroNeverMoves) {
  WorkTable t = table_of({"b", "a"});
  t[0] = sorter::make_entry("zzz", 0, 0);
  sorter::sort_table(t);
  EXPECT_EQ(t[0].block, 0);
  EXPECT_EQ(blocks_of(t), (std::vector<uint16_t>{2, 1}));
}

TEST_F(SortOrderTest, SortKeys) {
  struct Case {
    const char* what;
    std::vector<std::string> names;  // in block order
    std::vector<uint16_t> sorted;    // blocks in list order
  } cases[] = {
      {"a cut name sorts before the full 10 it agrees with", {"Shortsword", "Shortswords"}, {2, 1}},
      {"names differing in case keep block order", {"ORC", "orc", "Orc"}, {1, 2, 3}},
      {"long names agreeing in 9 keep block order", {"Longsword of Dusk", "LONGSWORD of Dawn"}, {1, 2}},
      {"digits, space, [ _ ^ before letters", {"axe", "2nd Axe", " Gold", "[Sealed]", "_x", "^up"}, {3, 2, 4, 6, 5, 1}},
      {"{ ~ and high bytes after letters", {"\x82lan", "~tilde", "{brace", "Zombie"}, {4, 3, 2, 1}},
      {"letters compare lowered, so Z comes after a", {"Zed", "apple", "Mace"}, {2, 3, 1}},
      {"only 10 characters count", {"Blackthorn Wood", "Blackthorn Road"}, {1, 2}},
  };
  for (const Case& c : cases) {
    WorkTable t = table_of(c.names);
    sorter::sort_table(t);
    EXPECT_EQ(blocks_of(t), c.sorted) << c.what;
  }
  EXPECT_EQ(sorter::sort_key("Shortswords")[9], 16);
  const sorter::SortKey k = sorter::sort_key("AbC");
  EXPECT_EQ(std::string(k.begin(), k.end()), "abc       ");
  const sorter::SortKey accented = sorter::sort_key("\x80\x8E");  // accented capitals stay
  EXPECT_EQ(accented[0], 0x80);
  EXPECT_EQ(accented[1], 0x8E);
}

TEST_F(SortOrderTest, TheSortingLineAndTheLastPassAreShown) {
  WorkTable t = table_of({"c", "b", "a"});
  sorter::sort_table(t, &sorter::sort_screen());
  EXPECT_EQ(gvtest::screen_row_trimmed(2), std::string(10, ' ') + "Sorting...");
  EXPECT_EQ(gvtest::screen_row_trimmed(3), std::string(10, ' ') + "Pass 3");
  EXPECT_EQ(gvtest::cell_fg(11, 2), 11);
}

}  // namespace
