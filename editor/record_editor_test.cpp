/*
 * Feeds typed keys to the record editor and checks what it leaves on the simulated screen and in
 * the files of a test folder. A fixture builds numbered blocks in memory with `u`, points the type
 * index at the first record and writes the file; this has to come before the editor starts. Keys
 * are queued up front or typed by steps that run whenever the editor waits with an empty queue.
 * When keys and steps are used up, the run is ended by an exception, so the screen stays as the
 * user would last have seen it and can be read. Layouts, editor state and type index are
 * process-wide, so `SetUp` replaces them for each test.
 */
#include "editor/record_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "fields/layout.h"
#include "editor/value.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/video.h"
#include "sorter/name_list.h"
#include "testing/harness.h"
#include "testing/update_fixtures.h"
#include "updfile/block_store.h"
#include "updfile/type_index.h"

namespace {

using namespace std::string_literals;
using fields::Descriptor;
namespace scan = platform::scan;
namespace type = updfile::type;

constexpr int X = 0x100;  // an extended key in a key list

// Queues the list in order. Values from 0x100 up go in as extended keys with 0x100 taken off, and
// smaller ones as plain characters, so one list can mix both: `{X + scan::F4, '9', 13}` is F4, the
// digit 9 and Enter.
void keys(const std::vector<int>& list) {
  for (int k : list) {
    if (k >= X) gvtest::type_extended(static_cast<uint8_t>(k - X));
    else gvtest::type_key(static_cast<uint8_t>(k));
  }
}

// The items layout of these tests.
const std::vector<Descriptor> kItemFields = {
    {"ITEM NUMBER", 12, 2},  {"NAME", 14, 20},   {"SPELL #", 34, 2},        {"COST", 36, 4},
    {"WEIGHT", 40, 1},       {"BROKEN", 2047, 4}, {"DESCRIPTION", 41, 100}, {"ODD", 141, 3},
};

// Base of the fixtures here: an empty store, the items layout and no blocks yet. A test adds
// blocks to `u`, sets the type index entry for its type and calls `write` before it runs an
// editor.
class Records : public gvtest::FileTest {
 protected:
  void SetUp() override {
    gvtest::FileTest::SetUp();
    // These are globals that outlive a test, so they are replaced before anything is put in them.
    // `set_layout` has to stay below, since the fresh `Layouts` would drop its fields.
    fields::layouts() = fields::Layouts{};
    editor::editor_state() = editor::EditorState{};
    updfile::type_index() = updfile::TypeIndex{};
    updfile::init_store();
    set_layout(type::Items, kItemFields);
  }
  void TearDown() override { updfile::close_store(); }

  // Descriptors go into slots counted from 1, and the field count goes in last. Player layouts
  // live in a buffer of their own. Descriptor offsets count from 1 while the builder's and
  // `on_disk`'s count from 0: NAME is at 14 in `kItemFields` and at 13 in `add_item`.
  void set_layout(int t, const std::vector<Descriptor>& fields) {
    std::vector<uint8_t>& file = t == updfile::kPlayerKind ? fields::layouts().player : fields::layouts().fields;
    for (size_t s = 0; s < fields.size(); ++s) fields::put_descriptor(file, t, static_cast<int>(s + 1), fields[s]);
    fields::put_field_count(file, t, static_cast<int>(fields.size()));
  }

  // An item record: number, name, spell.
  int32_t add_item(int16_t number, const std::string& name, int16_t spell = 0) {
    const int32_t b = u.add_record(type::Items, number);
    u.set_name(b, 13, name);
    u.set_i16(b, 33, spell);
    return b;
  }

  // Puts the blocks of `u` on the disk. A block changed in `u` afterwards reaches the file only
  // through another call, which the F6 test uses to change a record while the editor is running.
  void write(const char* file = updfile::kUpdateFile) { u.write(file); }

  // Runs an editor. Each time it waits for a key and none is left, the next
  // step runs: it sees the screen as the user does and may type more keys.
  // After the last step the run ends there. True when the editor returned.
  template <typename F>
  bool run_steps(F editor_entry, std::vector<std::function<void()>> steps = {}) {
    g_steps = std::move(steps);
    g_next_step = 0;
    // The step list and its index are set before the source is installed, because the source reads
    // them at the editor's first wait.
    platform::set_input_source(step_source);
    try {
      editor_entry();
      return true;
    } catch (const platform::ProgramEnd& e) {
      // `end_program` throws from inside the editor's own wait for a key, and that unwinds the
      // editor to here. Another exit code fails the test. Steps left over are reported only on
      // this path; when the editor returns by itself nobody counts them, so such tests check the
      // returned value or the files.
      EXPECT_EQ(e.code, platform::kExitInputEnded);
      EXPECT_EQ(g_next_step, g_steps.size()) << "the editor ended before its last step";
      return false;
    }
  }
  bool items(std::vector<std::function<void()>> steps = {}) {
    return run_steps([] { editor::edit_records(type::Items); }, std::move(steps));
  }

  // Called while the editor waits for input. A poll without waiting, or a queue that still has
  // keys, is left alone, so a step runs only once all earlier keys are used up. A step that types
  // nothing ends the run at once, even with steps behind it, so each step but the last has to type
  // a key.
  static void step_source(int wait_ms) {
    if (wait_ms <= 0 || platform::keys_waiting() > 0) return;
    if (g_next_step < g_steps.size()) {
      g_steps[g_next_step++]();
      if (platform::keys_waiting() > 0) return;
    }
    platform::end_program(platform::kExitInputEnded, "input ended");
  }
  // Static because `step_source` is a static member and has no fixture object to reach;
  // `run_steps` sets both anew for each run.
  static inline std::vector<std::function<void()>> g_steps;
  static inline size_t g_next_step = 0;

  // The title line from column 20 of row 2, without the blanks at its end, such as "Block 1
  // Dagger".
  static std::string header() {
    std::string h = gvtest::screen_text_at(20, 2, 60);
    while (!h.empty() && h.back() == ' ') h.pop_back();
    return h;
  }
  // The digits start at column 26, just after "Block " at column 20. The number counts from the
  // type's first block: in `ItemWorld`, where items start at 4, block 7 is shown as 4.
  std::string block_number_shown() {
    std::string h = gvtest::screen_text_at(26, 2, 4);
    while (!h.empty() && h.back() == ' ') h.pop_back();
    return h;
  }
  std::string row(int r) { return gvtest::screen_row_trimmed(r); }
  // Raw bytes of block `n` as the file holds them, zeros included, with `offset` counted from 0.
  // It reads the file and not the editor's working copy, so it tells a saved change from one that
  // is merely on the screen.
  std::string on_disk(int32_t n, size_t offset, size_t len) {
    const updfile::Block b = gvtest::read_file_block(updfile::kUpdateFile, n);
    return std::string(reinterpret_cast<const char*>(b.data()) + offset, len);
  }

  // Blocks get the numbers 1, 2, 3 and so on in the order they are added.
  gvtest::UpdateFileBuilder u;
};

// A small world: a race, a run of items with gaps, then spells.
class ItemWorld : public Records {
 protected:
  void SetUp() override {
    Records::SetUp();
    u.add_blanks(2);                  // 1-2
    u.add_record(type::Races, 1);     // 3
    add_item(1, "Dagger", 0);         // 4
    add_item(2, "Short sword", 2);    // 5
    u.add_blanks(1);                  // 6
    add_item(3, "Axe", 0);            // 7 (p + 2 from 5)
    u.add_blanks(3);                  // 8-10
    add_item(4, "Mace", 0);           // 11 (p + 4 from 7)
    u.add_record(type::Spells, 1);    // 12
    u.add_blank();                    // 13
    add_item(5, "Wand", 0);           // 14: block count - 1
    u.add_blank();                    // 15
    // The entry is the block where the editor opens, and the one shown as block 1.
    updfile::type_index().entry[type::Items] = 4;
    updfile::type_index().entry[type::Races] = 3;
    write();
  }
};

// ---- the screen ----

TEST_F(ItemWorld, FrameHeaderAndFieldList) {
  // With no keys and no steps the run ends at the editor's first wait, so the screen holds just
  // the opening draw.
  items();
  const std::string top = gvtest::screen_row(1);
  // The box characters take three bytes each in UTF-8, hence the `substr` lengths of 3.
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

  EXPECT_EQ(header(), "Block 1    Dagger");
  EXPECT_EQ(gvtest::cell_fg(20, 2), 3);
  EXPECT_EQ(gvtest::screen_text_at(2, 3, 1), " ");  // no up arrow
  // A label fills 18 columns from column 2, the colon stands in column 20 and the value starts in
  // column 21. Other tests read values by these columns.
  EXPECT_EQ(row(4), "║ITEM NUMBER       :1                                                          │");
  // The selected row has its label and value in colour 11 and its colon in 9; the other rows use
  // colour 3. The scrolling test finds the selected row by the same colours.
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

// Thirty fields in a list of 19 rows, 4 to 22, so the last page starts at field 30 - 19 + 1 = 12.
TEST_F(Records, LongListScrollsWithArrows) {
  std::vector<Descriptor> many;
  for (int i = 1; i <= 30; ++i) many.push_back({"FIELD " + std::to_string(i), static_cast<uint16_t>(100 + i), 1});
  set_layout(type::Monsters, many);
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
  // Nineteen Downs select field 20, one more than fits, so the list scrolls by one and starts at
  // FIELD 2. The first PgDn only goes to the bottom row, field 19; the second turns to the last
  // page. PgUp after End likewise goes to the top row of the page, and Up at the first field
  // changes nothing.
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
    // All cases run inside one test, so `SetUp` does not run between them and the platform has to
    // be reset by hand.
    gvtest::reset_platform();
    keys(c.keys);
    run_steps([] { editor::edit_records(type::Monsters); });
    std::string first = gvtest::screen_text_at(2, 4, 18);
    while (!first.empty() && first.back() == ' ') first.pop_back();
    EXPECT_EQ(first, c.first_row) << c.keys.size();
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
    // Byte 99 + i, counted from 0, is where FIELD i lies. The factor 97 gives a field another
    // value in each record: FIELD 1 holds 31, 128, 225, 66 and 163. A row left undrawn after a
    // move would therefore show the wrong number.
    for (int i = 1; i <= 30; ++i) u.block(b)[static_cast<size_t>(99 + i)] = static_cast<uint8_t>((r * 97 + static_cast<size_t>(i) * 31) % 256);
    // A blank block after the third record puts the records at 3, 4, 5, 7 and 8, so some moves
    // have to cross a gap.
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
  // Copies the whole screen, row after row, into a vector, so that it can be kept while the editor
  // goes on drawing.
  auto cells = [] {
    const platform::Video& v = platform::video();
    return Cells(&v.cells[0][0], &v.cells[0][0] + platform::kScreenRows * platform::kScreenCols);
  };
  // The moves cross the gap both ways: the third Right goes from block 5 to 7, and the Left after
  // the second F6 goes back from 7 to 5. The Right after PgDn is pressed on the last block, and
  // the Up after Home on the first field, where there is nothing to move to.
  const std::vector<int> moves = {X + scan::Right, X + scan::Right, X + scan::Down, X + scan::Down, X + scan::Right,
                                  X + scan::F6,    X + scan::Right, X + scan::PgDn, X + scan::Right, X + scan::Left,
                                  X + scan::End,   X + scan::Right, X + scan::Home, X + scan::Up,    X + scan::Left,
                                  X + scan::F6,    X + scan::Left,  X + scan::Left};
  std::vector<std::function<void()>> steps;
  Cells drawn;
  for (size_t k = 0; k < moves.size(); ++k) {
    // First half of a pair: keeps the screen as the row-by-row drawing left it, then asks for the
    // whole redraw. `drawn` is captured by reference so that the second half sees it, while `k` is
    // copied because the loop changes it.
    steps.push_back([&, k] {
      drawn = cells();
      keys({X + scan::F1});
    });
    // Second half: the screen is now the redrawn one and is compared with the kept one before the
    // next move is typed. The first pair therefore compares the opening screen.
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
  for (int r = 4; r <= 22; ++r) EXPECT_EQ(row(r), "║" + std::string(78, ' ') + "│") << r;
}

// ---- moves ----

struct MoveCase {
  const char* what;
  std::vector<int> keys;
  std::string shown;  // block number in the header
  std::string name;
};

class Moves : public ItemWorld, public ::testing::WithParamInterface<MoveCase> {};

// Each case starts on block 4, shown as 1. Number and name are both checked, since a refused move
// has to leave both as they were.
TEST_P(Moves, FollowTheMoveRules) {
  const MoveCase& m = GetParam();
  keys(m.keys);
  items();
  EXPECT_EQ(block_number_shown(), m.shown) << m.what << "\n" << gvtest::screen_dump();
  EXPECT_EQ(gvtest::screen_text_at(21, 5, static_cast<int>(m.name.size())), m.name) << m.what;
}

// A go-to answer n means block 4 + n - 1, so 3 is the blank block 6. From block 5 that is a
// distance of 1, which doubles to 2 and lands on 7, Axe. From block 4 the distance is 2; doubled
// it gives the blank block 8 and then block 12, a spell, so the move is refused. An empty answer
// counts as 0 and means block 3, a race. 99 is cut down to block 14 of 15.
INSTANTIATE_TEST_SUITE_P(
    Rules, Moves,
    ::testing::Values(
        MoveCase{"right to the next block", {X + scan::Right}, "2", "Short sword"},
        MoveCase{"right over a gap doubles: p + 2", {X + scan::Right, X + scan::Right}, "4", "Axe"},
        MoveCase{"p + 1, p + 2, p + 4", {X + scan::Right, X + scan::Right, X + scan::Right}, "8", "Mace"},
        MoveCase{"right onto another type is refused",
                 {X + scan::Right, X + scan::Right, X + scan::Right, X + scan::Right}, "8", "Mace"},
        MoveCase{"left onto another type is refused", {X + scan::Left}, "1", "Dagger"},
        MoveCase{"left over a gap", {X + scan::Right, X + scan::Right, X + scan::Left}, "2", "Short sword"},
        MoveCase{"go to a block", {'g', '4', 13}, "4", "Axe"},
        MoveCase{"go to a gap doubles from the block shown", {X + scan::Right, 'G', '3', 13}, "4", "Axe"},
        MoveCase{"go to a gap whose doubling meets another type", {'G', '3', 13}, "1", "Dagger"},
        MoveCase{"go to past the end: block count - 1", {'G', '9', '9', 13}, "11", "Wand"},
        MoveCase{"go to with an empty answer asks for b0 - 1", {'G', 13}, "1", "Dagger"},
        MoveCase{"go to a negative number", {'G', '-', '5', 13}, "1", "Dagger"},
        MoveCase{"go to is refused onto another type", {X + scan::Right, 'G', '9', 13}, "2", "Short sword"}),
    [](const auto& info) { return gvtest::case_name(info.param.what); });

// Here the block count is 4, so the last record lies above the count-minus-one limit that holds
// for doubling. A single step still reaches it, and the two further Rights have nowhere to go.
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
  EXPECT_EQ(block_number_shown(), "1");
  EXPECT_EQ(gvtest::screen_text_at(21, 5, 3), "One");
}

// ROOM NAME starts at 15 counted from 1, so the builder gets 14. The number column being one wider
// than for items gives five blanks after the 1 and not four.
TEST_F(Records, RoomsTitleIsTheThirdFieldAndTheNumberFiveWide) {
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
  uint16_t entry;
};

class NoRecords : public Records, public ::testing::WithParamInterface<NoRecordsCase> {};

// The editor is called without `run_steps`, because it has to come back by itself after one key.
TEST_P(NoRecords, SaySoAndGoBack) {
  u.add_blanks(2);
  u.add_record(type::Races, 1);  // 3
  u.add_blanks(2);               // 4-5
  write();
  // Set after the file is written; the index lives in memory, so the entry need not agree with the
  // blocks. Entry 4 is a blank block here, and 400 lies far behind the five blocks of the file.
  updfile::type_index().entry[type::Items] = GetParam().entry;
  gvtest::type_extended(scan::PgDn);  // any key, taken whole
  editor::edit_records(type::Items);
  EXPECT_NE(gvtest::screen_dump().find("No records of this type"), std::string::npos) << GetParam().what;
  // An extended key is a marker plus a scan code. If the message took only the first part, the
  // second would still be waiting and the count would not be 0.
  EXPECT_EQ(platform::keys_waiting(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Entries, NoRecords,
                         ::testing::Values(NoRecordsCase{"entry 0", 0}, NoRecordsCase{"entry of another type", 3},
                                           NoRecordsCase{"entry of no record start", 4},
                                           NoRecordsCase{"entry past the file", 400}),
                         [](const auto& info) { return gvtest::case_name(info.param.what); });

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

// ---- keys ----

TEST_F(ItemWorld, EscAndQLeave) {
  // `int{'Q'}` makes all three elements ints; a braced list of mixed types would not compile in a
  // range `for`.
  for (int key : {27, int{'Q'}, int{'q'}}) {
    gvtest::type_key(static_cast<uint8_t>(key));
    editor::edit_records(type::Items);
    EXPECT_EQ(platform::keys_waiting(), 0u);
  }
}

TEST_F(ItemWorld, KeysThatDoNothing) {
  keys({X + scan::F6, X + scan::F7, X + scan::F9, X + scan::Ins, 'x', 13, X + scan::F5});  // F5 on a number
  items();
  EXPECT_EQ(header(), "Block 1    Dagger");
  EXPECT_EQ(platform::keys_waiting(), 0u);
}

// Three Downs select COST, where F2 asks for a value; one more selects WEIGHT, where Space does
// the same.
TEST_F(ItemWorld, F2AndSpaceEditTheWorkingCopyOnly) {
  keys({X + scan::Down, X + scan::Down, X + scan::Down, X + scan::F2, '1', '2', '3', 13});
  keys({X + scan::Down, ' ', '7', 13});
  items();
  EXPECT_EQ(gvtest::screen_text_at(2, 7, 22), "COST              :123");
  EXPECT_EQ(gvtest::screen_text_at(2, 8, 20), "WEIGHT            :7");
  // Bytes 35 to 38 are COST and 39 is WEIGHT. The `s` suffix keeps the zeros, at which a plain C
  // string would end.
  EXPECT_EQ(on_disk(4, 35, 5), "\x00\x00\x00\x00\x00"s);  // not saved
}

// On this field F2 opens the spell picker; F4 takes the number as typed, and no name list is
// needed.
TEST_F(ItemWorld, F4AsksEvenForALookUpField) {
  keys({X + scan::Down, X + scan::Down, X + scan::F4, '4', '2', 13});
  items();
  EXPECT_EQ(gvtest::screen_text_at(2, 6, 21), "SPELL #           :42");
}

// End selects ODD and two Ups go back to BROKEN. Its four bytes start at offset 2046, so two of
// them would still fall inside the 2048-byte block. F8 saves the block, and its last four bytes
// then prove that not even that part was written.
TEST_F(ItemWorld, FieldOutsideTheBlockIsNeverChanged) {
  keys({X + scan::End, X + scan::Up, X + scan::Up, X + scan::F2, '5', 13, X + scan::F8, 'x'});
  items();
  EXPECT_EQ(gvtest::screen_text_at(2, 9, 20), "BROKEN            : ");
  EXPECT_EQ(on_disk(4, 2044, 4), std::string(4, '\0'));
}

// Typing in the line editor overwrites: the four characters "The " replace "Dagg" and leave "er".
// F2 stores the line in the working copy.
TEST_F(ItemWorld, F5OpensTheLineEditorOnTextFields) {
  keys({X + scan::Down, X + scan::F5, 'T', 'h', 'e', ' ', X + scan::F2});
  items();
  EXPECT_EQ(gvtest::screen_text_at(2, 5, 26), "NAME              :The er ");
}

// Right and Left come back to the same block, but it is loaded anew from the file on the way. F8
// then saves the reloaded block, so the 9 reaches neither the screen nor the disk.
TEST_F(ItemWorld, MovingDropsUnsavedChanges) {
  keys({X + scan::Down, X + scan::Down, X + scan::F4, '9', 13, X + scan::Right, X + scan::Left, X + scan::F8, 'x'});
  items();
  EXPECT_EQ(gvtest::screen_text_at(2, 6, 20), "SPELL #           :0");
  EXPECT_EQ(on_disk(4, 33, 2), "\x00\x00"s);
}

// Left from block 4 meets the race at 3. The block shown stays the same, yet it is read again, so
// the typed 9 is lost without any move having taken place.
TEST_F(ItemWorld, ARefusedMoveAlsoReloadsTheBlock) {
  keys({X + scan::Down, X + scan::Down, X + scan::F4, '9', 13, X + scan::Left});
  items();
  EXPECT_EQ(gvtest::screen_text_at(2, 6, 20), "SPELL #           :0") << gvtest::screen_dump();
}

// ---- look-up by name ----

void write_list(int n, const std::vector<sorter::ListEntry>& entries) {
  sorter::ListWriter w = sorter::begin_list(n);
  for (const sorter::ListEntry& e : entries) sorter::write_entry(w, e.name, e.block, e.number);
  sorter::finish_list(w);
}

TEST_F(ItemWorld, F3JumpsToTheRecordChosenByName) {
  write_list(5, {{"Axe", 7, 3}, {"Dagger", 4, 1}, {"Mace", 11, 4}, {"Short sword", 5, 2}});
  // The picker opens on the present record (Dagger); Down, Down: Short sword.
  keys({X + scan::F3, X + scan::Down, X + scan::Down, X + scan::Right});
  items();
  EXPECT_EQ(header(), "Block 2    Short sword");
  EXPECT_EQ(row(12), "║" + std::string(78, ' ') + "│");  // the picker box is gone
}

TEST_F(ItemWorld, F3CancelStaysAndABlockOutsideTheFileIsNotFollowed) {
  write_list(5, {{"Dagger", 4, 1}, {"Ghost", 900, 9}});
  // Two tries: the first ends with Esc on Ghost, and the second chooses it although block 900 lies
  // outside a file of 15 blocks. Both have to leave the editor on Dagger.
  keys({X + scan::F3, X + scan::Down, 27});
  keys({X + scan::F3, 'G', X + scan::Right});
  items();
  EXPECT_EQ(header(), "Block 1    Dagger");
}

// Unlike a refused move, a failed F3 does not read the block again, so the 7 typed with F4 is
// still there afterwards.
TEST_F(ItemWorld, F3WithoutAListSaysSoAndStays) {
  keys({X + scan::F4, '7', 13, X + scan::F3, 'x'});
  items();
  EXPECT_EQ(header(), "Block 1    Dagger");
  EXPECT_EQ(gvtest::screen_text_at(21, 4, 1), "7");  // the working copy is kept
}

// The letter F goes to Fireball and Right takes it. The field receives the record number 12, not
// the block 22.
TEST_F(ItemWorld, F2OnASpellFieldPicksBySpellName) {
  write_list(6, {{"Blink", 20, 2}, {"Cure light", 21, 7}, {"Fireball", 22, 12}});
  keys({X + scan::Down, X + scan::Down, X + scan::F2, 'F', X + scan::Right});
  items();
  EXPECT_EQ(gvtest::screen_text_at(2, 6, 21), "SPELL #           :12");
}

// ---- F6: names beside references ----

TEST_F(ItemWorld, F6ShowsTheReferredRecordsNameUntilPressedAgain) {
  // Byte 11 is the low byte of the record number, at 12 counted from 1. Short sword refers to a
  // spell by this number and not by its block.
  u.block(12)[11] = 2;  // the spell at block 12 is spell 2, Blink
  u.set_name(12, 13, "Blink");
  write();
  auto shown = [](std::string text) { return "║" + text + std::string(78 - text.size(), ' ') + "│"; };
  std::string plain, named, dangling, off;
  keys({X + scan::Right});
  items({[&] {
           plain = row(6);
           keys({X + scan::F6});
         },
         [&] {
           named = row(6);
           EXPECT_EQ(gvtest::cell_fg(21, 6), 3);   // the value in the list's colour
           EXPECT_EQ(gvtest::cell_fg(24, 6), 10);  // the name in its own
           EXPECT_EQ(row(5), shown("NAME              :Short sword"));
           u.block(12)[11] = 3;  // saved elsewhere: spell 2 is gone once the names are read again
           write();
           // The first F6 turns the names off and the second turns them on again, which is when
           // the changed spell is read. With a single F6 the row would just go back to its plain
           // form.
           keys({X + scan::F6, X + scan::F6});
         },
         [&] {
           dangling = row(6);
           keys({X + scan::F6});
         },
         [&] { off = row(6); }});
  EXPECT_EQ(plain, shown("SPELL #           :2"));
  EXPECT_EQ(named, shown("SPELL #           :2  -> spell 2 \"Blink\""));
  EXPECT_EQ(dangling, shown("SPELL #           :2  -> no spell 2"));
  EXPECT_EQ(off, plain);
}

// ---- save ----

TEST_F(ItemWorld, F8SavesTheShownBlockAndKeepsTheFileStamp) {
  // An old stamp, so that a new one could not go unnoticed.
  {
    // The inner block ends the life of `f` before the editor runs, so this handle is not held open
    // during the save.
    platform::DosFile f = platform::open_file(updfile::kUpdateFile, 2048);
    platform::FileStamp s = platform::get_stamp(f);
    s.modified.tv_sec -= 86400 * 30;
    s.modified.tv_nsec = 0;
    platform::set_stamp(f, s);
  }
  struct stat before{};
  ASSERT_EQ(stat(updfile::kUpdateFile, &before), 0);
  const std::string all_before = gvtest::read_file(updfile::kUpdateFile);

  // Saving after a move writes the block now shown (5), not the one left.
  keys({X + scan::Right, X + scan::Down, X + scan::Down, X + scan::F4, '9', '9', 13, X + scan::F8});
  items({[&] {
           EXPECT_EQ(gvtest::screen_text_at(37, 12, 5), "Saved");
           EXPECT_EQ(gvtest::cell_fg(37, 12), 15);
           EXPECT_EQ(gvtest::screen_text_at(1, 1, 1), "╔");
           gvtest::type_key('x');
         },
         [&] { EXPECT_EQ(header(), "Block 2    Short sword"); }});

  std::string expected = all_before;
  // Block 5 starts at 4 * 2048 = 8192, and the spell number at byte 33 of it. The number is stored
  // low byte first and both 2 and 99 fit in one byte, so a correct save changes exactly this byte
  // of the file.
  expected[4 * 2048 + 33] = 99;
  EXPECT_EQ(gvtest::read_file(updfile::kUpdateFile), expected);
  struct stat after{};
  ASSERT_EQ(stat(updfile::kUpdateFile, &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(ItemWorld, AnExtendedKeyAfterSavedIsTakenWhole) {
  // PgDn's scan code is the letter Q: read on its own it would leave.
  keys({X + scan::F8, X + scan::PgDn});
  // False means that the run ended for want of keys, so the editor was still open after PgDn.
  EXPECT_FALSE(items());
  EXPECT_EQ(header(), "Block 1    Dagger");
}

// Lets writes at or past `bytes` fail (EFBIG) for as long as it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // Going over the limit raises SIGXFSZ, which by default kills the process. Ignored, it lets
    // `write` return EFBIG instead. This comes before the limit is set, so that no write can meet
    // the limit with the default action in force.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit l = old_;
    // Only the soft limit is lowered. The hard one keeps its old value, because a process without
    // privileges could not raise it again in `lift`.
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  ~FileSizeLimit() { lift(); }
  // Can be called early to let a later save succeed; the flag makes the destructor's call do
  // nothing then. The limit goes back before the signal handler, the reverse of the constructor,
  // so the default action never meets the low limit.
  void lift() {
    if (lifted_) return;
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
    lifted_ = true;
  }
  // A copy would put the old limit back when it is destroyed, while the first object still counts
  // on the low one.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
  bool lifted_ = false;
};

TEST_F(ItemWorld, AFailedSaveSaysSoAndKeepsTheWorkingCopy) {
  const std::string all_before = gvtest::read_file(updfile::kUpdateFile);
  // Block 4 covers bytes 6144 to 8191, beyond the 4096 allowed.
  FileSizeLimit limit(4096);  // block 4 lies past it; the journal's first entry does not
  keys({X + scan::Down, X + scan::Down, X + scan::F4, '9', '9', 13, X + scan::F8});
  items({[&] {
           const std::string screen = gvtest::screen_dump();
           EXPECT_NE(screen.find("Not saved: disk write error"), std::string::npos) << screen;
           EXPECT_NE(screen.find("QFHUPDAT.DAT"), std::string::npos) << screen;
           EXPECT_EQ(gvtest::read_file(updfile::kUpdateFile), all_before);
           // Nothing was written: no intent file waits for the next writer.
           EXPECT_FALSE(std::filesystem::exists("QFHUPDAT.DAT.gvdate"));
           gvtest::type_extended(scan::Home);  // any key
         },
         [&] {
           // Back on the record with the change, which a later save keeps.
           EXPECT_EQ(header(), "Block 1    Dagger");
           EXPECT_EQ(gvtest::screen_text_at(2, 6, 21), "SPELL #           :99");
           // The limit has to go before F8 is typed, since the editor acts on the key as soon as
           // this step returns.
           limit.lift();
           keys({X + scan::F8});
         },
         [&] {
           EXPECT_EQ(gvtest::screen_text_at(37, 12, 5), "Saved");
           gvtest::type_key(27);
         },
         [] { gvtest::type_key(27); }});
  // 0x63 is 99, low byte first.
  EXPECT_EQ(on_disk(4, 33, 2), "\x63\x00"s);
}

// ---- extract ----

TEST_F(ItemWorld, F10WritesEachFieldsDisplayFormAsALine) {
  keys({X + scan::F10});
  items({[] {
           EXPECT_EQ(gvtest::screen_text_at(2, 23, 29), "Enter file name to extract to");
           gvtest::type_keys("out.txt\r");
         },
         [&] {
           EXPECT_EQ(gvtest::screen_text_at(37, 12, 9), "Extracted");
           EXPECT_EQ(gvtest::cell_fg(37, 12), 15);
           gvtest::type_key('x');
         },
         [&] { EXPECT_EQ(header(), "Block 1    Dagger"); }});
  // Eight fields give eight lines: number, name and three zeros, then three empty ones for BROKEN,
  // the blank DESCRIPTION and ODD.
  EXPECT_EQ(gvtest::read_file("out.txt"), "1\r\nDagger\r\n0\r\n0\r\n0\r\n\r\n\r\n\r\n");
}

TEST_F(ItemWorld, F10ReplacesAnExistingFile) {
  // Longer than the new extract on purpose: had the file been overwritten without being cut,
  // letters z would follow the last line.
  gvtest::write_file("OUT", std::string(500, 'z'));
  keys({X + scan::Right, X + scan::F10, 'O', 'U', 'T', 13, 'x'});
  items();
  EXPECT_EQ(gvtest::read_file("OUT"), "2\r\nShort sword\r\n2\r\n0\r\n0\r\n\r\n\r\n\r\n");
}

struct ExtractNameCase {
  const char* what;
  std::string typed;
  std::string message;  // "" when nothing happens
};

class ExtractNames : public ItemWorld, public ::testing::WithParamInterface<ExtractNameCase> {};

TEST_P(ExtractNames, RefusedOrIgnored) {
  const ExtractNameCase& c = GetParam();
  std::filesystem::create_directory("sub");
  std::filesystem::create_directory("DIR");
  // Counts the entries of the folder after the two directories are made, so any file the refused
  // name leaves behind shows up as one more.
  const auto files_before = std::distance(std::filesystem::directory_iterator("."), {});
  gvtest::type_extended(scan::F10);
  gvtest::type_keys(c.typed);
  gvtest::type_key(13);
  std::vector<std::function<void()>> steps;
  // A case without a message goes straight back to the record, so it gets no step that waits for
  // one. Typing a key there would press it in the editor itself.
  if (!c.message.empty()) {
    steps.push_back([&] {
      EXPECT_NE(gvtest::screen_dump().find(c.message), std::string::npos) << c.what << "\n" << gvtest::screen_dump();
      gvtest::type_key('x');
    });
  }
  steps.push_back([&] { EXPECT_EQ(header(), "Block 1    Dagger") << c.what; });
  items(steps);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), files_before) << c.what;
  EXPECT_TRUE(std::filesystem::is_empty("sub"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExtractNames,
    ::testing::Values(ExtractNameCase{"cancelled", "", ""}, ExtractNameCase{"one character", "a", ""},
                      ExtractNameCase{"a path", "sub/out.txt", "Not extracted: a file name only"},
                      ExtractNameCase{"a control byte", "ab\x01", "Not extracted: a file name only"},
                      ExtractNameCase{"a directory", "DIR", "Not extracted: file access denied"},
                      ExtractNameCase{"the update file", "QFHUPDAT.DAT", "one of the world's own files"},
                      ExtractNameCase{"a name list, any case", "zkt07-5.srt", "one of the world's own files"},
                      ExtractNameCase{"a game data file", "QFHITEMS.dat", "one of the world's own files"}),
    [](const auto& info) { return gvtest::case_name(info.param.what); });

TEST_F(ItemWorld, AFailedExtractWriteSaysSoAndKeepsTheWorkingCopy) {
  // With a limit of 0 even the first byte cannot be written, so the extract fails at its start.
  // The 5 typed before it shows that the working copy outlives the failure.
  FileSizeLimit limit(0);
  keys({X + scan::F4, '5', 13, X + scan::F10, 'B', 'I', 'G', 13});
  items({[] {
           EXPECT_NE(gvtest::screen_dump().find("Not extracted: disk write error"), std::string::npos)
               << gvtest::screen_dump();
           gvtest::type_key('x');
         },
         [] { EXPECT_EQ(gvtest::screen_text_at(21, 4, 2), "5 "); }});
}

// The block is on the disk once its write and flush are done: a date that
// cannot be set back after them is a warning under "Saved", never "Not saved".
TEST_F(ItemWorld, ADateThatCannotBeSetBackIsSavedWithAWarning) {
  write();
  // Empties the notes gathered so far, so that the count of one at the end covers this save alone.
  platform::take_notes();
  // The 1 picks the first call that sets a stamp, which then fails with EPERM.
  platform::inject_failure(platform::FileOp::SetStamp, 1, EPERM);
  keys({X + scan::Down, X + scan::Down, X + scan::F4, '9', '9', 13, X + scan::F8});
  items({[&] {
           const std::string screen = gvtest::screen_dump();
           EXPECT_EQ(gvtest::screen_text_at(37, 12, 5), "Saved") << screen;
           EXPECT_EQ(gvtest::screen_text_at(4, 14, 9), "Warning: ") << screen;
           EXPECT_NE(screen.find("QFHUPDAT.DAT: cannot set the date and time"), std::string::npos) << screen;
           EXPECT_EQ(screen.find("Not saved"), std::string::npos) << screen;
           gvtest::type_key(27);
         },
         [] { gvtest::type_key(27); }});
  platform::clear_injected_failures();
  EXPECT_EQ(on_disk(4, 33, 2), "\x63\x00"s);
  const std::vector<std::string> notes = platform::take_notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("cannot set the date and time"), std::string::npos) << notes[0];
  // The save counts as finished in spite of the warning, so no intent file may remain for a later
  // writer to act on.
  EXPECT_FALSE(std::filesystem::exists("QFHUPDAT.DAT.gvdate"));
}

// A flush that fails after the write (EIO: the kernel may have dropped the
// pages) leaves the block not known to be on the disk: not saved, the
// working copy kept, and a second F8 saves it.
TEST_F(ItemWorld, AFailedFlushIsNotSavedAndTheWorkingCopyIsKept) {
  write();
  platform::take_notes();
  // The journal's flushes come first: its making (file and folder), the entry.
  platform::inject_failure(platform::FileOp::Flush, 4, EIO);
  keys({X + scan::Down, X + scan::Down, X + scan::F4, '9', '9', 13, X + scan::F8});
  items({[&] {
           const std::string screen = gvtest::screen_dump();
           EXPECT_NE(screen.find("Not saved: disk write error"), std::string::npos) << screen;
           EXPECT_NE(screen.find("QFHUPDAT.DAT: the data may not be on the disk (flush: Input/output error)"),
                     std::string::npos)
               << screen;
           gvtest::type_extended(scan::Home);  // any key
         },
         [&] {
           EXPECT_EQ(gvtest::screen_text_at(2, 6, 21), "SPELL #           :99");
           // Only the fourth flush was set to fail, so this second save goes through without
           // clearing the failure first.
           keys({X + scan::F8});
         },
         [&] {
           EXPECT_EQ(gvtest::screen_text_at(37, 12, 5), "Saved");
           gvtest::type_key(27);
         },
         [] { gvtest::type_key(27); }});
  platform::clear_injected_failures();
  EXPECT_EQ(on_disk(4, 33, 2), "\x63\x00"s);
  EXPECT_FALSE(std::filesystem::exists("QFHUPDAT.DAT.gvdate"));
}

// An extract onto a link would change the file it names, in the world or
// out of it: refused, and the link and its file stay as they were.
TEST_F(ItemWorld, F10RefusesANameThatIsALink) {
  std::filesystem::create_directory("elsewhere");
  gvtest::write_file("elsewhere/notes", "notes");
  // The hard link case needs an existing file to link to, and `ItemWorld` itself writes only the
  // update file.
  gvtest::write_file(updfile::kPlayerFile, "players");
  const struct {
    const char* kind;
    std::function<void()> make;
  } cases[] = {
      {"symlink to the update file", [] { std::filesystem::create_symlink(updfile::kUpdateFile, "ab"); }},
      {"symlink out of the folder", [] { std::filesystem::create_symlink("elsewhere/notes", "ab"); }},
      {"dangling symlink", [] { std::filesystem::create_symlink("elsewhere/none", "ab"); }},
      {"hard link to the player file", [] { std::filesystem::create_hard_link(updfile::kPlayerFile, "ab"); }},
  };
  const std::string update_before = gvtest::read_file(updfile::kUpdateFile);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    c.make();
    // `symlink_status` looks at the link and not at its target, so it would notice a link replaced
    // by a regular file. It also works for the dangling link, whose target does not exist.
    const auto status_before = std::filesystem::symlink_status("ab").type();
    keys({X + scan::F10, 'a', 'b', 13});
    items({[] {
             const std::string screen = gvtest::screen_dump();
             EXPECT_NE(screen.find("Not extracted: that name is a link"), std::string::npos) << screen;
             gvtest::type_key('x');
           },
           [] { gvtest::type_key(27); }});
    EXPECT_EQ(std::filesystem::symlink_status("ab").type(), status_before);
    EXPECT_EQ(gvtest::read_file(updfile::kUpdateFile), update_before);
    EXPECT_EQ(gvtest::read_file(updfile::kPlayerFile), "players");
    EXPECT_EQ(gvtest::read_file("elsewhere/notes"), "notes");
    // Opening a dangling link for writing would create the file it names; its absence shows that
    // the name was refused before that.
    EXPECT_FALSE(std::filesystem::exists("elsewhere/none"));
    std::filesystem::remove("ab");
  }
}

TEST_F(ItemWorld, AnExtractOnAFullDiskLeavesNoFileBehind) {
  gvtest::write_file("OLD.TXT", "old extract");
  const auto files_before = std::distance(std::filesystem::directory_iterator("."), {});
  for (const char* name : {"NEW.TXT", "OLD.TXT"}) {
    SCOPED_TRACE(name);
    // The failure is set anew in each round, as it is cleared at the end of the round before.
    // NEW.TXT must not appear at all, and OLD.TXT must keep its old content although the write to
    // replace it failed.
    platform::inject_failure(platform::FileOp::Write, 1, ENOSPC);
    gvtest::type_extended(scan::F10);
    gvtest::type_keys(std::string(name) + "\r");
    items({[] {
             EXPECT_NE(gvtest::screen_dump().find("Not extracted: disk write error"), std::string::npos)
                 << gvtest::screen_dump();
             gvtest::type_key('x');
           },
           [] { gvtest::type_key(27); }});
    platform::clear_injected_failures();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), files_before);
  }
  EXPECT_EQ(gvtest::read_file("OLD.TXT"), "old extract");
}

// ---- texts ----

class TextsWorld : public Records {
 protected:
  void SetUp() override {
    Records::SetUp();
    std::vector<Descriptor> t = {{"TEXT NUMBER", 12, 2}, {"TITLE", 14, 9}};
    for (int k = 3; k <= 43; ++k) t.push_back({"TEXT", static_cast<uint16_t>(23 + 50 * (k - 3)), 50});
    set_layout(fields::kTextsType, t);
    u.add_blanks(2);
    int32_t b = u.add_record(type::Texts, 1);  // 3
    u.set_text_name(b, 13, "Intro");
    text_ = std::string(120, 'a');
    text_[10] = '\x0A';  // a line break
    // The text starts at 22 counted from 0, which is 23 in the first piece's descriptor. Its 120
    // characters fill two pieces of 50 and 20 characters of a third.
    u.set_text_name(b, 22, text_);
    b = u.add_record(type::Texts, 2);  // 4
    u.set_text_name(b, 13, "Empty");
    updfile::type_index().entry[fields::kTextsType] = 3;
    write();
  }
  std::string text_;
};

TEST_F(TextsWorld, TextLayoutFollowsEachTextLoaded) {
  keys({});
  run_steps(editor::edit_texts, {[] {
              EXPECT_EQ(header(), "Block 1    Intro");
              // Number and title plus three pieces make five fields. The last piece is 22 wide,
              // its 20 characters and 2 more; the empty text below keeps one piece of 0 + 2 = 2.
              EXPECT_EQ(fields::field_count(editor::open_layout(9)), 5);
              EXPECT_EQ(fields::descriptor(editor::open_layout(9), 5).width, 22);
              EXPECT_EQ(gvtest::screen_text_at(2, 6, 30), "TEXT              :aaaaaaaaaa·");
              EXPECT_EQ(gvtest::screen_text_at(2, 8, 40), "TEXT              :" + std::string(20, 'a') + " ");
              EXPECT_EQ(gvtest::screen_text_at(2, 9, 1), " ");
              gvtest::type_extended(scan::Right);
            },
            [] {
              EXPECT_EQ(header(), "Block 2    Empty");
              EXPECT_EQ(fields::field_count(editor::open_layout(9)), 3);
              EXPECT_EQ(fields::descriptor(editor::open_layout(9), 3).width, 2);
              EXPECT_EQ(gvtest::screen_text_at(2, 7, 1), " ");
            }});
}

TEST_F(TextsWorld, ExtractWritesThePiecesAndF4DoesNothing) {
  keys({X + scan::F4, X + scan::F10, 'T', '1', 13, 'x', 27});
  EXPECT_TRUE(run_steps(editor::edit_texts));
  std::string piece = text_.substr(0, 50);
  // The line break appears as byte 0xFA, the middle dot of code page 437, which is also the
  // character shown on the screen.
  piece[10] = '\xFA';
  EXPECT_EQ(gvtest::read_file("T1"),
            "1\r\nIntro\r\n" + piece + "\r\n" + std::string(50, 'a') + "\r\n" + std::string(20, 'a') + "\r\n");
}

TEST_F(TextsWorld, InsertSpaceThroughTheLineEditor) {
  // F5 on the first piece, Ins at the start, store: the text grows by one.
  // Ins changes the block itself: Esc leaves the line editor with the gap.
  keys({X + scan::Down, X + scan::Down, X + scan::F5, X + scan::Ins, 27, X + scan::F8, 'x', 27});
  EXPECT_TRUE(run_steps(editor::edit_texts));
  const updfile::Block b = gvtest::read_file_block(updfile::kUpdateFile, 3);
  EXPECT_EQ(b[22], ' ');
  // The block holds 'a' (97) as 97 + 32 = 129, while the gap made by Ins is a plain space. The old
  // first character has moved up by one byte.
  EXPECT_EQ(b[23], 'a' + 32);
  EXPECT_EQ(fields::text_terminator(b), 144);
}

// ---- players ----

class PlayerWorld : public Records {
 protected:
  void SetUp() override {
    Records::SetUp();
    set_layout(updfile::kPlayerKind, {{"PLAYER NUMBER", 12, 2}, {"NAME", 14, 20}, {"RACE", 40, 2}, {"TYPE", 42, 1}});
    u.add_blanks(4);
    int32_t b = u.add_record(type::Items, 1);  // 5: the type byte means nothing here
    u.set_name(b, 13, "Bob");
    u.add_blank();                              // 6
    b = u.add_record(0, 2);                     // 7
    u.set_name(b, 13, "Alice");
    u.add_blanks(2);
    write(updfile::kPlayerFile);
    // The player blocks are on the disk by now. A new builder is needed because adding to the old
    // one would put them into the update file as well.
    u = gvtest::UpdateFileBuilder{};
    u.add_blanks(3);
    write();
  }
  bool players(std::vector<std::function<void()>> steps = {}) {
    return run_steps(editor::edit_players, std::move(steps));
  }
};

// Bob in block 5 is shown as 1, so Alice in block 7 is shown as 3. Their type bytes differ, yet
// Right passes from one to the other, over the blank block 6.
TEST_F(PlayerWorld, StartsAtBlockFiveAndAcceptsAnyRecordStart) {
  keys({});
  players({[] {
             EXPECT_EQ(header(), "Block 1    Bob");
             gvtest::type_extended(scan::Right);
           },
           [] {
             EXPECT_EQ(header(), "Block 3    Alice");
             gvtest::type_extended(scan::Left);
           },
           [] {
             EXPECT_EQ(header(), "Block 1    Bob");
             gvtest::type_extended(scan::Left);  // block 4 is no record start: stays
           },
           [] { EXPECT_EQ(header(), "Block 1    Bob"); }});
}

TEST_F(PlayerWorld, F10DoesNothingAndTypeIsNoLookUp) {
  write_list(1, {{"Dwarf", 3, 4}, {"Elf", 4, 5}});
  keys({X + scan::F10, X + scan::End, X + scan::F2, '3', 13});  // TYPE: a value, no picker
  // E goes to Elf and Right takes its number, 5. TYPE just before had to accept a typed 3 with F2,
  // so the two fields are treated differently in the same run.
  keys({X + scan::Up, X + scan::F2, 'E', X + scan::Right});     // RACE: the races list
  players({[] {
    EXPECT_EQ(gvtest::screen_text_at(2, 7, 20), "TYPE              :3");
    EXPECT_EQ(gvtest::screen_text_at(2, 6, 20), "RACE              :5");
  }});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 4);  // no extract file
}

TEST_F(PlayerWorld, F3OpensList11AndSaveWritesThePlayerFile) {
  write_list(11, {{"Alice", 7, 2}, {"Bob", 5, 1}});
  const std::string update_before = gvtest::read_file(updfile::kUpdateFile);
  keys({X + scan::F3, 'A', X + scan::Right});
  keys({X + scan::Down, X + scan::F4, 'A', 'l', 'i', 'x', 13, X + scan::F8, 'x', 'q'});
  EXPECT_TRUE(players());
  const updfile::Block b = gvtest::read_file_block(updfile::kPlayerFile, 7);
  // The fifth byte was the e of Alice. It has to be zero now, which shows that the shorter name
  // also clears what was behind it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 13, 5), "Alix\x00"s);
  EXPECT_EQ(gvtest::read_file(updfile::kUpdateFile), update_before);
}

// The message names the list, and the key after it leads back to the record that was shown.
TEST_F(PlayerWorld, F3WithoutList11SaysSoAndStays) {
  keys({X + scan::F3});
  players({[] {
             EXPECT_NE(gvtest::screen_dump().find("Name list 11 cannot be read"), std::string::npos);
             gvtest::type_key('x');
           },
           [] { EXPECT_EQ(header(), "Block 1    Bob"); }});
}

}  // namespace
