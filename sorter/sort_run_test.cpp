// The run on small update files: what each list holds, the screen, the
// cases that must not write a list, and the run-time errors.
#include "sorter/sort_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "platform/dosfile.h"
#include "platform/program.h"
#include "platform/video.h"
#include "terminal/pipe.h"
#include "terminal/text.h"
#include "testing/harness.h"
#include "testing/update_fixtures.h"
#include "updfile/block_store.h"

namespace {

using gvtest::read_file;
using gvtest::screen_row_trimmed;
using gvtest::UpdateFileBuilder;
using sorter::ListEntry;
namespace type = updfile::type;

// The tests build an update file in memory, write it, call sort_run and read the lists back from
// disk, so they check the bytes a user of the lists meets and not the tables inside the run. They
// count on a folder without lists from another test: NoPlayerFileNoList11, for one, expects a file
// not to exist.
class SortRunTest : public gvtest::FileTest {
 protected:
  // Blocks 1 and 2, which hold no records.
  UpdateFileBuilder update_file() {
    // With blocks 1 and 2 taken by blanks, the first record added lands in block 3, where the scan
    // begins. The block numbers the tests expect all start from there.
    UpdateFileBuilder u;
    u.add_blanks(2);
    return u;
  }
  // Gives back the block the record landed in. The type must have a row in the position table,
  // because the optional from position_of is used unchecked; tests of types without a row use
  // add_start and set the name by hand. The offset comes from the same table the scan reads, so
  // this helper can't show that an offset is wrong.
  int32_t add_named(UpdateFileBuilder& u, uint8_t t, int16_t number, const std::string& name) {
    const int32_t b = u.add_record(t, number);
    const size_t offset = sorter::position_of(t)->name_offset;
    u.set_name(b, offset, name);
    return b;
  }
  // May be called again with a builder that has grown: the update file is written anew, while the
  // lists of the earlier run stay in the folder until the new ones replace them.
  sorter::RunResult run(const UpdateFileBuilder& u) {
    u.write(updfile::kUpdateFile);
    return sorter::sort_run();
  }
};

// Reads in list order, positions counted from 0 as in the index slots, so a comparison with the
// result checks the order as well as the contents.
std::vector<ListEntry> read_list(int n) {
  sorter::ListReader r = sorter::open_list(n);
  std::vector<ListEntry> out;
  for (int32_t p = 0; p < r.count; ++p) out.push_back(sorter::read_entry(r, p));
  return out;
}

std::vector<int> numbers_of(int n) {
  std::vector<int> out;
  for (const ListEntry& e : read_list(n)) out.push_back(e.number);
  return out;
}

std::vector<int> blocks_of(int n) {
  std::vector<int> out;
  for (const ListEntry& e : read_list(n)) out.push_back(e.block);
  return out;
}

// Takes off the padding at the end alone. A space in front belongs to the name, as in the label "
// Gold", and must survive.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The name may have 40 characters at most: 40 - s.size() is unsigned, so a longer one would wrap
// to a huge count and the string constructor would throw.
std::string pad40(const std::string& s) { return s + std::string(40 - s.size(), ' '); }

// Slots without a value stay 0. The list may not hold more values than there are slots (26, one a
// letter), as the index is not checked.
sorter::LetterSlots slots(std::initializer_list<uint16_t> v) {
  sorter::LetterSlots s{};
  size_t i = 0;
  for (uint16_t x : v) s[i++] = x;
  return s;
}

sorter::LetterSlots all(uint16_t v) {
  sorter::LetterSlots s;
  s.fill(v);
  return s;
}

// Spelled out here and not taken from kLabelListOrder, so that a change of the order there shows
// up as a failing test.
const std::vector<int> kLabelLists = {13, 14, 12, 16, 15};

std::vector<int> with_labels(std::vector<int> lists) {
  lists.insert(lists.end(), kLabelLists.begin(), kLabelLists.end());
  return lists;
}

// ---- the screen ----

TEST_F(SortRunTest, StartScreen) {
  // sort_run also clears the screen before show_start, so the rows are checked from the same
  // beginning as in a real run.
  platform::clear_screen();
  sorter::show_start();
  EXPECT_EQ(screen_row_trimmed(1), "Grimvale Editor 98 Sort Utility");
  EXPECT_EQ(screen_row_trimmed(2), "Activity: Reading Records...");
  EXPECT_EQ(screen_row_trimmed(3), "  Status:");
  // cell_fg takes the column first, then the row. The labels are in colour 15; column 11, just
  // after the ten characters of "Activity: ", begins the changing text in colour 11.
  EXPECT_EQ(gvtest::cell_fg(1, 1), 15);
  EXPECT_EQ(gvtest::cell_fg(1, 2), 15);
  EXPECT_EQ(gvtest::cell_fg(11, 2), 11);
  EXPECT_EQ(gvtest::cell_fg(3, 3), 15);
  // The cursor waits at column 11 of the status row, the place where the first record count is
  // written.
  EXPECT_EQ(platform::where_x(), 11);
  EXPECT_EQ(platform::where_y(), 3);
}

TEST_F(SortRunTest, ProgressLinesWipeLongerTexts) {
  sorter::show_start();
  sorter::show_record_count(12345);
  EXPECT_EQ(screen_row_trimmed(3), "  Status: Record 12345");
  sorter::show_record_count(7);
  EXPECT_EQ(screen_row_trimmed(3), "  Status: Record 7");
  EXPECT_EQ(gvtest::cell_fg(11, 3), 11);
  sorter::show_sort_start();
  // "Pass " goes over columns 11 to 15, where "Recor" stood, and wipes nothing after them. Of
  // "Record 7" the "d 7" therefore stays until the first pass number is written at column 16.
  EXPECT_EQ(screen_row_trimmed(2), "Activity: Sorting...");
  EXPECT_EQ(screen_row_trimmed(3), "  Status: Pass d 7");  // "Pass " covers only the first five
  sorter::show_progress(3);
  EXPECT_EQ(screen_row_trimmed(3), "  Status: Pass 3");
  sorter::show_writing(7, false);
  EXPECT_EQ(screen_row_trimmed(2), "Activity: Writing ZKT07-7.SRT and ZKT07SRT.IDX...");
  EXPECT_EQ(screen_row_trimmed(3), "  Status: Item 3");  // the pass number stays until the first record
  sorter::show_progress(1);
  EXPECT_EQ(screen_row_trimmed(3), "  Status: Item 1");
  // The number starts at column 16, is one digit long and is followed by 35 spaces of wiping, so
  // the cursor ends at column 52.
  EXPECT_EQ(platform::where_x(), 16 + 1 + 35);
}

// Progress lines leave the screen, cursor and colour as the same texts
// written through pipe_write do: numbers that grow and shrink by digits, a
// change of colour, and other writes between them.
TEST_F(SortRunTest, ProgressLinesLeaveWhatTheirTextsWould) {
  // One action in two forms. Both lists of actions run from the same reset screen, so after each
  // step the two screens must be equal.
  struct Step {
    const char* what;
    std::function<void()> shown;     // through the sort utility's own lines
    std::function<void()> expected;  // through pipe_write
  };
  const std::string wipe(35, ' ');
  auto count = [&](int32_t n) {
    return Step{"record count", [n] { sorter::show_record_count(static_cast<size_t>(n)); },
                [n, wipe] {
                  platform::goto_xy(11, 3);
                  // The hex escape ends at the R, which is no hex digit. A text beginning with a
                  // letter from A to F would be taken into the escape and would need a split
                  // literal.
                  terminal::pipe_write("|\x0BRecord " + std::to_string(n) + wipe);
                }};
  };
  // Unlike the record count, this text carries no colour code, so it takes the colour in force.
  // The colour step before the first progress line checks that.
  auto progress = [&](int64_t n) {
    return Step{"progress", [n] { sorter::show_progress(n); },
                [n, wipe] {
                  platform::goto_xy(16, 3);
                  terminal::pipe_write(std::to_string(n) + wipe);
                }};
  };
  // For changes made from outside the progress lines: the same action runs on both sides, so that
  // a difference can come from the progress lines alone.
  auto both = [](const char* what, std::function<void()> f) { return Step{what, f, f}; };
  // The numbers are chosen for how their digits change: 9 to 10 and back alters the length, 5 to 5
  // alters nothing, 5 to 15 adds a digit in front. The largest int64_t ends in 5807, and 9 less
  // ends in 5798, so three digits change at equal length.
  const std::vector<Step> steps = {
      both("start", [] { sorter::show_start(); }),
      count(9),
      count(10),
      count(9),
      count(123456),
      count(5),
      count(5),
      count(15),
      both("highlight", [] { platform::set_highlight(true); }),
      count(16),
      both("no highlight", [] { platform::set_highlight(false); }),
      count(17),
      both("colour", [] { platform::set_foreground(4, true); }),
      progress(77),
      progress(1234567890123),
      progress(3),
      both("a write over the line", [] {
        // Column 20 lies in the blanks behind the number. The next progress line has to wipe the
        // X, so a line that redraws only the digits that differ from the last ones would fail
        // here.
        platform::goto_xy(20, 3);
        platform::write_byte('X');
      }),
      progress(4),
      both("a move", [] { platform::goto_xy(1, 1); }),
      both("a move back", [] { platform::goto_xy(16, 3); }),
      progress(-5),
      progress(-15),
      progress(std::numeric_limits<int64_t>::max()),
      progress(std::numeric_limits<int64_t>::max() - 9),
      progress(6),
  };
  // Each pass resets the screen, runs all the steps in order and keeps a copy of the whole screen
  // after every step. The passes can't be interleaved, as both draw on the one platform screen.
  std::vector<platform::Video> shown, expected;
  for (auto* out : {&shown, &expected}) {
    platform::video_reset();
    for (const Step& st : steps) {
      (out == &shown ? st.shown : st.expected)();
      out->push_back(platform::video());
    }
  }
  // Screens are compared after each step and not just at the end, since a wrong cell could be
  // wiped by a later line. The trace names the step that went wrong.
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(std::to_string(i) + ": " + steps[i].what);
    const platform::Video &a = shown[i], &b = expected[i];
    EXPECT_EQ(a.col, b.col);
    EXPECT_EQ(a.row, b.row);
    EXPECT_EQ(a.attr, b.attr);
    for (int r = 0; r < platform::kScreenRows; ++r)
      for (int c = 0; c < platform::kScreenCols; ++c) {
        EXPECT_EQ(a.cells[r][c].ch, b.cells[r][c].ch) << "row " << r + 1 << " col " << c + 1;
        EXPECT_EQ(a.cells[r][c].attr, b.cells[r][c].attr) << "row " << r + 1 << " col " << c + 1;
        EXPECT_EQ(a.cells[r][c].highlight, b.cells[r][c].highlight) << "row " << r + 1 << " col " << c + 1;
      }
  }
}

// Where no screen is shown, only the last line of each series is written:
// the screen ends as all of them leave it, through runs of every size (the
// numbers of a series grow: records kept, passes, positions written).
TEST_F(SortRunTest, TheLastLineOfEachSeriesLeavesTheScreenAllOfThemDo) {
  // Makes the calls of a run for each size n: counts 1 to n, 1 + n/3 passes, then positions 1 to
  // n. With n = 100 that is 34 passes, then list 5 written as a label list. With n = 0 there is
  // one pass and no record or position, so the pass number stays on the status line.
  const auto a_run = [](sorter::SortProgress& p, std::initializer_list<int> sizes) {
    for (int n : sizes) {
      for (int k = 1; k <= n; ++k) p.record_kept(static_cast<size_t>(k));
      p.sorting();
      for (int pass = 1; pass <= 1 + n / 3; ++pass) p.step(pass);
      p.writing(n % 16 + 1, n > 50);
      for (int i = 1; i <= n; ++i) p.step(i);
    }
  };
  // Flattens the cells into bytes so that two screens compare with one ==. The cursor is not part
  // of it.
  const auto screen = [] {
    const platform::Video& v = platform::video();
    std::vector<uint8_t> cells;
    for (const auto& row : v.cells)
      for (const platform::Cell& c : row) cells.insert(cells.end(), {c.ch, c.attr, static_cast<uint8_t>(c.highlight)});
    return cells;
  };
  // The first element names its type because bare braces give the loop nothing to deduce from. The
  // sizes cover an empty run, one record, growth in digits, and a long run followed by a short
  // one, whose lines must cover the longer texts.
  for (const auto& sizes : {std::initializer_list<int>{0}, {1}, {9, 10, 99, 100}, {12345, 3, 4000}, {70000}}) {
    platform::video_reset();
    sorter::show_start();
    a_run(sorter::sort_screen(), sizes);
    const std::vector<uint8_t> all = screen();
    platform::video_reset();
    sorter::show_start();
    sorter::LastLinesOnly last(sorter::sort_screen());
    a_run(last, sizes);
    // settle comes before the screen is read, just as sort_run calls it before the end text and on
    // its failure path: the closing lines of the series are due on the screen by then.
    last.settle();
    EXPECT_EQ(screen(), all) << gvtest::screen_dump();
  }
}

TEST_F(SortRunTest, LabelListWritingLineEndsInThreeSpaces) {
  platform::goto_xy(1, 2);
  // Fills the row with X so that the end of the wiping can be seen. The 40 characters of the line
  // take columns 11 to 50, the three spaces 51 to 53, and the X at column 54 must still stand.
  terminal::pipe_write(std::string(79, 'X'));
  sorter::show_writing(13, true);
  const std::string line = "Writing ZKT07-13.SRT and ZKT07SRT.IDX...";
  EXPECT_EQ(gvtest::screen_text_at(11, 2, static_cast<int>(line.size()) + 4), line + "   X");
}

TEST_F(SortRunTest, EndText) {
  // The text goes by the cursor's row, not by a fixed one: "Done!" comes two rows below it and the
  // count of records not listed one row further. From row 3 that is row 5, with the cursor left on
  // row 6; the next call gives rows 8 and 9 and leaves row 10, so the third count is on row 13.
  platform::goto_xy(40, 3);
  sorter::show_end(0);
  EXPECT_EQ(screen_row_trimmed(4), "");
  EXPECT_EQ(screen_row_trimmed(5), "Done!  Thanks for using Grimvale Editor!");
  EXPECT_EQ(gvtest::cell_fg(1, 5), 15);
  EXPECT_EQ(platform::where_y(), 6);
  EXPECT_EQ(screen_row_trimmed(6), "");
  sorter::show_end(1);
  EXPECT_EQ(screen_row_trimmed(9), "Not listed: 1 record beyond block 65535");
  sorter::show_end(70000);
  EXPECT_EQ(screen_row_trimmed(13), "Not listed: 70000 records beyond block 65535");
}

TEST_F(SortRunTest, FinalScreenOfARun) {
  UpdateFileBuilder u = update_file();
  add_named(u, type::Races, 1, "Human");
  run(u);
  EXPECT_EQ(screen_row_trimmed(1), "Grimvale Editor 98 Sort Utility");
  // List 15 is the last label list. Its table has positions 0 to 4 and is written from position 1,
  // so the last position reported is 4, which is also its number of entries.
  EXPECT_EQ(screen_row_trimmed(2), "Activity: Writing ZKT07-15.SRT and ZKT07SRT.IDX...");
  EXPECT_EQ(screen_row_trimmed(3), "  Status: Item 4");
  EXPECT_EQ(screen_row_trimmed(4), "");
  EXPECT_EQ(screen_row_trimmed(5), "Done!  Thanks for using Grimvale Editor!");
  for (int r = 6; r <= 25; ++r) EXPECT_EQ(screen_row_trimmed(r), "") << gvtest::screen_dump();
}

// ---- the label lists ----

TEST_F(SortRunTest, LabelLists) {
  UpdateFileBuilder u = update_file();
  // A file of one room is the least that gets the run through to the label lists, and it adds list
  // 3.
  u.add_start(type::Rooms);
  EXPECT_EQ(run(u).lists, with_labels({3}));

  // Label lists 12, 14 and 16 are written from position 0 on and keep label 0 at the front,
  // outside the sorted order; lists 13 and 15 start at position 1 and have no label 0.
  EXPECT_EQ(numbers_of(14), (std::vector<int>{0, 4, 7, 3, 6, 10, 9, 1, 5, 2, 8}));
  EXPECT_EQ(sorter::read_index(14), all(0));
  EXPECT_EQ(numbers_of(15), (std::vector<int>{2, 3, 4, 1}));
  EXPECT_EQ(sorter::read_index(15), all(0));
  EXPECT_EQ(trimmed(read_list(15)[0].name), " Gold");

  EXPECT_EQ(numbers_of(16),
            (std::vector<int>{0, 6, 7, 11, 15, 5, 4, 13, 3, 2, 9, 1, 8, 12, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 10, 14}));
  // A slot holds the position, from 0, of the first name with that letter, and a letter without
  // names takes over the slot before it. U is 0 because "Unknown-0" stands at position 0, ahead of
  // the sorted names; V takes that 0 over, and W begins at position 24.
  EXPECT_EQ(sorter::read_index(16),
            slots({1, 2, 2, 2, 4, 5, 5, 8, 8, 8, 8, 10, 11, 12, 13, 13, 13, 13, 13, 13, 0, 0, 24, 24, 24, 24}));
  EXPECT_EQ(read_list(16)[0].name, pad40("Unknown-0"));
  EXPECT_EQ(blocks_of(16), numbers_of(16));  // the code is both numbers

  const auto abilities = read_list(12);
  ASSERT_EQ(abilities.size(), 155u);
  // Entry 0 is label 0, left in front of the sorted ones. The sorted part begins at entry 1, where
  // names starting with a digit come before those starting with a letter.
  EXPECT_EQ(abilities[0].number, 0);
  EXPECT_EQ(trimmed(abilities[1].name), "2nd Alter Attack Value");
  EXPECT_EQ(trimmed(abilities[2].name), "3rd Alter Attack Value");
  EXPECT_EQ(trimmed(abilities[3].name).substr(0, 1), "A");

  const auto areas = read_list(13);
  ASSERT_EQ(areas.size(), 50u);
  std::vector<int> unknown;
  for (const ListEntry& e : areas) {
    EXPECT_NE(e.number, 0);
    if (e.name.starts_with("Unknown Area-")) unknown.push_back(e.number);
  }
  EXPECT_EQ(unknown, (std::vector<int>{1, 3, 4, 13, 15, 30, 31, 32, 33, 34, 35, 36, 38, 39, 40, 41, 42, 43, 44, 45,
                                       46, 47, 48, 49, 50}));
  EXPECT_EQ(read_file("ZKT07-13.SRT").size(), 50 * 45u);
}

// ---- lists from the update file ----

TEST_F(SortRunTest, ItemsAreSortedByTheirKeys) {
  UpdateFileBuilder u = update_file();
  add_named(u, type::Items, 1, "Shortsword");                    // 3
  const int32_t gap = u.add_blank();                             // 4: not a record start
  // The type byte of a block that is no record start must be ignored. If it counted, the items run
  // would end here and begin again at block 5, and the later list 5 would lose block 3.
  u.set_u8(gap, updfile::kTypeOffset, type::Spells);
  add_named(u, type::Items, 2, "Shortswords");                   // 5
  add_named(u, type::Items, -1, "2nd Blade");                    // 6
  add_named(u, type::Items, 4, "axe");                           // 7
  add_named(u, type::Items, 5, "Axe");                           // 8
  add_named(u, type::Items, 6, "Blackthorn Greatsword of the Weeping Fens!");  // 9: 42 characters
  EXPECT_EQ(run(u).lists, with_labels({5}));

  const auto items = read_list(5);
  // "Shortswords" of block 5 comes before "Shortsword" of block 3: a longer name goes ahead of the
  // name it begins with. "axe" and "Axe" stand together, since case doesn't part them.
  EXPECT_EQ(blocks_of(5), (std::vector<int>{6, 7, 8, 9, 5, 3}));
  EXPECT_EQ(numbers_of(5), (std::vector<int>{-1, 4, 5, 6, 2, 1}));
  // A name of more than 40 characters keeps its first 39, and the mark takes the fortieth place.
  // keep_record reads 41 characters for this, so a name of exactly 40 can be told from a longer
  // one.
  EXPECT_EQ(items[3].name, "Blackthorn Greatsword of the Weeping Fe\x10");
  EXPECT_EQ(items[0].name, pad40("2nd Blade"));
  const std::string bytes = read_file("ZKT07-5.SRT");
  ASSERT_EQ(bytes.size(), 6 * 45u);
  // An entry is 45 bytes and its last two are the record number, so the first entry's -1 is two FF
  // bytes.
  EXPECT_EQ(bytes.substr(43, 2), "\xFF\xFF");
  // A is at position 1 ("axe") and B at 3. C to R have no names and repeat the 3, and S is at 4.
  // "2nd Blade" at position 0 gets no slot, as it starts with no letter.
  EXPECT_EQ(sorter::read_index(5), slots({1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4}));
}

TEST_F(SortRunTest, NamesEndAtAZeroOrTheBlockEnd) {
  UpdateFileBuilder u = update_file();
  add_named(u, type::Races, 1, "");                              // empty: 40 spaces, no slot
  const int32_t full = u.add_record(type::Races, 2);             // no 0 before the end of the block
  u.set_bytes(full, 13, std::string(2048 - 13, 'q'));
  add_named(u, type::Races, 3, "Elf");
  run(u);
  const auto races = read_list(1);
  ASSERT_EQ(races.size(), 3u);
  EXPECT_EQ(races[0].name, std::string(40, ' '));
  EXPECT_EQ(races[1].name, "Elf" + std::string(37, ' '));
  EXPECT_EQ(races[2].name, std::string(39, 'q') + '\x10');
  EXPECT_EQ(sorter::read_index(1), slots({0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
  // A name is 255 characters at most, and ends at the block's end.
  EXPECT_EQ(sorter::record_name(u.block(full), type::Races, 13), std::string(255, 'q'));
  // From offset 2040 the 2048 bytes of a block leave 8 characters. Offset 2048 is one past the end
  // and gives an empty name instead of a read beyond the block.
  EXPECT_EQ(sorter::record_name(u.block(full), type::Races, 2040), std::string(8, 'q'));
  EXPECT_EQ(sorter::record_name(u.block(full), type::Races, 2048), "");
}

TEST_F(SortRunTest, TextsNamesAreStoredShifted) {
  UpdateFileBuilder u = update_file();
  const int32_t hello = u.add_record(type::Texts, 11);
  u.set_text_name(hello, 21, "Hello");
  const int32_t line = u.add_record(type::Texts, 12);
  // The length is given so that the closing zero byte goes into the block too; without it the
  // string would end before that byte.
  u.set_bytes(line, 21, std::string("\x61\x2A\x62\x00", 4));  // a stored 42 is a new line
  const int32_t space = u.add_record(type::Texts, 13);
  u.set_bytes(space, 21, std::string("\x7A\x8F\x20\x91\x00", 5));  // a stored 32 ends it
  const int32_t low = u.add_record(type::Texts, 14);
  u.set_bytes(low, 21, std::string("\x81\x07\x0A\x82\x00", 5));  // low bytes stand for themselves
  run(u);
  const auto texts = read_list(9);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(numbers_of(9), (std::vector<int>{14, 12, 11, 13}));
  // Letters are stored 32 higher, so 81 hex gives "a" (61 hex). The byte 07 comes through
  // unchanged, while a new line, stored as 0A or as 42, shows as FA. The literal is split because
  // b is a hex digit and would join the escape.
  EXPECT_EQ(texts[0].name, pad40("a\x07\xFA" "b"));
  EXPECT_EQ(texts[1].name, pad40("A\xFA" "B"));
  EXPECT_EQ(texts[2].name, pad40("Hello"));
  EXPECT_EQ(texts[3].name, pad40("Zo"));
}

TEST_F(SortRunTest, ActionsTakeTheirNumberFromTheBlockHead) {
  UpdateFileBuilder u = update_file();
  const int32_t bow = u.add_start(type::Actions);
  // An action's number is at offset 0 of the block, so it is set there by hand after add_start. It
  // is read as a signed 16-bit value, which the -2 below checks.
  u.set_i16(bow, 0, 321);
  u.set_name(bow, 11, "Bow deeply");
  const int32_t wave = u.add_start(type::Actions);
  u.set_i16(wave, 0, -2);
  u.set_name(wave, 11, "Wave");
  run(u);
  const auto actions = read_list(10);
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].name, pad40("Bow deeply"));
  EXPECT_EQ(actions[0].number, 321);
  EXPECT_EQ(actions[0].block, 3);
  EXPECT_EQ(actions[1].number, -2);
}

TEST_F(SortRunTest, EveryNumberedKindUsesItsOwnOffsets) {
  // The offsets are written out here because add_named takes them from the table under test: a
  // wrong row there would go unnoticed in the tests that use it.
  struct Kind {
    uint8_t t;
    size_t name_offset;
  } kinds[] = {{type::Races, 13}, {type::Classes, 13}, {type::Shops, 15}, {type::Items, 15},
               {type::Spells, 13}, {type::Monsters, 15}, {type::Messages, 15}};
  UpdateFileBuilder u = update_file();
  std::vector<int> lists;
  for (const Kind& k : kinds) {
    // Number and name both carry the type, so a record that ends up in another kind's list, or a
    // number read from the wrong place, can't match by chance.
    const int32_t b = u.add_record(k.t, static_cast<int16_t>(100 + k.t));
    u.set_name(b, k.name_offset, "Name" + std::to_string(k.t));
    lists.push_back(k.t);
  }
  EXPECT_EQ(run(u).lists, with_labels(lists));
  for (const Kind& k : kinds) {
    const auto list = read_list(k.t);
    ASSERT_EQ(list.size(), 1u) << int(k.t);
    EXPECT_EQ(list[0].name, pad40("Name" + std::to_string(k.t)));
    EXPECT_EQ(list[0].number, 100 + k.t);
  }
}

TEST_F(SortRunTest, RoomsGiveAnEmptyList) {
  UpdateFileBuilder u = update_file();
  u.add_start(type::Rooms);
  // The blank block between the two rooms doesn't split the run. Rooms have a row in the position
  // table but are not marked as listed, so no record is kept and yet finish_run writes the list:
  // no entries, and an index of 26 zero slots of two bytes.
  u.add_blank();
  u.add_start(type::Rooms);
  add_named(u, type::Races, 1, "Human");
  EXPECT_EQ(run(u).lists, with_labels({3, 1}));
  EXPECT_EQ(read_file("ZKT07-3.SRT"), "");
  EXPECT_EQ(read_file("ZKT07S3.IDX"), std::string(52, '\0'));
}

TEST_F(SortRunTest, TwoRunsOfOneTypeTheLaterWins) {
  UpdateFileBuilder u = update_file();
  add_named(u, type::Items, 1, "Mace");
  add_named(u, type::Items, 2, "Flail");
  add_named(u, type::Spells, 1, "Hex");
  add_named(u, type::Items, 9, "Lantern");
  // The result names list 5 twice, as it tells what was made. On disk only the second is left,
  // because keep_written drops the earlier files of the same name before the commit.
  EXPECT_EQ(run(u).lists, with_labels({5, 6, 5}));
  EXPECT_EQ(numbers_of(5), (std::vector<int>{9}));
  EXPECT_EQ(blocks_of(6), (std::vector<int>{5}));
}

TEST_F(SortRunTest, RunAtTheLastBlock) {
  UpdateFileBuilder u = update_file();
  add_named(u, type::Items, 1, "Mace");
  add_named(u, type::Spells, 4, "Gloom");
  // No record start of another type follows the last run, so it is the finish_run after the loop
  // that writes list 6. The tail is one byte short of a block and must not be counted as one.
  u.write(updfile::kUpdateFile, std::string(2047, '\x80'));  // a part block is no block
  EXPECT_EQ(sorter::sort_run().lists, with_labels({5, 6}));
  EXPECT_EQ(blocks_of(6), (std::vector<int>{4}));
}

TEST_F(SortRunTest, OnlyBlockThreeOfAllBlocks) {
  UpdateFileBuilder u = update_file();
  add_named(u, type::Monsters, 3, "Ghoul");
  // Block 3 is read twice, once for the type of the first run and again by the loop, but just the
  // loop keeps records, so it is listed once.
  EXPECT_EQ(run(u).lists, with_labels({7}));
  EXPECT_EQ(blocks_of(7), (std::vector<int>{3}));
}

TEST_F(SortRunTest, BlocksOneAndTwoAreNeverListed) {
  // Record starts there, of the first run's type and of another, change nothing.
  UpdateFileBuilder u;
  add_named(u, type::Items, 1, "Anvil");   // 1
  add_named(u, type::Races, 2, "Dwarf");   // 2
  add_named(u, type::Items, 3, "Mace");    // 3
  EXPECT_EQ(run(u).lists, with_labels({5}));
  EXPECT_EQ(blocks_of(5), (std::vector<int>{3}));
  EXPECT_FALSE(platform::file_exists(sorter::list_file_name(1)));
}

TEST_F(SortRunTest, BlockThreeNeedNotBeARecordStart) {
  // Its type byte names the first run all the same; when the first record
  // start is of another type, that first run is empty and still written.
  struct Case {
    // In the first case block 3 has the type of the record after it, so both belong to one run. In
    // the second its type differs, and the Monsters run ends without a record: list 7 is written
    // empty before list 5.
    uint8_t type_byte;
    std::vector<int> lists;
  } cases[] = {{type::Items, {5}}, {type::Monsters, {7, 5}}};
  for (const Case& c : cases) {
    UpdateFileBuilder u = update_file();
    const int32_t first = u.add_blank();
    u.set_u8(first, updfile::kTypeOffset, c.type_byte);
    add_named(u, type::Items, 1, "Mace");
    EXPECT_EQ(run(u).lists, with_labels(c.lists)) << int(c.type_byte);
    EXPECT_EQ(blocks_of(5), (std::vector<int>{4}));
  }
  EXPECT_EQ(read_file("ZKT07-7.SRT"), "");
}

// ---- the mended cases ----

TEST_F(SortRunTest, RunOfMoreThan4000IsListedWhole) {
  UpdateFileBuilder u = update_file();
  const int count = 4500;
  // All the numbers in the names have four digits, 9999 down to 5500, so text order is number
  // order. The record added last, "Blade 5500" with number 4500 in block 4502, must come first.
  for (int i = 0; i < count; ++i) add_named(u, type::Items, static_cast<int16_t>(i + 1), "Blade " + std::to_string(9999 - i));
  run(u);
  const auto items = read_list(5);
  ASSERT_EQ(items.size(), static_cast<size_t>(count));
  EXPECT_EQ(items.front().number, count);
  EXPECT_EQ(items.back().number, 1);
  EXPECT_EQ(items.front().block, count + 2);
  // Slot 1 is the letter B, and the first of these names is at position 0.
  EXPECT_EQ(sorter::read_index(5)[1], 0);
}

TEST_F(SortRunTest, RecordsBeyondBlock65535AreLeftOutAndCounted) {
  auto item = [](int16_t number, const std::string& name) {
    updfile::Block b = gvtest::record_block(type::Items, number);
    std::copy(name.begin(), name.end(), b.begin() + 15);
    return b;
  };
  // 65535 is the last number that fits the list's 16 bits and is still listed. Cut to 16 bits,
  // block 65536 would become 0 and 65538 would become 2, so these two are counted and not listed.
  gvtest::write_sparse_file(updfile::kUpdateFile, 65538,
                            {{3, item(1, "Near")}, {65535, item(2, "Last")}, {65536, item(3, "Past")},
                             {65538, item(4, "Far")}});
  const sorter::RunResult r = sorter::sort_run();
  EXPECT_EQ(r.left_out, 2);
  EXPECT_EQ(r.lists, with_labels({5}));
  EXPECT_EQ(blocks_of(5), (std::vector<int>{65535, 3}));
  EXPECT_EQ(screen_row_trimmed(5), "Done!  Thanks for using Grimvale Editor!");
  EXPECT_EQ(screen_row_trimmed(6), "Not listed: 2 records beyond block 65535");
}

TEST_F(SortRunTest, TypesWithoutPositionsWriteNoList) {
  UpdateFileBuilder u = update_file();
  add_named(u, type::Items, 1, "Mace");
  // Each of these types ends the run before it, yet gets no list of its own, as position_of has no
  // row for it. The items run is therefore split in two and list 5 is made twice.
  for (const uint8_t t : std::initializer_list<uint8_t>{12, 11, 16, 17, 200, 0}) {
    const int32_t b = u.add_start(t);
    u.set_name(b, 13, "Stray");
  }
  add_named(u, type::Items, 2, "Flail");
  EXPECT_EQ(run(u).lists, with_labels({5, 5}));
  for (int n : {0, 11, 17, 200}) {
    EXPECT_FALSE(platform::file_exists(sorter::list_file_name(n))) << n;
    EXPECT_FALSE(platform::file_exists(sorter::index_file_name(n))) << n;
  }
  // The sizes are those of the label lists: stray records of types 12 and 16 must not take the
  // place of the lists with those numbers.
  EXPECT_EQ(read_list(12).size(), 155u);
  EXPECT_EQ(read_list(16).size(), 26u);
  EXPECT_EQ(numbers_of(5), (std::vector<int>{2}));
}

TEST_F(SortRunTest, UpdateFileShorterThanThreeBlocks) {
  for (int blocks : {0, 1, 2}) {
    UpdateFileBuilder u;
    u.add_blanks(blocks);
    // The four bytes at the end are no whole block, so the file still counts fewer than three and
    // the run must stop before it reads block 3.
    u.write(updfile::kUpdateFile, "tail");
    try {
      sorter::sort_run();
      FAIL() << blocks;
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.code, platform::dos::kDiskRead);
      EXPECT_NE(e.what.find("QFHUPDAT.DAT"), std::string::npos) << e.what;
    }
  }
}

TEST_F(SortRunTest, MissingUpdateFile) {
  try {
    sorter::sort_run();
    FAIL();
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kFileNotFound);
    EXPECT_NE(e.what.find("QFHUPDAT.DAT"), std::string::npos) << e.what;
  }
}

TEST_F(SortRunTest, ListThatCannotBeCreated) {
  UpdateFileBuilder u = update_file();
  add_named(u, type::Races, 1, "Human");
  add_named(u, type::Items, 1, "Mace");
  // A folder with the list's name stands in the way of the file. The races run comes first, so one
  // list is finished by then and must be in place although the run ends with the error.
  ASSERT_EQ(::mkdir("ZKT07-5.SRT", 0755), 0);
  try {
    run(u);
    FAIL();
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kAccessDenied);
    EXPECT_NE(e.what.find("ZKT07-5.SRT"), std::string::npos) << e.what;
  }
  EXPECT_EQ(read_list(1).size(), 1u);  // finished before the failure
}

// Every file of the folder but the update file, by name.
std::map<std::string, std::string> lists_here() {
  // Keyed by name with the whole contents, so two of these maps compare entire folders: a
  // temporary file left behind would show as one entry more.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.path().filename() != updfile::kUpdateFile) files[e.path().filename()] = gvtest::read_file(e.path());
  return files;
}

// A run that fails while it writes (a full disk, an i/o error, a flush or a
// rename that fails) leaves every list and index as the last run wrote them,
// and no half-made file: the picker never meets an empty list beside an old
// index.
TEST_F(SortRunTest, AFailedWriteLeavesTheOldListsAndIndexesWhole) {
  UpdateFileBuilder u = update_file();
  add_named(u, type::Races, 1, "Human");
  add_named(u, type::Items, 1, "Mace");
  add_named(u, type::Items, 2, "Axe");
  run(u);
  const std::map<std::string, std::string> before = lists_here();
  add_named(u, type::Items, 3, "Dagger");
  const struct {
    const char* name;
    platform::FileOp op;
    // Counts the operations of that kind from 1. Files are made in the order races list, races
    // index, items list, items index, so the fourth create is the items index and the third rename
    // the items list.
    int nth;
    int err;
  } cases[] = {
      {"disk full on the items list", platform::FileOp::Write, 3, ENOSPC},  // races list, races index, items list
      {"disk full on the items index", platform::FileOp::Write, 4, ENOSPC},
      {"flush of the races list", platform::FileOp::Flush, 1, EIO},
      {"create of the items index", platform::FileOp::Create, 4, EIO},
      {"rename of the items list", platform::FileOp::Rename, 3, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::inject_failure(c.op, c.nth, c.err);
    try {
      run(u);
      ADD_FAILURE() << "no error";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.code, platform::dos::kDiskWrite) << e.what;
    }
    // Cleared before the folder is read, so that no failure still waiting can reach the next case.
    platform::clear_injected_failures();
    std::map<std::string, std::string> after = lists_here();
    // The map is not const because after[name] is used below: a file that is gone gives an empty
    // string there, which differs from the old bytes.
    EXPECT_EQ(after.size(), before.size());
    // The races list and index may be done before the failure; the rest is old.
    for (const auto& [name, bytes] : before)
      EXPECT_TRUE(after[name] == bytes || name == "ZKT07-1.SRT" || name == "ZKT07S1.IDX") << name;
  }
  run(u);
  EXPECT_EQ(numbers_of(5), (std::vector<int>{2, 3, 1}));
}

// The run writes every list and index before it puts any in place, and
// flushes the folder once, after the last: a flush that fails on the second
// list leaves the first one old too, and a folder that cannot be flushed is
// told while every list is in place.
// The lists and indexes are flushed all at once, the folder once after
// their renames: two waits for the disk, however many lists.
TEST_F(SortRunTest, AllListsAreFlushedTogetherThenTheFolder) {
  UpdateFileBuilder u = update_file();
  add_named(u, type::Races, 1, "Human");
  add_named(u, type::Items, 1, "Mace");
  add_named(u, type::Spells, 1, "Mend");
  platform::reset_flush_count();
  // Each list is made once here, so the files are twice the lists: 3 from the update file and 5
  // label lists give 16 files, and 17 flushes with the folder's. Were a list made twice, its
  // dropped files would be counted too.
  const size_t files = 2 * run(u).lists.size();
  EXPECT_EQ(platform::flush_count().flushes, static_cast<int64_t>(files) + 1);
  EXPECT_EQ(platform::flush_count().waits, 2);
}

TEST_F(SortRunTest, TheListsArePutInPlaceTogetherOnceAllAreWritten) {
  UpdateFileBuilder u = update_file();
  add_named(u, type::Races, 1, "Human");
  add_named(u, type::Items, 1, "Mace");
  // 7 lists give 14 files. The second run makes lists 1 and 5 twice, but the replaced ones are
  // dropped before the commit, so it flushes 14 files again and the folder's flush is the 15th.
  const size_t files = 2 * run(u).lists.size();
  const std::map<std::string, std::string> before = lists_here();
  add_named(u, type::Races, 2, "Elf");  // second runs of races and items: each list made twice,
  add_named(u, type::Items, 2, "Axe");  // the later one kept

  platform::inject_failure(platform::FileOp::Flush, 3, EIO);  // the items list, after both races files
  EXPECT_THROW(run(u), platform::RunError);
  platform::clear_injected_failures();
  // Even the races files, flushed before the failure, are still the old ones: no file is renamed
  // until all of them are flushed.
  EXPECT_EQ(lists_here(), before);

  // Empties the notes gathered so far, so that the one counted below comes from this run.
  platform::take_notes();
  platform::inject_failure(platform::FileOp::Flush, static_cast<int>(files) + 1, EIO);  // the folder's
  EXPECT_NO_THROW(run(u));
  platform::clear_injected_failures();
  const std::vector<std::string> notes = platform::take_notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("flush of its folder"), std::string::npos) << notes[0];
  EXPECT_EQ(numbers_of(1), (std::vector<int>{2}));
  EXPECT_EQ(numbers_of(5), (std::vector<int>{2}));
  EXPECT_EQ(lists_here().size(), before.size());  // no temporary file left
}

TEST_F(SortRunTest, StrangeUpdateFilesAreListedSafely) {
  // The seed is fixed and the generator's numbers are laid down by the C++ standard, so a failing
  // round comes back the same.
  std::mt19937 rng(7);
  for (int round = 0; round < 30; ++round) {
    UpdateFileBuilder u;
    const int32_t blocks = 3 + static_cast<int32_t>(rng() % 40);
    for (int32_t n = 1; n <= blocks; ++n) {
      updfile::Block b;
      for (uint8_t& x : b) x = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());  // names of any length
      if (rng() % 2) b[updfile::kStartMarkerOffset] = updfile::kStartMarker;
      // Two out of three types are 0 to 11, which mixes listed kinds with types that get no list;
      // the others can be any byte.
      b[updfile::kTypeOffset] = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : rng() % 12);
      u.add(b);
    }
    u.write(updfile::kUpdateFile, std::string(rng() % 2048, '\x80'));
    const sorter::RunResult r = sorter::sort_run();
    for (int n : r.lists) {
      // There is no player file here, so list 11 can't be made, and a stray type of 17 or more
      // must not give a list.
      ASSERT_TRUE(n >= 1 && n <= 16 && n != 11) << n;
      EXPECT_EQ(read_file(sorter::list_file_name(n)).size() % 45, 0u);
      // In the label lists the block field holds the label's code, not a block of the file, so the
      // check against the blocks is for lists 1 to 10.
      if (n > 10) continue;
      for (const ListEntry& e : read_list(n)) {
        const updfile::Block& b = u.block(e.block);
        EXPECT_TRUE(updfile::is_record_start(b));
        EXPECT_EQ(updfile::record_type(b), n);
      }
    }
  }
}

// ---- into memory ----

// The lists sort_lists hands over are the bytes sort_run writes, the later of
// two lists of one number winning as on the disk; it writes no file itself.
TEST_F(SortRunTest, ListsIntoMemoryAreTheBytesTheRunWrites) {
  std::mt19937 rng(11);
  for (int round = 0; round < 12; ++round) {
    UpdateFileBuilder u = update_file();
    for (int i = 0; i < 30; ++i) {
      const uint8_t t = static_cast<uint8_t>(1 + rng() % 10);
      std::string name;
      // Names have 0 to 44 bytes, on both sides of the 40 a list keeps. Zero is left out, as it
      // would end the name early.
      for (size_t k = rng() % 45; k > 0; --k) name += static_cast<char>(1 + rng() % 255);
      if (t == type::Rooms) u.add_start(t);
      else add_named(u, t, static_cast<int16_t>(rng()), name);
    }
    UpdateFileBuilder players;
    players.pad_to(4);
    const int32_t p = players.add_record(0, 5);
    players.set_name(p, 13, "zed");
    players.write(updfile::kPlayerFile);
    u.write(updfile::kUpdateFile);

    // sort_lists and ListsFromBlocks expect the store to be started by the caller, and reading is
    // enough for them. It is closed again before sort_run, which starts the store itself.
    updfile::init_store(updfile::StoreAccess::ReadOnly);
    std::map<int, sorter::ListBytes> made;
    std::vector<int> order;
    std::vector<sorter::ListBytes> in_order;
    const sorter::RunResult r = sorter::sort_lists([&](sorter::ListBytes&& l) {
      order.push_back(l.n);
      // Copied before the next line moves the list away. The map then keeps the later of two lists
      // with one number, which is what keep_written does for the files.
      in_order.push_back(l);
      made[l.n] = std::move(l);
    });
    // The same from the blocks given one by one, from block 1 on.
    std::vector<sorter::ListBytes> given;
    // Kept in a variable of the sink's own type because ListsFromBlocks stores its address until
    // finish. A lambda handed over directly would be turned into a temporary that is gone after
    // the constructor.
    const sorter::ListSink to_given = [&](sorter::ListBytes&& l) { given.push_back(std::move(l)); };
    sorter::ListsFromBlocks from_blocks(to_given);
    for (int32_t n = 1; n <= updfile::block_count(updfile::kUpdateFile); ++n)
      from_blocks.block(n, updfile::read_block(updfile::kUpdateFile, n));
    EXPECT_EQ(from_blocks.finish().lists, order);
    updfile::close_store();
    ASSERT_EQ(given.size(), in_order.size());
    for (size_t i = 0; i < given.size(); ++i) {
      EXPECT_EQ(given[i].n, in_order[i].n);
      EXPECT_EQ(given[i].list, in_order[i].list) << "list " << given[i].n;
      EXPECT_EQ(given[i].index, in_order[i].index) << "list " << given[i].n;
    }
    EXPECT_EQ(r.lists, order);
    for (const auto& [n, l] : made) EXPECT_FALSE(platform::file_exists(sorter::list_file_name(n))) << n;

    EXPECT_EQ(sorter::sort_run().lists, order);
    for (const auto& [n, l] : made) {
      EXPECT_EQ(l.list, read_file(sorter::list_file_name(n))) << "list " << n;
      EXPECT_EQ(l.index, read_file(sorter::index_file_name(n))) << "index " << n;
      // The files are removed so that the next round's check that the memory runs write none
      // starts from a folder without them.
      std::remove(sorter::list_file_name(n).c_str());
      std::remove(sorter::index_file_name(n).c_str());
    }
  }
}

// ---- list 11 ----

TEST_F(SortRunTest, PlayerListFromThePlayerFile) {
  UpdateFileBuilder u = update_file();
  add_named(u, type::Races, 1, "Human");
  UpdateFileBuilder players;
  // This record is in block 1, ahead of the first block the player scan looks at, so it must not
  // be in the list.
  const int32_t early = players.add_record(0, 99);  // blocks 1 to 4 hold no players
  players.set_name(early, 13, "Early");
  players.pad_to(4);
  for (auto [number, name] : {std::pair<int16_t, const char*>{7, "Morwen"}, {3, "aldric"}, {12, "Bran"}}) {
    const int32_t b = players.add_record(0, number);
    players.set_name(b, 13, name);
    players.add_blank();
  }
  players.write(updfile::kPlayerFile);
  EXPECT_EQ(run(u).lists, with_labels({1, 11}));
  EXPECT_EQ(numbers_of(11), (std::vector<int>{3, 12, 7}));
  // After the padding, Morwen is in block 5, aldric in 7 and Bran in 9, with a blank after each
  // that the scan has to pass over.
  EXPECT_EQ(blocks_of(11), (std::vector<int>{7, 9, 5}));
  EXPECT_EQ(read_list(11)[0].name, pad40("aldric"));
  // Slot 12 is the letter M, counted from A as 0, and Morwen is at position 2.
  EXPECT_EQ(sorter::read_index(11)[12], 2);
}

TEST_F(SortRunTest, PlayerFileWithoutPlayers) {
  UpdateFileBuilder u = update_file();
  add_named(u, type::Races, 1, "Human");
  UpdateFileBuilder players;
  // The file exists but ends before the first player block, so the scan loop doesn't run once.
  // List 11 is still written, empty; it is left out just when there is no player file.
  players.add_blanks(3);
  players.write(updfile::kPlayerFile);
  EXPECT_EQ(run(u).lists, with_labels({1, 11}));
  EXPECT_EQ(read_file("ZKT07-11.SRT"), "");
}

TEST_F(SortRunTest, NoPlayerFileNoList11) {
  UpdateFileBuilder u = update_file();
  add_named(u, type::Races, 1, "Human");
  EXPECT_EQ(run(u).lists, with_labels({1}));
  EXPECT_FALSE(platform::file_exists("ZKT07-11.SRT"));
}

}  // namespace
