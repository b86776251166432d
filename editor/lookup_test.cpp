/*
 * Tests the look-up rules as a table, then the name picker against list files written for each
 * test. A picker test writes its list, queues the keys and calls the picker, which either returns
 * an answer or runs out of keys and leaves its screen to be read. Most lists come from the
 * sorter's own writer; damaged ones are put together byte by byte. Screen positions count from 1,
 * with the names in columns 16-55 of rows 11-19.
 */
#include "editor/lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/program.h"
#include "sorter/name_list.h"
#include "testing/harness.h"
#include "testing/term_model.h"

namespace {

using fields::lookup_kinds;
using editor::name_picker;
using editor::PickResult;
namespace scan = platform::scan;

// ---- look-up kinds ----

struct KindCase {
  const char* name;
  uint8_t block_type;
  int record_type;
  // The expected lists in rule order. A list appears twice when two rules lead to it, because each
  // match opens a picker of its own.
  std::vector<int> lists;
};

class LookupKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(LookupKinds, MatchTheRulesInOrder) {
  const KindCase& k = GetParam();
  EXPECT_EQ(lookup_kinds(k.name, k.block_type, k.record_type), k.lists) << k.name;
}

// The pairs of types tell two conditions apart. WEAPON in block type 2 fails even with record type
// 11, so that exception looks at the block, while TYPE in block type 5 fails with record type 11,
// so that rule looks at the editor as well.
INSTANTIATE_TEST_SUITE_P(
    Rules, LookupKinds,
    ::testing::Values(
        // 1: begins with FLAG, unless the name holds EFFECT
        KindCase{"FLAG 1", 5, 5, {12}}, KindCase{"flag 2", 5, 5, {12}}, KindCase{"FLAG EFFECT", 5, 5, {}},
        KindCase{"FLAGS (EFFECT)", 5, 5, {}}, KindCase{"THE FLAG", 5, 5, {}},
        // 2: contains SPELL #
        KindCase{"SPELL #", 5, 5, {6}}, KindCase{"Casts spell # 2", 7, 7, {6}}, KindCase{"SPELL#", 5, 5, {}},
        // 3: begins with WEAPON, except in a classes block
        KindCase{"WEAPON", 5, 5, {5}}, KindCase{"Weapon used", 7, 7, {5}}, KindCase{"WEAPON", 2, 2, {}},
        KindCase{"WEAPON", 2, 11, {}}, KindCase{"BEST WEAPON", 5, 5, {}},
        // 4: begins with DROPS
        KindCase{"DROPS", 7, 7, {5}}, KindCase{"ALSO DROPS", 7, 7, {}},
        // 5, 6: MSG #, MESSAGE #
        KindCase{"DEATH MSG #", 7, 7, {8}}, KindCase{"MESSAGE # 2", 10, 10, {8}},
        // 7, 8
        KindCase{"LAIR MOB 3", 3, 3, {7}}, KindCase{"IN SHOP #", 3, 3, {4}},
        // 9, 10: both match "PERMANENT ITEM #": list 5 twice
        KindCase{"PERMANENT ITEM", 3, 3, {5}}, KindCase{"PERMANENT ITEM #", 3, 3, {5, 5}},
        KindCase{"KEY ITEM #", 3, 3, {5}}, KindCase{"DROPS ITEM #", 7, 7, {5, 5}},
        // 11, 12, 13
        KindCase{"CLASS", 11, 11, {2}}, KindCase{"RACE", 11, 11, {1}}, KindCase{"WORN ON", 5, 5, {16}},
        // 14: TYPE only in the items editor
        KindCase{"TYPE", 5, 5, {14}}, KindCase{"TYPE", 5, 11, {}}, KindCase{"TYPE", 7, 7, {}},
        // several rules: table order, not name order
        KindCase{"RACE SPELL #", 1, 1, {6, 1}}, KindCase{"FLAG SPELL #", 5, 5, {12, 6}}, KindCase{"NAME", 5, 5, {}},
        KindCase{"", 5, 5, {}}),
    [](const auto& param_info) {
      // The field name alone would not do as a test name: WEAPON and TYPE occur several times, and
      // the names within a suite must differ.
      return gvtest::case_name(param_info.param.name) + "_in_block_" + std::to_string(param_info.param.block_type) +
             "_editor_" + std::to_string(param_info.param.record_type);
    });

// ---- the name picker ----

struct Entry {
  std::string name;
  uint16_t block;
  int16_t number;
};

// One list record takes 45 bytes: a length byte of 40, the name in 40 characters, then the block
// and the record number in two bytes each, low byte first. A block of 104 is stored as 0x68 0x00.
std::string record_bytes(const Entry& e) {
  std::string rec(45, '\0');
  rec[0] = 40;
  std::string name = e.name;
  // Fills a short name with spaces and would also cut a longer one, so the numbers behind it keep
  // their place.
  name.resize(40, ' ');
  rec.replace(1, 40, name);
  rec[41] = static_cast<char>(e.block & 0xFF);
  rec[42] = static_cast<char>(e.block >> 8);
  // Made unsigned before it is split, so that -1 gives the bytes 0xFF 0xFF.
  rec[43] = static_cast<char>(static_cast<uint16_t>(e.number) & 0xFF);
  rec[44] = static_cast<char>(static_cast<uint16_t>(e.number) >> 8);
  return rec;
}

// Two bytes for each slot, low byte first, in the order of the letters.
std::string index_bytes(const sorter::LetterSlots& slots) {
  std::string idx;
  for (uint16_t s : slots) {
    idx += static_cast<char>(s & 0xFF);
    idx += static_cast<char>(s >> 8);
  }
  return idx;
}

// A list as the sort utility writes it.
void write_list(int n, const std::vector<Entry>& entries) {
  sorter::ListWriter w = sorter::begin_list(n);
  for (const Entry& e : entries) sorter::write_entry(w, e.name, e.block, e.number);
  sorter::finish_list(w);
}

// Entries "E00 <letter>" ... with blocks 100 + i and record numbers i.
std::vector<Entry> numbered(int count) {
  // Four names share a letter, so entry 8 is C08 and entry 29 is H29. Block and record number
  // differ by 100, which lets a test see which of the two the picker answered.
  std::vector<Entry> out;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%02d", 'A' + (i / 4) % 26, i);  // A00 A01 A02 A03 B04 ...
    out.push_back({name, static_cast<uint16_t>(100 + i), static_cast<int16_t>(i)});
  }
  return out;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class Picker : public gvtest::FileTest {
 protected:
  // Runs the picker until it wants a key that is not there; the screen then
  // shows what the user sees.
  void open_and_wait(int n, int selector, uint16_t start) {
    // When the queue is empty, the next read of a key throws ProgramEnd, and the screen is left as
    // drawn for that read. The test fails if the picker returns before that.
    try {
      name_picker(n, selector, start);
      FAIL() << "the picker ended";
    } catch (const platform::ProgramEnd& e) {
      EXPECT_EQ(e.code, platform::kExitInputEnded);
    }
  }
  // The nine rows: the names shown, trimmed.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (int r = 11; r <= 19; ++r) {
      std::string s = gvtest::screen_text_at(16, r, 40);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      out.push_back(s);
    }
    return out;
  }
  // The row of the highlighted entry (1-9), 0 when none.
  int highlighted() {
    // Finds the cursor row by its colour, 12, against 11 for the other names. A blank first cell
    // does not count, so an empty row is not taken for the cursor.
    int found = 0;
    for (int r = 11; r <= 19; ++r)
      if (gvtest::cell_fg(16, r) == 12 && gvtest::cell_char(16, r) != ' ') found = r - 10;
    return found;
  }
  std::string first_row() { return rows()[0]; }
};

// The start value 999 is carried by none of the 20 entries, so this also covers a present value
// that the list does not hold.
TEST_F(Picker, DrawsTheBoxAndNineEntries) {
  write_list(6, numbered(20));
  open_and_wait(6, editor::kPickNumber, 999);
  EXPECT_EQ(gvtest::screen_text_at(15, 10, 42), "╒" + repeat("═", 40) + "╕");
  EXPECT_EQ(gvtest::screen_text_at(15, 20, 42), "└" + repeat("─", 40) + "┘");
  EXPECT_EQ(gvtest::screen_text_at(15, 11, 1), "│");
  EXPECT_EQ(gvtest::screen_text_at(56, 19, 1), "│");
  EXPECT_EQ(gvtest::screen_text_at(15, 20, 1), "└");
  EXPECT_EQ(gvtest::screen_text_at(56, 20, 1), "┘");
  EXPECT_EQ(gvtest::cell_fg(15, 10), 9);
  // No entry carries 999: the top of the list, cursor on the first.
  EXPECT_EQ(first_row(), "A00");
  EXPECT_EQ(rows()[8], "C08");
  EXPECT_EQ(highlighted(), 1);
  EXPECT_EQ(gvtest::cell_fg(16, 12), 11);
}

// Without colour (NO_COLOR) the cursor row is in reverse video, and no other
// row is.
TEST_F(Picker, WithoutColourTheCursorRowIsReverseVideo) {
  write_list(6, numbered(20));
  open_and_wait(6, editor::kPickNumber, 3);
  const int cursor_row = 10 + highlighted();  // 1-based screen row
  ASSERT_GT(cursor_row, 10);
  // The model counts rows and columns from 0, hence r - 1, and 15 for screen column 16. Column 40
  // lies well beyond the three-letter name, so the check there shows that the reverse video covers
  // the padding too.
  const gvtest::TermModel term = gvtest::render_video({platform::ColourMode::None});
  for (int r = 11; r <= 19; ++r) {
    SCOPED_TRACE(r);
    const bool reverse = term.at(r - 1, 15).reverse && term.at(r - 1, 40).reverse;
    EXPECT_EQ(reverse, r == cursor_row);
  }
  // Compares the cursor row with the one below it. Starting on entry 3 puts the cursor in the top
  // row, so the row below is still inside the box.
  EXPECT_NE(gvtest::mono_look_of(term.at(cursor_row - 1, 15)), gvtest::mono_look_of(term.at(cursor_row, 15)));
}

TEST_F(Picker, StartsOnThePresentValue) {
  write_list(6, numbered(20));
  open_and_wait(6, editor::kPickNumber, 5);
  EXPECT_EQ(first_row(), "B05");
  EXPECT_EQ(highlighted(), 1);
}

// Entry 19 of 20 cannot stand at the top, because the window stops at 20 - 9 = 11. The cursor is
// therefore in the ninth row and not in the first.
TEST_F(Picker, StartOnTheLastEntryShowsTheLastNine) {
  write_list(6, numbered(20));
  open_and_wait(6, editor::kPickNumber, 19);
  EXPECT_EQ(first_row(), "C11");
  EXPECT_EQ(rows()[8], "E19");
  EXPECT_EQ(highlighted(), 9);
}

TEST_F(Picker, StartValueComparesAll16Bits) {
  // The number -1 is stored as 0xFFFF. A comparison that widened the signed number would miss it,
  // and the cursor would be on the first entry just by default.
  write_list(6, {{"Minus one", 3, -1}, {"Other", 4, 7}});
  open_and_wait(6, editor::kPickNumber, 0xFFFF);
  EXPECT_EQ(highlighted(), 1);
  EXPECT_EQ(first_row(), "Minus one");
}

struct KeyCase {
  const char* what;
  int start;                       // starting value (entry position in numbered lists)
  // The same coding as the queue helpers need: the test subtracts 0x100 and types the rest as an
  // extended key.
  std::vector<int> keys;           // >= 0x100: extended scan code + 0x100
  std::string first;               // first row shown afterwards
  int row;                         // highlighted row 1-9
};

class PickerKeys : public Picker, public ::testing::WithParamInterface<KeyCase> {};

// No key in these lists closes the picker, so each case ends when the queue is empty and the
// screen shows the effect of the last key.
TEST_P(PickerKeys, MoveCursorAndWindow) {
  const KeyCase& k = GetParam();
  write_list(6, numbered(30));
  for (int key : k.keys) {
    if (key >= 0x100) gvtest::type_extended(static_cast<uint8_t>(key - 0x100));
    else gvtest::type_key(static_cast<uint8_t>(key));
  }
  open_and_wait(6, editor::kPickNumber, static_cast<uint16_t>(k.start));
  EXPECT_EQ(first_row(), k.first) << k.what;
  EXPECT_EQ(highlighted(), k.row) << k.what;
}

constexpr int X = 0x100;
// With 30 entries the window goes no further than 21, so F21 is the top row near the end. H leads
// to entry 28, which is row 28 - 21 + 1 = 8. The long PgUp case goes up seven from 12 to 5, taking
// the window along, and down again to 12 while the window stays on 5. PgUp then gives cursor 4 and
// window -3, which becomes 0, so the cursor shows in row 5.
INSTANTIATE_TEST_SUITE_P(
    Keys, PickerKeys,
    ::testing::Values(KeyCase{"down within the window", 0, {X + scan::Down, X + scan::Down}, "A00", 3},
                      KeyCase{"down past the window scrolls by one", 0, std::vector<int>(9, X + scan::Down), "A01", 9},
                      KeyCase{"down at the last entry stays", 29, {X + scan::Down}, "F21", 9},
                      KeyCase{"up at the window top scrolls", 10, {X + scan::Up}, "C09", 1},
                      KeyCase{"up at the first entry stays", 0, {X + scan::Up}, "A00", 1},
                      KeyCase{"pgdn moves eight", 0, {X + scan::PgDn}, "A00", 9},
                      KeyCase{"pgdn past the window moves it eight", 0, {X + scan::PgDn, X + scan::PgDn}, "C08", 9},
                      KeyCase{"pgdn near the end goes to the last", 25, {X + scan::PgDn}, "F21", 9},
                      KeyCase{"pgup moves eight", 12, {X + scan::PgUp}, "B04", 1},
                      KeyCase{"pgup from 8 never shows before 0",
                              12,
                              {X + scan::Up, X + scan::Up, X + scan::Up, X + scan::Up, X + scan::Up, X + scan::Up,
                               X + scan::Up, X + scan::Down, X + scan::Down, X + scan::Down, X + scan::Down,
                               X + scan::Down, X + scan::Down, X + scan::Down, X + scan::PgUp},
                              "A00",
                              5},
                      KeyCase{"pgup below 8 goes home", 5, {X + scan::PgUp}, "A00", 1},
                      KeyCase{"home", 20, {X + scan::Home}, "A00", 1}, KeyCase{"end", 0, {X + scan::End}, "F21", 9},
                      KeyCase{"a letter jumps to its slot", 0, {'c'}, "C08", 1},
                      KeyCase{"a letter near the end keeps the window full", 0, {'H'}, "F21", 8},
                      KeyCase{"a letter with no names points at the one before", 0, {'Z'}, "F21", 8},
                      KeyCase{"enter does nothing", 3, {13}, "A03", 1},
                      KeyCase{"other keys do nothing", 3, {'1', X + scan::F1, X + scan::Ins}, "A03", 1}),
    [](const auto& param_info) { return gvtest::case_name(param_info.param.what); });

// Start 3 and one Down select entry 4. The same entry answers 104 or 4, depending on the selector.
TEST_F(Picker, RightChoosesBlockOrRecordNumber) {
  write_list(6, numbered(12));
  gvtest::type_extended(scan::Down);
  gvtest::type_extended(scan::Right);
  PickResult r = name_picker(6, editor::kPickBlock, 3);
  EXPECT_TRUE(r.chosen);
  EXPECT_EQ(r.answer, 104);

  gvtest::type_extended(scan::Down);
  gvtest::type_extended(scan::Right);
  r = name_picker(6, editor::kPickNumber, 3);
  EXPECT_TRUE(r.chosen);
  EXPECT_EQ(r.answer, 4);
}

TEST_F(Picker, RecordNumberMinusOneAnswersAll16Bits) {
  write_list(6, {{"Nobody", 9, -1}});
  // The start value 0 matches nothing here, so the cursor rests on the single entry and Right
  // takes it.
  gvtest::type_extended(scan::Right);
  EXPECT_EQ(name_picker(6, editor::kPickNumber, 0).answer, 0xFFFF);
}

TEST_F(Picker, LeftAndEscCancelWithTheStartingValue) {
  write_list(6, numbered(12));
  for (bool esc : {false, true}) {
    // Moves the cursor off the starting entry first. Otherwise an answer of 7 could just as well
    // come from the entry under the cursor.
    gvtest::type_extended(scan::Down);
    if (esc) gvtest::type_key(27);
    else gvtest::type_extended(scan::Left);
    const PickResult r = name_picker(6, editor::kPickNumber, 7);
    EXPECT_FALSE(r.chosen);
    EXPECT_EQ(r.answer, 7);
  }
}

// End sets the window to 3 - 9 = -6, which is brought back to 0, so the three names stay at the
// top with blank rows below.
TEST_F(Picker, ShortListShowsWhatThereIs) {
  write_list(6, numbered(3));
  gvtest::type_extended(scan::End);
  open_and_wait(6, editor::kPickNumber, 0);
  const std::vector<std::string> r = rows();
  EXPECT_EQ(r[0], "A00");
  EXPECT_EQ(r[2], "A02");
  for (size_t i = 3; i < 9; ++i) EXPECT_EQ(r[i], "") << i;
  EXPECT_EQ(highlighted(), 3);

  // A letter, PgDn and Down stay inside the three entries; Right chooses.
  gvtest::type_extended(scan::Home);
  // Q begins none of the three names, so its slot is just a position that must stay within them.
  // PgDn then goes to the last entry, Down stays there, and Right answers its block, 100 + 2.
  gvtest::type_key('Q');
  gvtest::type_extended(scan::PgDn);
  gvtest::type_extended(scan::Down);
  gvtest::type_extended(scan::Right);
  EXPECT_EQ(name_picker(6, editor::kPickBlock, 0).answer, 102);
}

TEST_F(Picker, EmptyListChoosesNothing) {
  write_list(3, {});
  // Right is among the keys because it must not choose anything here. The picker has to go on
  // reading until Esc, which ends it with the start value.
  for (uint8_t key : {scan::End, scan::PgDn, scan::Down, scan::Up, scan::PgUp, scan::Right}) gvtest::type_extended(key);
  gvtest::type_key('M');
  gvtest::type_key(27);
  const PickResult r = name_picker(3, editor::kPickBlock, 42);
  EXPECT_FALSE(r.chosen);
  EXPECT_EQ(r.answer, 42);
  for (const std::string& row : rows()) EXPECT_EQ(row, "");
}

// Five whole records and 20 stray bytes must count as five entries. The slot value 4000 is cut to
// the last position, 4, and the window to 0, so K puts the cursor in row 5 on B04, whose block is
// 104.
TEST_F(Picker, DamagedListsStayInsideTheList) {
  // Slots past the end, and a list file that ends in part of a record.
  std::string list;
  for (const Entry& e : numbered(5)) list += record_bytes(e);
  list += std::string(20, 'x');
  gvtest::write_file(sorter::list_file_name(6), list);
  sorter::LetterSlots slots{};
  // Fills all the slots alike, so the result does not depend on which letter is typed.
  slots.fill(4000);
  gvtest::write_file(sorter::index_file_name(6), index_bytes(slots));

  gvtest::type_key('K');
  open_and_wait(6, editor::kPickNumber, 0);
  EXPECT_EQ(highlighted(), 5);
  EXPECT_EQ(rows()[4], "B04");
  EXPECT_EQ(rows()[5], "");

  gvtest::type_key('K');
  gvtest::type_extended(scan::Right);
  EXPECT_EQ(name_picker(6, editor::kPickBlock, 0).answer, 104);
}

struct MissingCase {
  const char* what;
  bool list;
  bool index;
  // The size of the index file in bytes; it has a meaning just when index is true. A full index
  // takes 52, two bytes for each of 26 letters, and 10 breaks off after the fifth slot.
  size_t index_size;
};

class PickerMissing : public Picker, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(PickerMissing, SaysSoAndAnswersAsCancelled) {
  const MissingCase& m = GetParam();
  if (m.list) gvtest::write_file(sorter::list_file_name(11), record_bytes({"Somebody", 5, 1}));
  if (m.index) gvtest::write_file(sorter::index_file_name(11), std::string(m.index_size, '\0'));
  // The error box waits for one key. It is queued beforehand, and the empty queue afterwards shows
  // that it was read there and nowhere else.
  gvtest::type_key('x');  // any key
  const PickResult r = name_picker(11, editor::kPickBlock, 33);
  EXPECT_FALSE(r.chosen) << m.what;
  EXPECT_EQ(r.answer, 33);
  EXPECT_EQ(platform::keys_waiting(), 0u);
  EXPECT_NE(gvtest::screen_dump().find("Name list 11 cannot be read"), std::string::npos) << gvtest::screen_dump();
}

INSTANTIATE_TEST_SUITE_P(Lists, PickerMissing,
                         ::testing::Values(MissingCase{"neither file", false, false, 0},
                                           MissingCase{"no index", true, false, 0},
                                           MissingCase{"no list", false, true, 52},
                                           MissingCase{"short index", true, true, 10}),
                         [](const auto& param_info) { return gvtest::case_name(param_info.param.what); });

// An extended key must be taken as one key. If just its first part were read, the rest would stay
// in the queue and reach the editor as a key of its own.
TEST_F(Picker, MissingListTakesAnExtendedKeyWhole) {
  gvtest::type_extended(scan::PgDn);
  name_picker(11, editor::kPickBlock, 0);
  EXPECT_EQ(platform::keys_waiting(), 0u);
}

}  // namespace
