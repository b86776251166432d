// Each check on a small fixture that shows its fault: the sample world with
// one thing spoiled, or a few blocks built for the case.
#include "checker/world_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "fields/layout.h"
#include "platform/journal_format.h"
#include "platform/le.h"
#include "sorter/name_list.h"
#include "sorter/sort_run.h"
#include "testing/harness.h"
#include "testing/update_fixtures.h"
#include "testing/world_fixtures.h"
#include "updfile/block_store.h"
#include "updfile/type_index.h"

namespace {

namespace fs = std::filesystem;
using checker::Check;
using checker::Report;
using updfile::kPlayerFile;
using updfile::kUpdateFile;
namespace type = updfile::type;

// The text lines of one check's findings.
std::vector<std::string> lines_of(const Report& r, Check c) {
  // Keeps the report's order, which the tests compare too, and leaves out the other checks, so
  // that a spoiled file may cause findings elsewhere without failing the test.
  std::vector<std::string> out;
  for (const checker::Finding& f : r.findings)
    if (f.check == c) out.push_back(checker::text_line(f));
  return out;
}

// Used for exact comparisons of a whole report, and as the message of a failed one, where it shows
// what the other checks said.
std::string all_lines(const Report& r) {
  std::string out;
  for (const checker::Finding& f : r.findings) out += checker::text_line(f) + "\n";
  return out;
}

// Opened for reading and writing, which keeps the rest of the file; opened for writing alone it
// would be emptied first. The file must be there already.
void put_block(const std::string& file, int32_t n, const updfile::Block& b) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  // Blocks count from 1: block 3 begins at byte 4096.
  f.seekp(static_cast<std::streamoff>(n - 1) * updfile::kBlockSize);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The block count is set by hand before the build. The store is closed at the end, as check_world
// opens it anew for reading only.
void build_type_index() {
  updfile::init_store();
  updfile::type_index().update_block_count = updfile::block_count(kUpdateFile);
  updfile::build_type_index();
  updfile::close_store();
}

// The sample world as the three programs leave it: lists sorted, the type
// index built, the game files as gvworld made them.
class SampleWorldCheck : public gvtest::FileTest {
 protected:
  // The order matters: the lists and the index are made from the world files, so those are written
  // first. A test that spoils something after this leaves lists and index as they were for the
  // unspoiled world.
  void SetUp() override {
    FileTest::SetUp();
    gvtest::write_sample_world();
    sorter::sort_run();
    build_type_index();
    // For field() below, which looks up descriptors before the check runs; check_world puts fresh
    // layouts in their place.
    fields::load_field_layouts();
    fields::load_player_layout();
  }

  // The first record start of a type in a file, from block 3 (players: 5).
  int32_t first_of(int t, const std::string& file = kUpdateFile) {
    const int32_t blocks = static_cast<int32_t>(fs::file_size(file) / updfile::kBlockSize);
    // Beginning at 3 also skips a record start that a test has put into block 1 or 2.
    for (int32_t n = 3; n <= blocks; ++n) {
      const updfile::Block b = gvtest::read_file_block(file, n);
      // A negative t takes any record start, for the player file, where the type does not matter.
      if (updfile::is_record_start(b) && (t < 0 || updfile::record_type(b) == t)) return n;
    }
    // Marks the test as failed but lets it go on, with block 0.
    ADD_FAILURE() << "no record of type " << t;
    return 0;
  }
  // The descriptor of a named field of a layout table.
  fields::Descriptor field(int table, const std::string& name) {
    // Fields count from 1, and the name must match in full.
    for (int s = 1; s <= fields::field_count(table); ++s)
      if (fields::descriptor(table, s).name == name) return fields::descriptor(table, s);
    ADD_FAILURE() << "no field " << name << " in table " << table;
    return {};
  }
  // Changes two bytes and writes the whole block back, so the rest of the record stays as it was.
  void set_i16(const std::string& file, int32_t n, size_t offset, int16_t v) {
    updfile::Block b = gvtest::read_file_block(file, n);
    platform::put_i16(b, offset, v);
    put_block(file, n, b);
  }
  void set_field(int table, const std::string& name, int32_t n, int16_t v, const std::string& file = kUpdateFile) {
    // A descriptor's position counts from 1 and an offset from 0: a field at position 72 is
    // written at offset 71.
    set_i16(file, n, field(table, name).position - 1u, v);
  }
  // The part of a finding's line that names an item, built from the block as it stands in the
  // file; 15 is the offset of an item's name.
  std::string record_head(int32_t n) {
    const updfile::Block b = gvtest::read_file_block(kUpdateFile, n);
    return "block " + std::to_string(n) + ": item " + std::to_string(updfile::record_number(b)) + " \"" +
           sorter::record_name(b, type::Items, 15) + "\"";
  }
};

// The ground for the tests below: since the unspoiled world gives no line at all, what they find
// comes from what they changed.
TEST_F(SampleWorldCheck, TheSampleWorldIsClean) {
  const Report r = checker::check_world();
  EXPECT_EQ(all_lines(r), "");
  EXPECT_EQ(checker::summary_line(r), "gvcheck: 0 problems, 0 notes");
}

TEST_F(SampleWorldCheck, AMissingTypeIndexIsANoteOnly) {
  fs::remove(updfile::kTypeIndexFile);
  const Report r = checker::check_world();
  // Compares all lines, so the missing file must not make the lists, references or the conversion
  // preview complain.
  EXPECT_EQ(all_lines(r), "ZKT07.IDX: missing: gvedit and gvconv build it from QFHUPDAT.DAT\n");
  EXPECT_EQ(checker::problem_count(r), 0);
  // The check must not build the index it misses, though it works out what a build would give.
  EXPECT_FALSE(fs::exists(updfile::kTypeIndexFile));
}

TEST_F(SampleWorldCheck, AStaleTypeIndexNamesTheRunAndTheEntry) {
  std::string idx = gvtest::read_file(updfile::kTypeIndexFile);
  // Entries are two bytes each, low byte first, and the items' is at offset 8. Its value is taken
  // before the next lines overwrite it.
  const uint16_t items = platform::get_u16(std::span(reinterpret_cast<const uint8_t*>(idx.data()), 20), 8);
  // Low byte 120 and high byte 0 make the entry read 120.
  idx[8] = 120;
  idx[9] = 0;
  idx[2] = 0;  // classes: none
  idx[3] = 0;
  gvtest::write_file(updfile::kTypeIndexFile, idx);
  const Report r = checker::check_world();
  const std::vector<std::string> lines = lines_of(r, Check::TypeIndex);
  ASSERT_EQ(lines.size(), 2u) << all_lines(r);
  // Cut at the first " (", which leaves out the advice on what to delete and compares the fault
  // alone.
  EXPECT_EQ(lines[0].substr(0, lines[0].find(" (")),
            "ZKT07.IDX: stale: classes start at block " + std::to_string(first_of(type::Classes)) +
                ", the index says none");
  EXPECT_EQ(lines[1].substr(0, lines[1].find(" (")),
            "ZKT07.IDX: stale: items start at block " + std::to_string(items) + ", the index says 120");
  // The conversion preview, made with the index as gvconv would use it, says so.
  const std::vector<std::string> games = lines_of(r, Check::GameFiles);
  ASSERT_EQ(games.size(), 1u) << all_lines(r);
  EXPECT_EQ(games[0], "ZKT07.IDX: the conversion preview used this stale index, as gvconv would: what it misses is "
                      "left out (delete ZKT07.IDX and check again)");
  // Exactly one of the findings does not count as a problem.
  EXPECT_EQ(checker::problem_count(r), static_cast<int>(r.findings.size()) - 1);
}

// With 12 bytes of 20 the check stops at the size: one line, and no entries called stale after it.
TEST_F(SampleWorldCheck, AShortTypeIndex) {
  gvtest::write_file(updfile::kTypeIndexFile, std::string(12, '\0'));
  const std::vector<std::string> lines = lines_of(checker::check_world(), Check::TypeIndex);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "ZKT07.IDX: 12 bytes, shorter than the 20 of a type index: gvedit and gvconv end with runtime error "
                      "100 (delete it, gvedit builds it anew)");
}

TEST_F(SampleWorldCheck, ANameChangedSinceGvsortMakesItsListStale) {
  const int32_t n = first_of(type::Items);
  gvtest::UpdateFileBuilder u;
  updfile::Block b = gvtest::read_file_block(kUpdateFile, n);
  b[15] = 'Z';  // the name's first letter: another place in the list, another index
  put_block(kUpdateFile, n, b);
  const Report r = checker::check_world();
  // The name keeps its length, so both files keep their size and the text says "differs" instead
  // of naming byte counts. Lists of other kinds are untouched and give no line.
  const std::vector<std::string> lines = lines_of(r, Check::NameLists);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "ZKT07-5.SRT: stale: differs from what gvsort would write now: run gvsort",
                       "ZKT07S5.IDX: stale: differs from what gvsort would write now: run gvsort"}))
      << all_lines(r);
  // gvsort puts it right.
  sorter::sort_run();
  EXPECT_EQ(lines_of(checker::check_world(), Check::NameLists), std::vector<std::string>{});
}

TEST_F(SampleWorldCheck, MissingAndLeftOverLists) {
  // The race list is one of the two the editor needs to start, so its line carries the longer
  // text; its index stays and gives none.
  fs::remove(sorter::list_file_name(1));
  // Here the index alone goes. Its line has no such addition, since the addition goes with list
  // files.
  fs::remove(sorter::index_file_name(6));
  gvtest::write_file(sorter::list_file_name(11), std::string(45, 'x'));  // no change: players exist
  // Turns list 11 and its index, made by the sort in SetUp, into leftovers. The list's contents do
  // not matter, as a leftover is known by its being there.
  fs::remove(kPlayerFile);
  const Report r = checker::check_world();
  const std::vector<std::string> lines = lines_of(r, Check::NameLists);
  // The lines come by list number, 1, 6 and then 11, and for each number the list before its
  // index.
  ASSERT_EQ(lines.size(), 4u) << all_lines(r);
  EXPECT_EQ(lines[0], "ZKT07-1.SRT: missing: run gvsort (gvedit and gvconv do not start without it)");
  EXPECT_EQ(lines[1], "ZKT07S6.IDX: missing: run gvsort");
  EXPECT_EQ(lines[2].substr(0, 71), "ZKT07-11.SRT: stale: there is no QFHUSERS.DAT, so gvsort writes no such");
  EXPECT_EQ(lines[3].substr(0, 24), "ZKT07S11.IDX: stale: the");
}

TEST_F(SampleWorldCheck, ADanglingReferenceNamesFileBlockRecordAndField) {
  const int32_t n = first_of(type::Items);
  // The fields are set in the opposite order to the lines expected below, which follow the layout:
  // WORN ON stands before CAST SPELL #.
  set_field(type::Items, "CAST SPELL #", n, 999);
  // Codes of worn slots end at 25, so 30 is out of range; this kind of field is checked against a
  // table of codes and not against records.
  set_field(type::Items, "WORN ON", n, 30);
  const Report r = checker::check_world();
  const std::vector<std::string> lines = lines_of(r, Check::References);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "QFHUPDAT.DAT: " + record_head(n) + ": WORN ON: 30 is no code of the worn slots (0 to 25)",
                       "QFHUPDAT.DAT: " + record_head(n) + ": CAST SPELL #: spell 999 does not exist"}))
      << all_lines(r);
  // The changed fields disturb no earlier check, so the report's first finding is the one for WORN
  // ON.
  const checker::Finding& f = r.findings.front();
  EXPECT_EQ(f.block, n);
  EXPECT_EQ(f.kind, "item");
}

TEST_F(SampleWorldCheck, APlayersReferenceIsChecked) {
  const int32_t n = first_of(-1, kPlayerFile);
  // The player layout is a table like the others, looked up by kPlayerKind, but the block is in
  // another file, so the file is named too.
  set_field(updfile::kPlayerKind, "WEAPON", n, 4321, kPlayerFile);
  const std::vector<std::string> lines = lines_of(checker::check_world(), Check::Players);
  ASSERT_EQ(lines.size(), 1u);
  // The start and the end of the line are compared apart, which leaves the player's own number and
  // name in the middle open.
  EXPECT_EQ(lines[0].rfind("QFHUSERS.DAT: block " + std::to_string(n) + ": player ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(": WEAPON: item 4321 does not exist"), std::string::npos) << lines[0];
}

TEST_F(SampleWorldCheck, APendingConversionIsCountedByKind) {
  const int32_t item = first_of(type::Items);
  const int32_t spell = first_of(type::Spells);
  // Three items in a row and one spell, so that the counts differ and both plural and singular are
  // seen.
  for (int32_t n : {item, item + 1, item + 2, spell}) {
    updfile::Block b = gvtest::read_file_block(kUpdateFile, n);
    // Makes sure that the blocks after the first item are records as well; the count of 3 below
    // depends on it.
    ASSERT_TRUE(updfile::is_record_start(b));
    b[40] ^= 0x55;  // inside every converted kind's record, no name or reference
    put_block(kUpdateFile, n, b);
  }
  const Report r = checker::check_world();
  const std::vector<std::string> lines = lines_of(r, Check::GameFiles);
  ASSERT_EQ(lines.size(), 2u) << all_lines(r);
  // Just the beginning is compared, up to the count and the kind; what follows it is left open.
  EXPECT_EQ(lines[0].substr(0, 42), "QFHITEMS.dat: gvconv would change 3 items ");
  EXPECT_EQ(lines[1].substr(0, 42), "QFHSPELS.dat: gvconv would change 1 spell ");
  // The same counts are kept in the report as one text, which the summary line then takes up.
  EXPECT_EQ(r.conversions, "gvconv would change 3 items, 1 spell");
  EXPECT_NE(checker::summary_line(r).find("; gvconv would change 3 items, 1 spell"), std::string::npos);
}

TEST_F(SampleWorldCheck, MissingAndShortGameFiles) {
  fs::remove("QFHRACE.dat");
  // Page 0 fills bytes 0 to 511, and a whole page 1 would need 1024, so 600 bytes are too few.
  fs::resize_file("QFHSPELS.dat", 600);
  const std::vector<std::string> lines = lines_of(checker::check_world(), Check::GameFiles);
  // The lines come in the check's own order of files, spells before races, not in the order they
  // are spoiled above.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "QFHSPELS.dat: 600 bytes, no page 1 in pages of 512: gvconv ends with runtime error 100",
                       "QFHRACE.dat: missing: gvconv ends with runtime error 2"}));
}

TEST_F(SampleWorldCheck, PlayerFileFraming) {
  updfile::Block b = gvtest::read_file_block(kPlayerFile, first_of(-1, kPlayerFile));
  put_block(kPlayerFile, 2, b);                                  // before block 5
  // first_of begins at block 3, so it still finds the original and not the copy just put into
  // block 2.
  put_block(kPlayerFile, first_of(-1, kPlayerFile) + 1, b);      // the same number again
  const std::vector<std::string> lines = lines_of(checker::check_world(), Check::Players);
  // Two lines and not three: the copy in block 2 is dropped before numbers are compared, so it
  // counts as an early start but not as a duplicate too.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("QFHUSERS.DAT: block 2: player "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("a record start before block 5"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" again: player "), std::string::npos) << lines[1];
}

// A world's files left as they were, and nothing made beside them.
TEST_F(SampleWorldCheck, ReadsOnly) {
  // With the index gone, a check that built it on the way would leave a new file and be caught.
  fs::remove(updfile::kTypeIndexFile);
  std::map<std::string, std::pair<std::string, fs::file_time_type>> before;
  for (const auto& e : fs::directory_iterator("."))
    before[e.path().filename()] = {gvtest::read_file(e.path()), fs::last_write_time(e.path())};
  checker::check_world();
  std::map<std::string, std::pair<std::string, fs::file_time_type>> after;
  for (const auto& e : fs::directory_iterator("."))
    after[e.path().filename()] = {gvtest::read_file(e.path()), fs::last_write_time(e.path())};
  // Compares the maps as a whole, so a failure does not print the files' bytes.
  EXPECT_TRUE(before == after);
}

// ---- the journal ----

// Four saves of the first item's block, each taking the one before back: the
// world as it was, its journal of four runs.
class JournalCheck : public SampleWorldCheck {
 protected:
  // The saves go through the store, opened for writing here, because that is what makes the
  // journal; put_block writes past it.
  void SetUp() override {
    SampleWorldCheck::SetUp();
    const int32_t n = first_of(type::Items);
    updfile::init_store();
    updfile::Block b = gvtest::read_file_block(kUpdateFile, n);
    for (int i = 0; i < 4; ++i) {
      // Changing the same bits an even number of times brings the byte back: saves 1 and 3 change
      // it, saves 2 and 4 restore it. So the lists and game files still fit the world afterwards.
      b[2047] ^= 0x21;
      EXPECT_EQ(updfile::write_block(kUpdateFile, n, b), "");
    }
    // Closed before the journal is read and before check_world opens the store its own way.
    updfile::close_store();
    contents_ = platform::read_journal(platform::kJournalFile);
    // The tests take runs by index, up to runs[3], so it must be certain that they are there.
    ASSERT_EQ(contents_.runs.size(), 4u);
    // The whole journal as bytes, for a test to shorten or change and write back.
    bytes_ = gvtest::read_file(platform::kJournalFile);
  }
  platform::JournalContents contents_;
  std::string bytes_;
};

// All four runs have ended, so not even the note on an unfinished last run may appear.
TEST_F(JournalCheck, AWholeJournalIsNoFinding) { EXPECT_EQ(all_lines(checker::check_world()), ""); }

TEST_F(JournalCheck, AnEndCutShortIsAProblemThatSaysWhatIsWhole) {
  // Into the last run's end record (29 bytes): the run stands, not ended.
  const int64_t end = contents_.runs[3].stop, cut = end - 5;
  gvtest::write_file(platform::kJournalFile, bytes_.substr(0, static_cast<size_t>(cut)));
  const Report r = checker::check_world();
  // Run 4 stops where the stretch begins, so it is counted among the whole runs, 1-4. It has lost
  // its end but is not damaged, which brings the second line.
  EXPECT_EQ(all_lines(r),
            "ZKT07.JNL: bytes " + std::to_string(end - 29) + "-" + std::to_string(cut - 1) +
                " are no whole record (the end cut short, as by a kill while a run wrote it; the next "
                "writer cuts it off); runs 1-4 before it whole\n"
                "ZKT07.JNL: run 4 (gv) did not end: the next writer sets its files' dates back from it\n");
  // One of the two lines is a note.
  EXPECT_EQ(checker::problem_count(r), 1);
}

TEST_F(JournalCheck, ChangedBytesNameTheRunTheyDamageAndWhatIsWhole) {
  std::string bytes = bytes_;
  // Changes one bit inside a record of run 2, which is runs[1]. The length stays the same, so the
  // runs after it are still found at their places.
  bytes[static_cast<size_t>(contents_.runs[1].bytes[0].at + 7)] ^= 1;
  gvtest::write_file(platform::kJournalFile, bytes);
  const Report r = checker::check_world();
  const std::vector<std::string> lines = lines_of(r, Check::Journal);
  ASSERT_EQ(lines.size(), 1u) << all_lines(r);
  EXPECT_NE(lines[0].find("ZKT07.JNL: bytes "), std::string::npos) << lines[0];
  // One line tells it all: run 2 is named within the stretch's finding and must not come again as
  // a run whose records do not agree. Run 1 alone is written in the singular, runs 3 and 4 as a
  // range.
  EXPECT_NE(lines[0].find("(changed or lost bytes); run 1 before them whole, runs 3-4 after them whole, but no run "
                          "before them can be undone now; damaged by them, cannot be undone: run 2"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(checker::problem_count(r), 1);
}

TEST_F(JournalCheck, ALinkAtItsNameIsAProblem) {
  // The journal itself stays whole and can be reached through the link, so the one finding is due
  // to the link and not to the contents.
  fs::rename(platform::kJournalFile, "elsewhere");
  fs::create_symlink("elsewhere", platform::kJournalFile);
  const std::vector<std::string> lines = lines_of(checker::check_world(), Check::Journal);
  // A refused journal ends the check at once, so nothing is said of its runs.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("ZKT07.JNL: a symbolic link, not the journal itself: the writers do not use it", 0), 0u)
      << lines[0];
}

// ---- layouts ----

struct LayoutCase {
  // Becomes the end of the test's name, where letters, digits and underscores are allowed.
  const char* name;
  // Changes the sample layouts in memory, before they are written to the files.
  std::function<void(gvtest::LayoutFiles&)> spoil;
  const char* line;  // the one layout finding
};

// Built on the sample world, so the layouts are judged together with records that fit them before
// the change.
class LayoutCheck : public SampleWorldCheck, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutCheck, FindsTheFault) {
  gvtest::LayoutFiles l = gvtest::sample_layouts();
  // Spoiled first and written after, over the layout files that SetUp left. check_world loads them
  // afresh, so the layouts loaded in SetUp play no part.
  GetParam().spoil(l);
  l.write();
  const Report r = checker::check_world();
  // Exactly one layout line may come of it. Other checks use the same layouts and may have
  // findings of their own; those are shown on failure but not compared.
  EXPECT_EQ(lines_of(r, Check::Layouts), std::vector<std::string>{GetParam().line}) << all_lines(r);
}

// Each case breaks one rule for a field: it must have contents, a width the editor can change, a
// place inside the block and, for texts, the width their rule sets. Positions count from 1 to
// 2048. The first case raises the shop table's count by 3, so fields 56 to 58 have nothing in
// them.
INSTANTIATE_TEST_SUITE_P(
    Faults, LayoutCheck,
    ::testing::Values(
        LayoutCase{"empty_fields", [](gvtest::LayoutFiles& l) { l.set_count(type::Shops, l.fields[65357 + 4] + 3); },
                   "ZKT07-1.INF: shop table: fields 56 to 58 are empty: no name, position or width"},
        LayoutCase{"width_3",
                   [](gvtest::LayoutFiles& l) {
                     // The position fits the block; the width of 3 is the whole fault.
                     l.set_descriptor(type::Items, 6, {"LEVEL", 55, 3});
                   },
                   "ZKT07-1.INF: item table: LEVEL: field 6 at position 55, width 3: the editor lists a field of "
                   "this width empty and cannot change it"},
        LayoutCase{"outside_the_block",
                   [](gvtest::LayoutFiles& l) {
                     // Four bytes from position 2047 would reach to 2050, two past the block's
                     // end.
                     l.set_descriptor(type::Races, 3, {"STRENGTH", 2047, 4});
                   },
                   "ZKT07-1.INF: race table: STRENGTH: field 3 at position 2047, width 4: reaches outside the "
                   "block's 2048 bytes"},
        LayoutCase{"texts_piece_width",
                   [](gvtest::LayoutFiles& l) {
                     // Lies well inside the block, so what is reported is the width of 30 where
                     // the rule for texts gives 50.
                     l.set_descriptor(type::Texts, 5, {"TEXT 3", 123, 30});
                   },
                   "ZKT07-1.INF: text table: TEXT 3: field 5 at position 123, width 30: the text layout rule sets "
                   "its width to 50"},
        LayoutCase{"player_field",
                   [](gvtest::LayoutFiles& l) {
                     // Position 0 lies before the block's first byte, the fault at the other end
                     // from the one in the race table. The line names the player layout's own
                     // file.
                     l.set_descriptor(updfile::kPlayerKind, 3, {"GOLD", 0, 4});
                   },
                   "ZKT07-1A.INF: player layout: GOLD: field 3 at position 0, width 4: reaches outside the block's "
                   "2048 bytes"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(SampleWorldCheck, ACountAboveTheTablesRoom) {
  gvtest::LayoutFiles l = gvtest::sample_layouts();
  // 200 is cut to the table's 140 before the fields are looked at, so the second line ends at
  // field 140 and not at 200.
  l.set_count(type::Shops, 200);
  l.write();
  EXPECT_EQ(lines_of(checker::check_world(), Check::Layouts),
            (std::vector<std::string>{
                "ZKT07-1.INF: shop table: field count 200 is above the 140 a table holds: the editors read 140",
                "ZKT07-1.INF: shop table: fields 56 to 140 are empty: no name, position or width"}));
}

TEST_F(SampleWorldCheck, MissingAndShortLayoutFiles) {
  fs::remove(fields::kPlayerLayoutFile);
  // 65000 bytes are 378 short of the 65378 needed, so the file is there but cannot be loaded.
  fs::resize_file(fields::kLayoutFile, 65000);
  const Report r = checker::check_world();
  EXPECT_EQ(lines_of(r, Check::Layouts),
            (std::vector<std::string>{"ZKT07-1.INF: 65000 bytes, shorter than the 65378 of its layout: gvedit and "
                                      "gvconv need end with runtime error 100",
                                      "ZKT07-1A.INF: missing: gvedit needs it"}));
  EXPECT_EQ(lines_of(r, Check::References), std::vector<std::string>{});  // nothing to check them by
}

// ---- framing, on a few blocks ----

struct FramingCase {
  // Also the end of the test's name, so it keeps to letters, digits and underscores.
  const char* name;
  // Adds to a file that already has ten blocks, so the first block it appends is number 11.
  std::function<void(gvtest::UpdateFileBuilder&)> build;
  // The beginnings of the framing lines, in order; an empty vector asks for none.
  std::vector<std::string> lines;
};

class FramingCheck : public gvtest::FileTest, public ::testing::WithParamInterface<FramingCase> {};

// A file built by hand instead of the sample world. Lists and game files are not made, so other
// checks may speak up; framing lines alone are compared.
TEST_P(FramingCheck, FindsTheFault) {
  gvtest::UpdateFileBuilder u;
  // Two blanks, a message in block 3 and seven more blanks fill blocks 1 to 10. The message gives
  // the file a record where records begin, and other kinds can then start at 11 without a finding.
  u.add_blanks(2);
  u.add_record(type::Messages, 1);  // block 3
  u.add_blanks(7);                  // 4-10
  GetParam().build(u);
  u.write(kUpdateFile);
  const Report r = checker::check_world();
  // Each line begins with what the case gives.
  const std::vector<std::string> lines = lines_of(r, Check::Framing);
  // Stops the test when the counts differ, since the loop below uses one index for both vectors.
  ASSERT_EQ(lines.size(), GetParam().lines.size()) << all_lines(r);
  // rfind with a start of 0 looks at the line's beginning alone, so it is 0 exactly when the line
  // begins with the given text.
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(GetParam().lines[i], 0), 0u) << lines[i];
}

// Every case but the first breaks one rule and expects one line, so a record must not trip a
// second check as well. Block numbers in the lines follow from ten blocks being there first.
INSTANTIATE_TEST_SUITE_P(
    Faults, FramingCheck,
    ::testing::Values(
        FramingCase{"clean", [](gvtest::UpdateFileBuilder& u) { u.add_run(type::Races, 3); }, {}},
        FramingCase{"record_start_in_block_1",
                    [](gvtest::UpdateFileBuilder& u) {
                      // Replaces the blank in block 1 and does not append, so the later blocks
                      // keep their numbers.
                      u.block(1) = gvtest::record_block(type::Items, 4);
                      u.add_run(type::Races, 1);
                    },
                    {"QFHUPDAT.DAT: block 1: item 4 \"\": a record start before block 3, where the records begin"}},
        FramingCase{"unknown_type",
                    [](gvtest::UpdateFileBuilder& u) {
                      u.add_run(type::Races, 1);
                      // The race takes block 11, so this record is block 12. Its type has no name,
                      // and the line calls it "type 37".
                      u.add_record(37, 1);
                    },
                    {"QFHUPDAT.DAT: block 12: type 37: a record start of type 37, which no editor opens and no list "
                     "holds"}},
        FramingCase{"second_run",
                    [](gvtest::UpdateFileBuilder& u) {
                      u.add_run(type::Races, 2);
                      u.add_run(type::Classes, 1);
                      // Races fill 11 and 12, the class 13, this race 14. It is number 3, after
                      // races 1 and 2, so neither a duplicate nor a descending number adds a
                      // second line.
                      u.add_run(type::Races, 1, 3);
                    },
                    {"QFHUPDAT.DAT: block 14: race 3 \"\": a second run of races (the first begins at block 11)"}},
        FramingCase{"numbers_that_descend",
                    [](gvtest::UpdateFileBuilder& u) {
                      u.add_record(type::Items, 5);
                      // The blank in block 12 does not end the run: item 3 in block 13 is still
                      // compared with item 5 in block 11.
                      u.add_blank();
                      u.add_record(type::Items, 3);
                    },
                    {"QFHUPDAT.DAT: block 13: item 3 \"\": number 3 comes after 5"}},
        FramingCase{"duplicate_numbers",
                    [](gvtest::UpdateFileBuilder& u) {
                      u.add_record(type::Items, 4);
                      // Equal numbers do not count as descending, so the duplicate is the one
                      // finding.
                      u.add_record(type::Items, 4);
                    },
                    {"QFHUPDAT.DAT: block 12: item 4 \"\": number 4 again"}},
        FramingCase{"a_run_before_block_11",
                    [](gvtest::UpdateFileBuilder& u) {
                      // Spell 2 in block 5 and spell 3 in block 11 have just blanks between them,
                      // so they are one run in rising order and no second-run line comes.
                      u.block(5) = gvtest::record_block(type::Spells, 2);
                      u.add_run(type::Spells, 1, 3);
                    },
                    {"QFHUPDAT.DAT: block 5: spell 2 \"\": lies before block 11, where the type index begins its "
                     "scan"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Adds no world of its own: each test writes the few files it needs, and what it leaves out is
// missing.
class SmallUpdateFile : public gvtest::FileTest {};

TEST_F(SmallUpdateFile, APartBlockAndTooFewBlocks) {
  gvtest::UpdateFileBuilder u;
  u.add_blanks(2);
  // The second argument is put after the last whole block: 2 blocks and 100 bytes make 4196 in
  // all.
  u.write(kUpdateFile, std::string(100, '\x80'));
  const Report r = checker::check_world();
  EXPECT_EQ(lines_of(r, Check::Framing),
            (std::vector<std::string>{
                "QFHUPDAT.DAT: ends in a part block of 100 bytes after block 2, which no program reads",
                "QFHUPDAT.DAT: holds 2 blocks: the records begin at block 3 (gvsort ends with runtime error 100)"}));
  // A missing index is a note where it could be built; here the file ends long before block 11, so
  // the text says that the programs fail.
  EXPECT_EQ(lines_of(r, Check::TypeIndex),
            std::vector<std::string>{"ZKT07.IDX: missing, and QFHUPDAT.DAT holds 2 blocks, too few to build it from "
                                     "(block 11 on): gvedit and gvconv end with runtime error 100"});
}

// The same two findings with counts of 1, for the words that go with them: "1 byte" and "1 block".
TEST_F(SmallUpdateFile, OneBlockAndOneByteAreSaidInTheSingular) {
  gvtest::UpdateFileBuilder u;
  u.add_blanks(1);
  u.write(kUpdateFile, std::string(1, '\x80'));
  const Report r = checker::check_world();
  EXPECT_EQ(lines_of(r, Check::Framing),
            (std::vector<std::string>{
                "QFHUPDAT.DAT: ends in a part block of 1 byte after block 1, which no program reads",
                "QFHUPDAT.DAT: holds 1 block: the records begin at block 3 (gvsort ends with runtime error 100)"}));
}

// The counts of the summary line: one problem of a check in the singular.
TEST(SummaryLine, CountsEachCheckInTheSingularForOne) {
  Report one, two;
  checker::Finding f;
  for (int c = 0; c < checker::kCheckCount; ++c) {
    f.check = static_cast<Check>(c);
    // Each kind of check goes once into the first report and twice into the second, so one loop
    // feeds both the singular and the plural.
    for (Report* r : {&one, &two, &two}) r->findings.push_back(f);
  }
  // f still holds the last check from the loop. As a note it must be left out of that check's
  // count, which stays at 1 journal, and be added at the end.
  f.severity = checker::Severity::Note;
  one.findings.push_back(f);
  EXPECT_EQ(checker::summary_line(one),
            "gvcheck: 8 problems (1 framing, 1 type index, 1 name list, 1 reference, 1 layout, 1 game file, "
            "1 player, 1 journal), 1 note");
  // Eight checks with two findings each make 16. "framing", "type index" and "journal" read the
  // same in the plural, and no notes are told as "0 notes".
  EXPECT_EQ(checker::summary_line(two),
            "gvcheck: 16 problems (2 framing, 2 type index, 2 name lists, 2 references, 2 layouts, 2 game files, "
            "2 players, 2 journal), 0 notes");
}

TEST_F(SmallUpdateFile, RecordsBeyondBlock65535AreCountedOnce) {
  std::vector<std::pair<int32_t, updfile::Block>> blocks = {{3, gvtest::record_block(type::Messages, 1)}};
  // The numbers come out as 6, 7 and 8. They fit 16 bits, rise within the run and repeat neither
  // each other nor the message in block 3, so no other framing check has anything to say.
  for (int32_t n = 65536; n <= 65538; ++n) blocks.push_back({n, gvtest::record_block(type::Messages, static_cast<int16_t>(n - 65530))});
  gvtest::write_sparse_file(kUpdateFile, 65538, blocks);
  const std::vector<std::string> lines = lines_of(checker::check_world(), Check::Framing);
  // The three unreachable records give one line, at the first of them; the two others are a count.
  // The message in block 3 can be reached and is not in it.
  EXPECT_EQ(lines, std::vector<std::string>{
                       "QFHUPDAT.DAT: block 65536: message 6 \"\": lies beyond block 65535, and 2 messages after it: "
                       "the type index and the name lists hold 16-bit block numbers and cannot reach them"});
}

TEST_F(SmallUpdateFile, NoUpdateFile) {
  const Report r = checker::check_world();
  EXPECT_EQ(lines_of(r, Check::Framing), std::vector<std::string>{"QFHUPDAT.DAT: missing: gvedit, gvsort and gvconv need it"});
  // The index is missing too, but without an update file that is not said: the one line on the
  // missing file covers it.
  EXPECT_EQ(lines_of(r, Check::TypeIndex), std::vector<std::string>{});
}

// ---- a field that several look-up rules match ----

// "FLAG SPELL #" matches the abilities (first) and the spells (last); the
// editor stores the last picker's answer, a spell's number.
TEST_F(SmallUpdateFile, AFieldOfSeveralLookUpKindsRefersToTheLastKindsList) {
  gvtest::LayoutFiles l = gvtest::small_layouts();
  // Positions count from 1, so the field at 72 is set at offset 71 below.
  l.set_table(type::Items, {{"NUMBER", 12, 2}, {"NAME", 16, 30}, {"FLAG SPELL #", 72, 2}});
  l.write();
  gvtest::UpdateFileBuilder u;
  u.add_blanks(2);
  u.add_record(type::Messages, 1);
  u.add_blanks(7);
  u.add_record(type::Spells, 200);                       // 11: spell 200, no ability code 200
  const int32_t ok = u.add_record(type::Items, 1);       // 12
  u.set_i16(ok, 71, 200);
  // The two items tell the lists apart: taken from the abilities, item 1 with 200 would be
  // reported and item 2 with 18 would pass; taken from the spells it is the other way round.
  const int32_t bad = u.add_record(type::Items, 2);      // 13
  u.set_i16(bad, 71, 18);                                // an ability ("Heal"), no spell
  u.write(kUpdateFile);
  EXPECT_EQ(lines_of(checker::check_world(), Check::References),
            std::vector<std::string>{"QFHUPDAT.DAT: block 13: item 2 \"\": FLAG SPELL #: spell 18 does not exist"});
}

// A reference is checked against every record of the file, those after it
// too; the findings come in block order, then field order.
TEST_F(SmallUpdateFile, AReferenceToARecordFurtherOnIsFound) {
  // Two fields that both refer to spells, so that the order by block can be told from the order by
  // field.
  gvtest::LayoutFiles l = gvtest::small_layouts();
  l.set_table(type::Items, {{"NUMBER", 12, 2}, {"NAME", 16, 30}, {"FLAG SPELL #", 72, 2}, {"CAST SPELL #", 74, 2}});
  l.write();
  gvtest::UpdateFileBuilder u;
  u.add_blanks(2);
  u.add_record(type::Messages, 1);
  u.add_blanks(7);
  const int32_t early = u.add_record(type::Items, 1);  // 11: spells 300 (further on) and 301 (none)
  u.set_i16(early, 71, 301);
  u.set_i16(early, 73, 300);
  // The missing spell is in the first field of item 1 and in the second of item 2, and each item
  // also has one good reference, which must give no line.
  const int32_t later = u.add_record(type::Items, 2);  // 12: spell 299 (none) and 300
  u.set_i16(later, 71, 300);
  u.set_i16(later, 73, 299);
  // Stands after both items that refer to it. Values are gathered while the file is read and
  // judged when it has been read to the end; judged on the way, 300 would be called missing twice.
  u.add_record(type::Spells, 300);  // 13
  u.write(kUpdateFile);
  // Block 11 comes before block 12, and the two findings are of different fields, so they are not
  // grouped by field.
  EXPECT_EQ(lines_of(checker::check_world(), Check::References),
            (std::vector<std::string>{"QFHUPDAT.DAT: block 11: item 1 \"\": FLAG SPELL #: spell 301 does not exist",
                                      "QFHUPDAT.DAT: block 12: item 2 \"\": CAST SPELL #: spell 299 does not exist"}));
}

}  // namespace
