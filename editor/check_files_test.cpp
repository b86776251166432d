/*
 * Drives the start-up check and the opening and closing screens on a simulated screen and clock,
 * with small data files that the fixture writes by relative name. Every check_files step calls a
 * hook that stores the visible status, the error text, the time and the cursor column in g_steps;
 * the tests then compare that history with what they expect. Store, type index and layouts are
 * global state, so a test that runs check_files a second time must call restart first. Files are
 * set up whole and then removed or shortened, so a case differs from the good folder only in what
 * it names.
 */
#include "editor/check_files.h"

#include <filesystem>
#include <string>
#include <vector>

#include "fields/layout.h"
#include "platform/clock.h"
#include "platform/program.h"
#include "platform/video.h"
#include "terminal/session.h"
#include "testing/harness.h"
#include "testing/update_fixtures.h"
#include "updfile/block_store.h"
#include "updfile/type_index.h"

namespace {

using editor::CheckFor;

// What the user sees at each step of check_files: the status field, the
// error line (from column 10) and when.
struct Step {
  std::string status;
  std::string error;
  int32_t at;
  int col;  // the cursor's, after the write
};
// Global because the hook is a plain function pointer and can carry no state of its own. restart
// empties it, so the steps belong to one run of the check.
std::vector<Step> g_steps;

// The error text starts at column 10 and takes 71 cells, which reaches column 80. Its trailing
// blanks are cut, so an unused line compares as empty and the padding after a file name is lost
// from the text; the cursor column is stored to make that padding measurable.
void record_step() {
  std::string error = gvtest::screen_text_at(10, 14, 71);
  while (!error.empty() && error.back() == ' ') error.pop_back();
  g_steps.push_back({gvtest::screen_text_at(19, 12, 20), error, platform::clock_reading(), platform::where_x()});
}

// A step is also stored when the error line is written, with the status unchanged, so equal
// neighbours are merged to give one entry for each change of status.
std::vector<std::string> statuses() {
  std::vector<std::string> out;
  for (const Step& s : g_steps)
    if (out.empty() || out.back() != s.status) out.push_back(s.status);
  return out;
}

// An error stays on the screen while later statuses are written, so it turns up in several steps;
// merging equal neighbours counts it once. Steps before the first error have empty text and are
// skipped.
std::vector<std::string> errors() {
  std::vector<std::string> out;
  for (const Step& s : g_steps)
    if (!s.error.empty() && (out.empty() || out.back() != s.error)) out.push_back(s.error);
  return out;
}

// The Part's example: record starts of types 8, 8, 1, 1, 2, 5 in blocks 11-16.
void write_update_file() {
  // Ten blank blocks take numbers 1 to 10, so the six record starts fall in blocks 11 to 16 and
  // the file has 16 blocks in all.
  gvtest::UpdateFileBuilder u;
  u.add_blanks(10);
  for (const uint8_t t : std::initializer_list<uint8_t>{8, 8, 1, 1, 2, 5}) u.add_start(t);
  u.write(updfile::kUpdateFile);
}

// An index that differs from what a build of the update file gives.
std::string index_bytes() {
  // Ten entries of two bytes, low byte first, with the entry of type t at offset 2 * (t - 1). Type
  // 5 sits at offsets 8 and 9, and 7 + 1 * 256 = 263. The update file has only 16 blocks and a
  // build gives 16 for this type, so 263 in memory proves that the index was read from disk.
  std::string b(20, '\0');
  b[2 * (5 - 1)] = 7;
  b[2 * (5 - 1) + 1] = 1;  // entry 5 = 263
  return b;
}

class CheckFilesTest : public gvtest::FileTest {
 protected:
  // The hook is set before any check runs, and restart comes before write_all so that the test
  // begins with empty globals and a full set of files.
  void SetUp() override {
    gvtest::FileTest::SetUp();
    editor::set_check_step_hook(record_step);
    restart();
    write_all();
  }
  // A fresh program: screen, store, index and layouts as at start.
  static void restart() {
    // Clears what one run leaves in memory but leaves the files on disk alone, so a second check
    // sees the same folder. Without it, layouts or index entries from the first run could make the
    // second look as if it had loaded them, and old steps would mix with new ones.
    gvtest::reset_platform();
    g_steps.clear();
    updfile::init_store();
    updfile::type_index() = updfile::TypeIndex{};
    fields::layouts() = fields::Layouts{};
  }
  // The hook is global too; left set, it would go on recording for whatever test runs next.
  void TearDown() override {
    editor::set_check_step_hook(nullptr);
    updfile::close_store();
  }

  // The two lists are only tested for presence, so their content is arbitrary. Both layout files
  // are zero but for one marker byte, 9 in the first and 42 in the second, which layouts_loaded
  // and player_layout_loaded look for in memory. Sizes matter here: a layout file one byte short
  // is a read error.
  static void write_all() {
    write_update_file();
    gvtest::write_file("ZKT07-1.SRT", std::string(45, 'a'));
    gvtest::write_file("ZKT07-2.SRT", std::string(45, 'b'));
    std::string fields(fields::kLayoutFileSize, '\0');
    fields[fields::kCountOffset + 5] = 9;
    gvtest::write_file(fields::kLayoutFile, fields);
    std::string player(fields::kPlayerLayoutFileSize, '\0');
    player[5500] = 42;
    gvtest::write_file(fields::kPlayerLayoutFile, player);
    gvtest::write_file(updfile::kTypeIndexFile, index_bytes());
  }

  static bool layouts_loaded() { return fields::layouts().fields[fields::kCountOffset + 5] == 9; }
  static bool player_layout_loaded() { return fields::layouts().player[5500] == 42; }
};

const std::string kNotFound = "Error: File Not Found: ";

TEST_F(CheckFilesTest, AllPresentShowsEachStatusInTurnAndLoadsEverything) {
  EXPECT_FALSE(editor::check_files(CheckFor::Editor));
  const int32_t returned = platform::clock_reading();

  // Texts are compared at the full field width of 20. \"Loading ZKT Info\" has 16 characters and
  // gets 2 blanks on either side, \"Complete\" has 8 and gets 6.
  EXPECT_EQ(statuses(), (std::vector<std::string>{" Checking For Files ", "   Loading Index    ",
                                                  "  Loading ZKT Info  ", "      Complete      "}));
  EXPECT_TRUE(errors().empty()) << gvtest::screen_dump();
  EXPECT_EQ(gvtest::screen_row_trimmed(12), "         Status: [      Complete      ]");
  // \"Status\" fills columns 10 to 15, the colon is at 16, the opening bracket at 18, the field at
  // 19 to 38 and the closing bracket at 39.
  EXPECT_EQ(gvtest::cell_fg(10, 12), 15);  // "Status"
  EXPECT_EQ(gvtest::cell_fg(16, 12), 9);   // the colon and the bracket
  EXPECT_EQ(gvtest::cell_fg(18, 12), 9);
  EXPECT_EQ(gvtest::cell_fg(25, 12), 11);  // the status field
  EXPECT_EQ(gvtest::cell_char(39, 12), ']');

  // The pauses: after " Checking For Files" and after "Complete".
  ASSERT_GE(g_steps.size(), 4u);
  // With no error lines, steps 0 and 1 are the first two statuses. The last pause has no step
  // after it, so it is measured against the clock read on return.
  EXPECT_GE(g_steps[1].at - g_steps[0].at, 500);
  EXPECT_GE(returned - g_steps.back().at, 500);

  EXPECT_EQ(updfile::type_index().entry[5], 263);  // loaded, not built
  // The count comes from the update file and not from the index: 10 blanks and 6 record starts.
  EXPECT_EQ(updfile::type_index().update_block_count, 16);
  EXPECT_TRUE(layouts_loaded());
  EXPECT_TRUE(player_layout_loaded());
}

TEST_F(CheckFilesTest, OnlyListsOneAndTwoAreNeeded) {
  std::filesystem::remove("ZKT07-1.SRT");
  gvtest::write_file("ZKT07-3.SRT", "x");  // present or not, never tested
  EXPECT_TRUE(editor::check_files(CheckFor::Editor));
  EXPECT_EQ(errors(), std::vector<std::string>{kNotFound + "ZKT07-1.SRT"});
}

struct MissingCase {
  const char* file;
  // False for the player layout alone, which the converter neither tests nor loads.
  bool stops_converter;
};

class MissingFileTest : public CheckFilesTest, public ::testing::WithParamInterface<MissingCase> {};

// The index file is kept, so the single error line is that of the removed file. The check goes on
// to load the index even so, but skips the layouts and the block count once a name is on the
// missing list.
TEST_P(MissingFileTest, OneErrorLineNoLoadAndTheUpdateFileLeftClosed) {
  const MissingCase c = GetParam();
  std::filesystem::remove(c.file);
  EXPECT_TRUE(editor::check_files(CheckFor::Editor));
  EXPECT_EQ(errors(), std::vector<std::string>{kNotFound + c.file}) << gvtest::screen_dump();
  EXPECT_FALSE(layouts_loaded());
  EXPECT_FALSE(player_layout_loaded());
  // With the index on disk, the editor would first touch the update file when taking the block
  // count at the end, and that is reached only if nothing is missing.
  EXPECT_EQ(updfile::store_counters().opens, 0);
  // The status field stands at the index step; nothing after it is shown.
  EXPECT_EQ(statuses().back(), "   Loading Index    ");
  // Each error line stands for half a second.
  for (size_t i = 0; i + 1 < g_steps.size(); ++i)
    if (!g_steps[i].error.empty()) {
      // The first error step is followed by the index status, 500 later on the clock. The loop
      // stops one short because the last step has no successor to measure against.
      EXPECT_GE(g_steps[i + 1].at - g_steps[i].at, 500);
    }

  // The file is still gone, so the converter meets the same folder; the restart makes errors()
  // count its lines alone.
  restart();
  EXPECT_EQ(editor::check_files(CheckFor::Converter), c.stops_converter);
  EXPECT_EQ(errors().size(), c.stops_converter ? 1u : 0u);
}

// A test name from a file name: "ZKT07-1A.INF" gives "ZKT07_1A_INF".
INSTANTIATE_TEST_SUITE_P(EachFile, MissingFileTest,
                         ::testing::Values(MissingCase{"QFHUPDAT.DAT", true}, MissingCase{"ZKT07-1.SRT", true},
                                           MissingCase{"ZKT07-2.SRT", true}, MissingCase{"ZKT07-1.INF", true},
                                           MissingCase{"ZKT07-1A.INF", false}),
                         [](const auto& param_info) { return gvtest::case_name(param_info.param.file); });

// With the update file gone too, the index cannot be built, so its absence is reported as an error
// instead of being made good.
TEST_F(CheckFilesTest, ErrorLinesComeInOrderAndOverwriteEachOther) {
  for (const char* f : {"QFHUPDAT.DAT", "ZKT07-1.SRT", "ZKT07-2.SRT", "ZKT07-1.INF", "ZKT07-1A.INF", "ZKT07.IDX"})
    std::filesystem::remove(f);
  EXPECT_TRUE(editor::check_files(CheckFor::Editor));
  EXPECT_EQ(errors(), (std::vector<std::string>{kNotFound + "QFHUPDAT.DAT", kNotFound + "ZKT07-1.SRT",
                                                kNotFound + "ZKT07-2.SRT", kNotFound + "ZKT07-1.INF",
                                                kNotFound + "ZKT07-1A.INF", kNotFound + "ZKT07.IDX"}));
  // The last line's trailing spaces blank the tail of the longer one before it.
  EXPECT_EQ(gvtest::screen_row_trimmed(14), "         " + kNotFound + "ZKT07.IDX");
  // \"Error:\" starts at column 10, \"File Not Found\" fills 17 to 30, the colon is at 31 and the
  // name starts at 33.
  EXPECT_EQ(gvtest::cell_fg(10, 14), 12);  // "Error:"
  EXPECT_EQ(gvtest::cell_fg(17, 14), 15);  // "File Not Found"
  EXPECT_EQ(gvtest::cell_fg(31, 14), 9);   // the colon
  EXPECT_EQ(gvtest::cell_fg(33, 14), 11);  // the name
  // Neither the loading nor the creating branch is taken, so the first status stands to the end.
  EXPECT_EQ(statuses(), std::vector<std::string>{" Checking For Files "});
  EXPECT_EQ(updfile::store_counters().opens, 0);
  EXPECT_FALSE(std::filesystem::exists("ZKT07.IDX"));
}

struct TrailCase {
  const char* file;
  const char* also_missing;  // the index line needs the update file gone too
  // Enough to cover the line before: \"ZKT07.IDX\" with 4 spaces is 13 wide and blanks out the 12
  // of \"ZKT07-1A.INF\".
  int trailing;              // spaces after the name
};

class ErrorLineTrailTest : public CheckFilesTest, public ::testing::WithParamInterface<TrailCase> {};

TEST_P(ErrorLineTrailTest, EachErrorLineEndsWithItsOwnTrailingSpaces) {
  const TrailCase c = GetParam();
  std::filesystem::remove(c.file);
  // An empty string means that no second file is removed.
  if (*c.also_missing) std::filesystem::remove(c.also_missing);
  EXPECT_TRUE(editor::check_files(CheckFor::Editor));
  const std::string line = kNotFound + c.file;
  int col = 0;
  // Takes the first step that shows the line, since later status writes move the cursor while the
  // text stays. For QFHUPDAT.DAT the line is 23 + 12 = 35 long, so the cursor must stand at 10 +
  // 35 + 3 = 48.
  for (const Step& s : g_steps)
    if (s.error == line && col == 0) col = s.col;
  EXPECT_EQ(col, 10 + static_cast<int>(line.size()) + c.trailing) << gvtest::screen_dump();
}

INSTANTIATE_TEST_SUITE_P(EachFile, ErrorLineTrailTest,
                         ::testing::Values(TrailCase{"QFHUPDAT.DAT", "", 3}, TrailCase{"ZKT07-1.SRT", "", 6},
                                           TrailCase{"ZKT07-2.SRT", "", 6}, TrailCase{"ZKT07-1.INF", "", 4},
                                           TrailCase{"ZKT07-1A.INF", "", 4}, TrailCase{"ZKT07.IDX", "QFHUPDAT.DAT", 4}),
                         [](const auto& param_info) { return gvtest::case_name(param_info.param.file); });

TEST_F(CheckFilesTest, MissingIndexIsBuiltOnceThenLoaded) {
  std::filesystem::remove("ZKT07.IDX");
  EXPECT_FALSE(editor::check_files(CheckFor::Editor));
  EXPECT_EQ(errors(), std::vector<std::string>{"Index Not Found, will create one for you."});
  EXPECT_EQ(statuses(), (std::vector<std::string>{" Checking For Files ", "   Creating Index   ",
                                                  "  Loading ZKT Info  ", "      Complete      "}));
  EXPECT_EQ(gvtest::cell_fg(10, 14), 9);
  const std::string idx = gvtest::read_file("ZKT07.IDX");
  ASSERT_EQ(idx.size(), 20u);
  // Reads an entry back in the layout that index_bytes writes. The shift binds tighter than the
  // bitwise or, so the high byte is moved up before the two are joined.
  const auto entry = [&](int t) {
    const size_t at = 2 * static_cast<size_t>(t - 1);
    return static_cast<uint8_t>(idx[at]) | static_cast<uint8_t>(idx[at + 1]) << 8;
  };
  // Type 1 starts in blocks 13 and 14 and its entry names the first of them; types 2 and 5 have
  // one block each, 15 and 16.
  EXPECT_EQ(entry(1), 13);
  EXPECT_EQ(entry(2), 15);
  EXPECT_EQ(entry(5), 16);
  // Not a plain first block: the type 8 records start in blocks 11 and 12, yet the entry is 3.
  EXPECT_EQ(entry(8), 3);
  // No record of type 3 exists, and its entry is zero.
  EXPECT_EQ(entry(3), 0);
  EXPECT_EQ(updfile::type_index().entry[5], 16);
  EXPECT_EQ(updfile::type_index().update_block_count, 16);
  EXPECT_TRUE(layouts_loaded());

  // The next start loads it.
  restart();
  // Replaces the index just built with the one holding 263. A second build would give 16 for type
  // 5, so the value at the end tells loading from building.
  gvtest::write_file("ZKT07.IDX", index_bytes());
  EXPECT_FALSE(editor::check_files(CheckFor::Editor));
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(statuses()[1], "   Loading Index    ");
  EXPECT_EQ(updfile::type_index().entry[5], 263);
}

// Building the index depends on the update file alone, so a missing list does not hold it back; it
// only keeps the layouts from being loaded. The notice needs no padding, as its 41 characters
// outrun the 34 of the error it covers.
TEST_F(CheckFilesTest, MissingIndexWithOtherFilesMissingIsStillBuilt) {
  std::filesystem::remove("ZKT07.IDX");
  std::filesystem::remove("ZKT07-2.SRT");
  EXPECT_TRUE(editor::check_files(CheckFor::Converter));
  EXPECT_EQ(errors(), (std::vector<std::string>{kNotFound + "ZKT07-2.SRT", "Index Not Found, will create one for you."}));
  EXPECT_EQ(gvtest::read_file("ZKT07.IDX").size(), 20u);
  EXPECT_FALSE(layouts_loaded());
}

struct ShortCase {
  const char* file;
  size_t size;
};

class ShortFileTest : public CheckFilesTest, public ::testing::WithParamInterface<ShortCase> {};

// The file exists, so the presence test passes and the failure comes from the load. For the
// editor, check_files lets that RunError through to its caller, with the file name in the text.
TEST_P(ShortFileTest, FileShorterThanItsRecordIsReadError) {
  const ShortCase c = GetParam();
  gvtest::write_file(c.file, std::string(c.size, '\0'));
  try {
    (void)editor::check_files(CheckFor::Editor);
    FAIL() << "no run-time error";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kDiskRead);
    EXPECT_NE(e.what.find(c.file), std::string::npos) << e.what;
  }
}

INSTANTIATE_TEST_SUITE_P(EachLoadedFile, ShortFileTest,
                         ::testing::Values(ShortCase{"ZKT07-1.INF", fields::kLayoutFileSize - 1},
                                           ShortCase{"ZKT07-1A.INF", fields::kPlayerLayoutFileSize - 1},
                                           ShortCase{"ZKT07.IDX", 19}, ShortCase{"ZKT07-1.INF", 0}),
                         [](const auto& param_info) {
                           // The size is part of the name because ZKT07-1.INF appears twice, one
                           // byte short and empty, and parameter names must be unique within a
                           // suite.
                           return gvtest::case_name(param_info.param.file) + "_" +
                                  std::to_string(param_info.param.size);
                         });

// The whole start-up frame on the harness.
class StartUpTest : public CheckFilesTest {};

TEST_F(StartUpTest, OpeningScreenThenReady) {
  platform::set_cursor_shape(6, 7);
  EXPECT_TRUE(editor::start_up(editor::kEditorName, CheckFor::Editor));
  EXPECT_FALSE(platform::cursor_shown());  // hidden for the editor's run
  EXPECT_FALSE(terminal::session().inactivity_timeout);
  EXPECT_EQ(gvtest::screen_row_trimmed(1), "Grimvale Editor 98 - tools for the world of the Grimvale game");
  // The notice of rights says the licence, with the copyright line of LICENSE.
  EXPECT_EQ(gvtest::screen_row_trimmed(2), std::string(platform::copyright_line()) + ". Free software, MIT licence.");
  for (int r = 2; r <= 4; ++r) EXPECT_NE(gvtest::screen_row_trimmed(r), "") << r;
  // The banner puts no space between the program name and \"Build\". \"Initializing \" takes 13
  // columns, so the 18 characters of the name fill 14 to 31 and \"Build\" starts at 32.
  EXPECT_EQ(gvtest::screen_row_trimmed(10), "Initializing Grimvale Editor 98Build 04.04.98.001...");
  EXPECT_EQ(gvtest::cell_fg(1, 10), 7);
  // "Grimvale Editor 98" from column 14: capitals and digits bright blue.
  const std::string name = editor::kEditorName;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ' ') continue;
    const bool bright = (name[i] >= 'A' && name[i] <= 'Z') || (name[i] >= '0' && name[i] <= '9');
    EXPECT_EQ(gvtest::cell_fg(14 + static_cast<int>(i), 10), bright ? 9 : 1) << name[i];
  }
  EXPECT_EQ(gvtest::cell_fg(32, 10), 7);  // "Build"
  EXPECT_EQ(gvtest::screen_row_trimmed(14), "");  // no error line
}

const std::string kReadTheDocs = "PLEASE READ THE DOCUMENTATION PROVIDED LIKE YOU WERE ASKED!";

TEST_F(StartUpTest, MissingFilesEndWithTheMessageWhereTheCursorStands) {
  std::filesystem::remove("ZKT07-2.SRT");
  platform::set_cursor_shape(6, 7);
  EXPECT_FALSE(editor::start_up(editor::kEditorName, CheckFor::Editor));
  EXPECT_TRUE(platform::cursor_shown());
  // The last write was the status field's "Loading Index": the message
  // follows it and wraps at the screen's edge.
  EXPECT_EQ(gvtest::screen_text_at(39, 12, 42) + gvtest::screen_row_trimmed(13), kReadTheDocs);
  EXPECT_EQ(gvtest::cell_fg(39, 12), 12);
  EXPECT_EQ(gvtest::screen_row_trimmed(14), "         " + kNotFound + "ZKT07-2.SRT");
  // The text ends on row 13 and the two line ends after it move the cursor to row 15, past the
  // error line on row 14.
  EXPECT_EQ(platform::where_y(), 15);
  EXPECT_FALSE(layouts_loaded());
}

TEST_F(StartUpTest, MissingUpdateFileAndIndexEndAfterTheIndexErrorLine) {
  std::filesystem::remove("QFHUPDAT.DAT");
  std::filesystem::remove("ZKT07.IDX");
  EXPECT_FALSE(editor::start_up(editor::kEditorName, CheckFor::Editor));
  const std::string line = "         " + kNotFound + "ZKT07.IDX    ";
  // Row 14 is taken untrimmed so that the wrapped text joins up exactly: 9 + 23 + 9 + 4 = 45
  // columns come before the message, 35 of its characters follow on that row and the other 24 are
  // on row 15.
  EXPECT_EQ(gvtest::screen_row(14) + gvtest::screen_row_trimmed(15), line + kReadTheDocs);
  EXPECT_EQ(updfile::store_counters().opens, 0);
}

TEST_F(StartUpTest, ConverterBannerAndNoPlayerLayout) {
  std::filesystem::remove("ZKT07-1A.INF");
  EXPECT_TRUE(editor::start_up(editor::kConverterName, CheckFor::Converter));
  EXPECT_EQ(gvtest::screen_row_trimmed(10), "Initializing Grimvale Editor 98 ConverterBuild 04.04.98.001...");
  // The name starts at column 14 and \"Grimvale Editor 98 \" is 19 long, which puts the C at 33.
  EXPECT_EQ(gvtest::cell_fg(33, 10), 9);  // the C of Converter
  EXPECT_EQ(gvtest::cell_fg(34, 10), 1);
}

TEST_F(StartUpTest, ClosingScreen) {
  ASSERT_TRUE(editor::start_up(editor::kEditorName, CheckFor::Editor));
  const int32_t before = platform::clock_reading();
  editor::close_down(editor::kEditorName);
  EXPECT_GE(platform::clock_reading() - before, 500);
  EXPECT_TRUE(platform::cursor_shown());
  EXPECT_EQ(gvtest::screen_row_trimmed(1), "Grimvale Editor 98 - tools for the world of the Grimvale game");
  // Blank rows here show that the banner and the status field of the opening screen were cleared
  // before the closing text was written.
  for (int r = 5; r <= 19; ++r) EXPECT_EQ(gvtest::screen_row_trimmed(r), "") << r;
  EXPECT_EQ(gvtest::screen_row_trimmed(20), "Thanks for using Grimvale Editor 98!");
  EXPECT_EQ(gvtest::cell_fg(1, 20), 7);
  // \"Thanks for using \" is 17 long, so the name fills columns 18 to 35 and the exclamation mark
  // is at 36.
  EXPECT_EQ(gvtest::cell_fg(18, 20), 9);  // G
  EXPECT_EQ(gvtest::cell_fg(19, 20), 1);  // r
  EXPECT_EQ(gvtest::cell_fg(36, 20), 7);  // !
  EXPECT_EQ(platform::where_y(), 23);     // after the three new lines
  EXPECT_TRUE(fields::layouts().fields.empty());
}

// The line for stderr: every missing file, and what to do about it.
struct NoteCase {
  const char* label;
  std::vector<const char*> removed;
  CheckFor who;
  const char* note;  // "" for none
};

class MissingNoteTest : public CheckFilesTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(MissingNoteTest, OneLineNamesEveryMissingFileAndWhatToDo) {
  const NoteCase& c = GetParam();
  for (const char* f : c.removed) std::filesystem::remove(f);
  // Drops notes made earlier, so the second call returns what this check wrote.
  platform::take_notes();
  (void)editor::check_files(c.who);
  const std::vector<std::string> notes = platform::take_notes();
  if (*c.note == '\0') {
    EXPECT_TRUE(notes.empty());
  } else {
    EXPECT_EQ(notes, std::vector<std::string>{c.note});
  }
}

// One missing file that gvsort cannot make changes the advice for the whole line, as the case with
// a layout and a list shows. An index that could be built leaves no note.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingNoteTest,
    ::testing::Values(
        NoteCase{"nothing_missing", {}, CheckFor::Editor, ""},
        NoteCase{"index_missing_is_built", {"ZKT07.IDX"}, CheckFor::Editor, ""},
        NoteCase{"lists",
                 {"ZKT07-1.SRT", "ZKT07-2.SRT"},
                 CheckFor::Editor,
                 "ZKT07-1.SRT, ZKT07-2.SRT missing: run gvsort in this folder first"},
        NoteCase{"list_two_converter",
                 {"ZKT07-2.SRT"},
                 CheckFor::Converter,
                 "ZKT07-2.SRT missing: run gvsort in this folder first"},
        NoteCase{
            "update_file", {"QFHUPDAT.DAT"}, CheckFor::Converter, "QFHUPDAT.DAT missing: not a Grimvale world folder?"},
        NoteCase{
            "player_layout", {"ZKT07-1A.INF"}, CheckFor::Editor, "ZKT07-1A.INF missing: not a Grimvale world folder?"},
        NoteCase{"player_layout_converter", {"ZKT07-1A.INF"}, CheckFor::Converter, ""},
        NoteCase{"layout_and_list",
                 {"ZKT07-1.SRT", "ZKT07-1.INF"},
                 CheckFor::Editor,
                 "ZKT07-1.SRT, ZKT07-1.INF missing: not a Grimvale world folder?"},
        NoteCase{"empty_folder",
                 {"QFHUPDAT.DAT", "ZKT07-1.SRT", "ZKT07-2.SRT", "ZKT07-1.INF", "ZKT07-1A.INF", "ZKT07.IDX"},
                 CheckFor::Editor,
                 "QFHUPDAT.DAT, ZKT07-1.SRT, ZKT07-2.SRT, ZKT07-1.INF, ZKT07-1A.INF missing: "
                 "not a Grimvale world folder?"},
        // The editor builds the index once the update file is there: not named.
        NoteCase{"update_file_and_index",
                 {"QFHUPDAT.DAT", "ZKT07.IDX"},
                 CheckFor::Editor,
                 "QFHUPDAT.DAT missing: not a Grimvale world folder?"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
