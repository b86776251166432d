// The record editors: the screen, the moves from record to record, and a kind with no records.
#include <gtest/gtest.h>

#include "editor/record_editor_fixture.h"

namespace {

using namespace editor_test;

// ---- the screen ----

TEST_F(ItemWorld, FrameHeaderAndFieldList) {
  items();
  const std::string top = gvtest::screen_row(1);
  // The box characters take three bytes each in UTF-8, so a three-byte substr at either end of the
  // row compares exactly one of them.
  EXPECT_EQ(top.substr(0, 3), "╔");
  EXPECT_EQ(top.substr(top.size() - 3), "┐");
  EXPECT_NE(top.find("Grimvale"), std::string::npos);
  EXPECT_EQ(gvtest::cell_fg(1, 1), 9);
  for (int r = 2; r <= 23; ++r) {
    EXPECT_EQ(gvtest::screen_text_at(1, r, 1), "║") << r;
    EXPECT_EQ(gvtest::screen_text_at(80, r, 1), "│") << r;
  }
  EXPECT_EQ(gvtest::screen_text_at(1, 24, 2), "╙─");
  EXPECT_EQ(gvtest::screen_text_at(79, 24, 2), "─┘");

  // The number is padded to four columns and a space follows, which leaves four spaces between the
  // 1 and the name. The rooms test further down expects one space more.
  EXPECT_EQ(header(), "Block 1    Dagger");
  EXPECT_EQ(gvtest::cell_fg(20, 2), 3);
  EXPECT_EQ(gvtest::screen_text_at(2, 3, 1), " ");  // no up arrow
  // A list row has the frame in columns 1 and 80, the field name padded to 18 columns from column
  // 2, the colon in column 20 and the value from column 21. The colour checks that follow sample
  // those three places: on the selected row name and value are 11 and the colon 9, while on the
  // row below name and value are 3.
  EXPECT_EQ(row(4), "║ITEM NUMBER       :1                                                          │");
  EXPECT_EQ(gvtest::cell_fg(2, 4), 11);
  EXPECT_EQ(gvtest::cell_fg(20, 4), 9);
  EXPECT_EQ(gvtest::cell_fg(21, 4), 11);
  EXPECT_EQ(gvtest::cell_fg(2, 5), 3);
  EXPECT_EQ(gvtest::cell_fg(21, 5), 3);
  EXPECT_EQ(gvtest::screen_text_at(2, 5, 25), "NAME              :Dagger");
  EXPECT_EQ(gvtest::screen_text_at(2, 6, 20), "SPELL #           :0");
  // Fields that break the layout's rules are listed with an empty value.
  EXPECT_EQ(gvtest::screen_text_at(2, 9, 20), "BROKEN            : ");
  EXPECT_EQ(gvtest::screen_text_at(2, 11, 20), "ODD               : ");
  // Fewer than 19 fields: blank rows below, no down arrow.
  EXPECT_EQ(row(12), "║                                                                              │");
  EXPECT_EQ(gvtest::screen_text_at(2, 23, 1), " ");
}

// The list has 19 rows, 4 to 22, so 30 fields scroll by at most 11 and the last possible top row
// is FIELD 12 (12 to 30 is 19 fields). The up arrow is expected once the top is past FIELD 1, the
// down arrow while fields remain below row 22.
TEST_F(Records, LongListScrollsWithArrows) {
  std::vector<Descriptor> many;
  // One-byte fields at positions 101 to 130, so no two of them overlap.
  for (int i = 1; i <= 30; ++i) many.push_back({"FIELD " + std::to_string(i), static_cast<uint16_t>(100 + i), 1});
  set_layout(type::Monsters, many);
  // The two blanks put the record into block 3, the number the type index entry is given.
  u.add_blanks(2);
  u.add_record(type::Monsters, 1);
  updfile::type_index().entry[type::Monsters] = 3;
  write();

  struct Case {
    std::vector<int> keys;
    std::string first_row;  // row 4
    int selected_row;
    bool up, down;
  };
  // Eighteen Downs take the selection from row 4 to row 22, and the nineteenth scrolls the list by
  // one to FIELD 2. The first PgDn only moves the selection to the bottom row; the second moves
  // the page, stopped at FIELD 12. PgUp after End likewise goes to the top row of the page shown
  // without scrolling.
  const std::vector<Case> cases = {
      {{}, "FIELD 1", 4, false, true},
      {{X + scan::Down, X + scan::Down}, "FIELD 1", 6, false, true},
      {std::vector<int>(19, X + scan::Down), "FIELD 2", 22, true, true},
      {{X + scan::PgDn}, "FIELD 1", 22, false, true},
      {{X + scan::PgDn, X + scan::PgDn}, "FIELD 12", 22, true, false},
      {{X + scan::End}, "FIELD 12", 22, true, false},
      {{X + scan::End, X + scan::PgUp}, "FIELD 12", 4, true, false},
      {{X + scan::End, X + scan::Up}, "FIELD 12", 21, true, false},
      {{X + scan::End, X + scan::Home}, "FIELD 1", 4, false, true},
      {{X + scan::Up, X + scan::PgUp}, "FIELD 1", 4, false, true},
  };
  for (const Case& c : cases) {
    gvtest::reset_platform();
    keys(c.keys);
    run_steps([] { editor::edit_records(type::Monsters); });
    // Eighteen columns are the whole name column, so the padding is cut off before the name is
    // compared.
    std::string first = gvtest::screen_text_at(2, 4, 18);
    while (!first.empty() && first.back() == ' ') first.pop_back();
    EXPECT_EQ(first, c.first_row) << c.keys.size();
    // The whole column is checked, so a highlight left behind on a row the selection has moved
    // away from fails the case too.
    for (int r = 4; r <= 22; ++r) EXPECT_EQ(gvtest::cell_fg(2, r), r == c.selected_row ? 11 : 3) << r;
    EXPECT_EQ(gvtest::screen_text_at(2, 3, 1), c.up ? "↑" : " ");
    EXPECT_EQ(gvtest::screen_text_at(2, 23, 1), c.down ? "↓" : " ");
  }
}

// The list is drawn row by row as it changes (a row as it was is left, a
// changed value written over the old one): after every key the screen is
// the one a whole redraw (F1) shows, cell for cell.
TEST_F(Records, EveryKeyLeavesTheScreenAWholeRedrawShows) {
  std::vector<Descriptor> many;
  many.push_back({"NAME", 13, 20});
  for (int i = 1; i <= 30; ++i) many.push_back({"FIELD " + std::to_string(i), static_cast<uint16_t>(100 + i), 1});
  set_layout(type::Monsters, many);
  u.add_blanks(2);
  const std::vector<std::string> names = {"Wolf", "Grave|3 hound", "Bat", "Ghoul of the fen", "Rat"};
  for (size_t r = 0; r < names.size(); ++r) {
    const int32_t b = u.add_record(type::Monsters, static_cast<int16_t>(r + 1));
    u.set_name(b, 13, names[r]);
    // Position 101 is index 100, hence 99 + i. The formula gives a field values of different
    // lengths from record to record: FIELD 1 is 225 in the third record and 66 in the fourth, so a
    // digit not wiped by the shorter value would show as 665.
    for (int i = 1; i <= 30; ++i)
      u.block(b)[static_cast<size_t>(99 + i)] = static_cast<uint8_t>((r * 97 + static_cast<size_t>(i) * 31) % 256);
    // The gap after the third record makes a Right from there skip a blank block before it reaches
    // the fourth.
    if (r == 2) u.add_blank();
  }
  updfile::type_index().entry[type::Monsters] = 3;
  write();

  using Cells = std::vector<platform::Cell>;
  // What a cell shows: a blank shows its background alone (a clear takes
  // the colours in force, which differ between the first draw and F1's).
  const auto same_look = [](const platform::Cell& a, const platform::Cell& b) {
    const auto blank = [](const platform::Cell& c) { return c.ch == ' ' || c.ch == 0; };
    if (blank(a) != blank(b) || a.highlight != b.highlight) return false;
    if (blank(a)) return platform::attr_background(a.attr) == platform::attr_background(b.attr);
    return a.ch == b.ch && a.attr == b.attr;
  };
  // Returns a copy of the cells, not a view, because the next draw changes them in place.
  auto cells = [] {
    const platform::Video& v = platform::video();
    return Cells(&v.cells[0][0], &v.cells[0][0] + platform::kScreenRows * platform::kScreenCols);
  };
  // The moves mix changes of record, of selection, of scroll position and of F6's names, since
  // each of these redraws a different part of the list.
  const std::vector<int> moves = {X + scan::Right, X + scan::Right, X + scan::Down, X + scan::Down,  X + scan::Right,
                                  X + scan::F6,    X + scan::Right, X + scan::PgDn, X + scan::Right, X + scan::Left,
                                  X + scan::End,   X + scan::Right, X + scan::Home, X + scan::Up,    X + scan::Left,
                                  X + scan::F6,    X + scan::Left,  X + scan::Left};
  std::vector<std::function<void()>> steps;
  Cells drawn;
  // Steps are added in pairs. The first keeps the screen as the editor drew it and sends F1; the
  // second compares the redrawn screen with the kept one and sends the next move. The steps run
  // after this loop has ended, so k is captured by value, while drawn is shared by reference
  // between the two steps of a pair.
  for (size_t k = 0; k < moves.size(); ++k) {
    steps.push_back([&, k] {
      drawn = cells();
      keys({X + scan::F1});
    });
    steps.push_back([&, k] {
      const Cells now = cells();
      EXPECT_TRUE(std::equal(now.begin(), now.end(), drawn.begin(), drawn.end(), same_look)) << "after key " << k;
      keys({moves[k]});
    });
  }
  run_steps([] { editor::edit_records(type::Monsters); }, steps);
}

TEST_F(Records, EmptyLayoutListsNothing) {
  set_layout(type::Shops, {});
  u.add_blanks(2);
  u.add_record(type::Shops, 1);
  updfile::type_index().entry[type::Shops] = 3;
  write();
  // Edits on a list without fields do nothing and ask nothing.
  keys({X + scan::F2, X + scan::F4, X + scan::F5, X + scan::End, ' '});
  run_steps([] { editor::edit_records(type::Shops); });
  // All 19 list rows must be blank between the frame bars, so none of the keys may have left a
  // prompt or value in the list.
  for (int r = 4; r <= 22; ++r) EXPECT_EQ(row(r), "║" + std::string(78, ' ') + "│") << r;
}

// ---- moves ----

struct MoveCase {
  const char* what;
  // A 13 among the keys is Enter, which ends the answer to the go to prompt.
  std::vector<int> keys;
  std::string shown;  // block number in the header
  std::string name;
};

// Joins the item world with a test parameter, so that each case begins on the same records, at
// Dagger in block 1.
class Moves : public ItemWorld, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Moves, FollowTheMoveRules) {
  const MoveCase& m = GetParam();
  keys(m.keys);
  items();
  EXPECT_EQ(block_number_shown(), m.shown) << m.what << "\n" << gvtest::screen_dump();
  // Row 5 is the NAME field and its value starts in column 21. Only as many columns as the
  // expected name has are compared.
  EXPECT_EQ(gvtest::screen_text_at(21, 5, static_cast<int>(m.name.size())), m.name) << m.what;
}

// Steps double from the block shown until a block is not a gap. Right from 4 tries 5, 6 and 8 and
// lands on Mace. Go to 3 from block 2 starts with a step of 1 and then finds 4; from block 1 the
// step is 2, so 3, 5 and 9 are tried, and 9 holds another type, which leaves Dagger on the screen.
INSTANTIATE_TEST_SUITE_P(
    Rules, Moves,
    ::testing::Values(
        MoveCase{"right to the next block", {X + scan::Right}, "2", "Short sword"},
        MoveCase{"right over a gap doubles: p + 2", {X + scan::Right, X + scan::Right}, "4", "Axe"},
        MoveCase{"p + 1, p + 2, p + 4", {X + scan::Right, X + scan::Right, X + scan::Right}, "8", "Mace"},
        MoveCase{"right onto another type is refused",
                 {X + scan::Right, X + scan::Right, X + scan::Right, X + scan::Right},
                 "8",
                 "Mace"},
        MoveCase{"left onto another type is refused", {X + scan::Left}, "1", "Dagger"},
        MoveCase{"left over a gap", {X + scan::Right, X + scan::Right, X + scan::Left}, "2", "Short sword"},
        MoveCase{"go to a block", {'g', '4', 13}, "4", "Axe"},
        MoveCase{"go to a gap doubles from the block shown", {X + scan::Right, 'G', '3', 13}, "4", "Axe"},
        MoveCase{"go to a gap whose doubling meets another type", {'G', '3', 13}, "1", "Dagger"},
        MoveCase{"go to past the end: block count - 1", {'G', '9', '9', 13}, "11", "Wand"},
        MoveCase{"go to with an empty answer asks for b0 - 1", {'G', 13}, "1", "Dagger"},
        MoveCase{"go to a negative number", {'G', '-', '5', 13}, "1", "Dagger"},
        MoveCase{"go to is refused onto another type", {X + scan::Right, 'G', '9', 13}, "2", "Short sword"}),
    [](const auto& param_info) { return gvtest::case_name(param_info.param.what); });

// There are more Rights than records: the first reaches Last, and the other two must leave it
// shown. Block 4 of the file appears as 2 in the header, since the numbers shown count from the
// first item record.
TEST_F(Records, RightStopsAtTheLastBlock) {
  u.add_blanks(2);
  add_item(1, "One");   // 3
  add_item(2, "Last");  // 4, the last block
  updfile::type_index().entry[type::Items] = 3;
  write();
  keys({X + scan::Right, X + scan::Right, X + scan::Right});
  items();
  EXPECT_EQ(block_number_shown(), "2");
  EXPECT_EQ(gvtest::screen_text_at(21, 5, 4), "Last");
}

TEST_F(Records, DoublingStopsBeforePassingBlockCountMinusOne) {
  u.add_blanks(2);
  add_item(1, "One");  // 3
  u.add_blanks(5);     // 4-8: 4, 5, 7 tried; 11 would pass 7
  updfile::type_index().entry[type::Items] = 3;
  write();
  keys({X + scan::Right});
  items();
  // With no record found the move is dropped as a whole, and the editor stays on One instead of
  // resting on a blank block.
  EXPECT_EQ(block_number_shown(), "1");
  EXPECT_EQ(gvtest::screen_text_at(21, 5, 3), "One");
}

TEST_F(Records, RoomsTitleIsTheThirdFieldAndTheNumberFiveWide) {
  // Items take their title from the second field, NAME; here the second field is AREA, so a title
  // taken by the same rule would not be the room's name.
  set_layout(type::Rooms, {{"ROOM NUMBER", 12, 2}, {"AREA", 14, 1}, {"ROOM NAME", 15, 20}});
  u.add_blanks(2);
  const int32_t b = u.add_record(type::Rooms, 1);
  u.set_name(b, 14, "Hall of Echoes");
  updfile::type_index().entry[type::Rooms] = 3;
  write();
  run_steps([] { editor::edit_records(type::Rooms); });
  EXPECT_EQ(header(), "Block 1     Hall of Echoes");
}

// ---- no records ----

struct NoRecordsCase {
  const char* what;
  // The block number the type index gives as the start of the item records.
  uint16_t entry;
};

class NoRecords : public Records, public ::testing::WithParamInterface<NoRecordsCase> {};

TEST_P(NoRecords, SaySoAndGoBack) {
  u.add_blanks(2);
  u.add_record(type::Races, 1);  // 3
  u.add_blanks(2);               // 4-5
  write();
  updfile::type_index().entry[type::Items] = GetParam().entry;
  gvtest::type_extended(scan::PgDn);  // any key, taken whole
  editor::edit_records(type::Items);
  EXPECT_NE(gvtest::screen_dump().find("No records of this type"), std::string::npos) << GetParam().what;
  // An extended key is two reads, a 0 and a scan code. If only the 0 were taken, the scan code
  // would wait here and act as a key on the next screen.
  EXPECT_EQ(platform::keys_waiting(), 0u);
}

// The file has five blocks: a races record in block 3 and blanks around it. Entries 3, 4 and 400
// therefore point at a wrong type, at a blank block and beyond the end, and each must end in the
// message.
INSTANTIATE_TEST_SUITE_P(Entries, NoRecords,
                         ::testing::Values(NoRecordsCase{"entry 0", 0}, NoRecordsCase{"entry of another type", 3},
                                           NoRecordsCase{"entry of no record start", 4},
                                           NoRecordsCase{"entry past the file", 400}),
                         [](const auto& param_info) { return gvtest::case_name(param_info.param.what); });

// Both files hold six blank blocks. The platform is reset between the two calls so that the
// message of the first cannot satisfy the check of the second.
TEST_F(Records, TextsAndPlayersWithNoRecordsSaySoToo) {
  u.add_blanks(6);
  write();
  write(updfile::kPlayerFile);
  gvtest::type_key('x');
  editor::edit_texts();
  EXPECT_NE(gvtest::screen_dump().find("No records of this type"), std::string::npos);
  gvtest::reset_platform();
  gvtest::type_key('x');
  editor::edit_players();
  EXPECT_NE(gvtest::screen_dump().find("No records of this type"), std::string::npos);
}

}  // namespace
