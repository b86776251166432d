#include "platform/kept_date.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/program.h"
#include "testing/harness.h"

namespace {

using gvtest::read_file;
using gvtest::write_file;

constexpr timespec kOld{1'600'000'000, 123'456'789};

class KeptDateTest : public gvtest::FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    write_file("QFHITEMS.dat", std::string(16, 'a'));
    set_old_date("QFHITEMS.dat");
    platform::take_notes();
  }
  void TearDown() override { platform::clear_injected_failures(); }

  static void set_old_date(const char* name) {
    const timespec times[2] = {kOld, kOld};
    ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
  }
  static timespec modified(const char* name) {
    struct stat st {};
    EXPECT_EQ(stat(name, &st), 0);
    return st.st_mtim;
  }
  static bool is_old(const char* name) {
    const timespec t = modified(name);
    return t.tv_sec == kOld.tv_sec && t.tv_nsec == kOld.tv_nsec;
  }
  static bool has_note(const std::vector<std::string>& notes, const std::string& part) {
    for (const std::string& n : notes)
      if (n.find(part) != std::string::npos) return true;
    return false;
  }
};

// What a kill between the write and the setting back leaves: the new data,
// the new date, and the intent file.
void write_and_die(const char* name) {
  platform::DosFile f = platform::open_file(name, 8);
  const platform::InPlaceWrite w = platform::begin_in_place(f);
  EXPECT_TRUE(w.intent_kept);
  platform::write_record(f, 1, "bbbbbbbb");
}

TEST_F(KeptDateTest, TheIntentFileStandsOnlyWhileTheFileIsRewritten) {
  platform::DosFile f = platform::open_file("QFHITEMS.dat", 8);
  const platform::InPlaceWrite w = platform::begin_in_place(f);
  EXPECT_TRUE(std::filesystem::exists("QFHITEMS.dat.gvdate"));
  platform::write_record(f, 1, "bbbbbbbb");
  EXPECT_EQ(platform::end_in_place(f, w), "");
  EXPECT_TRUE(is_old("QFHITEMS.dat"));
  EXPECT_FALSE(std::filesystem::exists("QFHITEMS.dat.gvdate"));
  EXPECT_EQ(read_file("QFHITEMS.dat"), std::string(8, 'a') + std::string(8, 'b'));
  EXPECT_TRUE(platform::take_notes().empty());
}

TEST_F(KeptDateTest, ALeftIntentSetsTheDateBackAndIsRemoved) {
  write_and_die("QFHITEMS.dat");
  ASSERT_FALSE(is_old("QFHITEMS.dat"));
  EXPECT_EQ(platform::restore_left_dates(""), 1);
  EXPECT_TRUE(is_old("QFHITEMS.dat"));
  EXPECT_FALSE(std::filesystem::exists("QFHITEMS.dat.gvdate"));
  EXPECT_TRUE(has_note(platform::take_notes(), "QFHITEMS.dat: date and time set back to"));
  // Nothing is left to do the next time.
  EXPECT_EQ(platform::restore_left_dates(""), 0);
  EXPECT_TRUE(platform::take_notes().empty());
}

TEST_F(KeptDateTest, ARewriteAfterAKillKeepsTheDateFromBeforeTheKill) {
  write_and_die("QFHITEMS.dat");
  platform::DosFile f = platform::open_file("QFHITEMS.dat", 8);
  const platform::InPlaceWrite w = platform::begin_in_place(f);
  platform::write_record(f, 0, "cccccccc");
  EXPECT_EQ(platform::end_in_place(f, w), "");
  EXPECT_TRUE(is_old("QFHITEMS.dat"));
}

TEST_F(KeptDateTest, AFileReplacedSinceTheKillKeepsItsDate) {
  write_and_die("QFHITEMS.dat");
  write_file("QFHITEMS.new", "a new file");  // made while the old one exists: another inode
  std::filesystem::rename("QFHITEMS.new", "QFHITEMS.dat");
  const timespec now = modified("QFHITEMS.dat");
  EXPECT_EQ(platform::restore_left_dates(""), 0);
  EXPECT_EQ(modified("QFHITEMS.dat").tv_nsec, now.tv_nsec);
  EXPECT_FALSE(std::filesystem::exists("QFHITEMS.dat.gvdate"));
  EXPECT_TRUE(has_note(platform::take_notes(), "replaced since"));
}

TEST_F(KeptDateTest, HalfMadeFilesAreRemovedAndStrangeIntentsLeftAlone) {
  write_file("ZKT07-4.SRT.gvnew-77-1", "half a list");
  write_file("notes.gvnew-ideas", "a file of the user's");
  write_file("QFHSPELS.dat.gvdate", "not what we write");
  write_file("QFHSPELS.dat", "spells");
  EXPECT_EQ(platform::restore_left_dates("."), 0);
  EXPECT_FALSE(std::filesystem::exists("ZKT07-4.SRT.gvnew-77-1"));
  EXPECT_TRUE(std::filesystem::exists("notes.gvnew-ideas"));
  EXPECT_EQ(read_file("QFHSPELS.dat.gvdate"), "not what we write");
  const std::vector<std::string> notes = platform::take_notes();
  EXPECT_TRUE(has_note(notes, "ZKT07-4.SRT.gvnew-77-1: removed"));
  EXPECT_TRUE(has_note(notes, "QFHSPELS.dat.gvdate: not an intent file"));
}

// A file outside the world (here: in a folder beside the world's files) that
// a crafted or linked intent file could name: it keeps its bytes and date,
// and so does the world's file where the intent file is not a plain file of
// its own.
TEST_F(KeptDateTest, IntentFilesSetBackOnlyTheWorldsOwnFilesAndOnlyFromAPlainFile) {
  std::filesystem::create_directory("elsewhere");
  write_file("elsewhere/notes", "the user's notes");
  const timespec recent{1'700'000'000, 5};
  const auto intent_for = [](const char* name, timespec date) {
    struct stat st {};
    EXPECT_EQ(stat(name, &st), 0);
    return "gvdate 1 " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
           std::to_string(date.tv_sec) + " " + std::to_string(date.tv_nsec) + " " + std::to_string(date.tv_sec) + " " +
           std::to_string(date.tv_nsec) + "\n";
  };
  const timespec in_1980{315'532'800, 0};
  const struct {
    const char* name;
    std::function<void()> make;
    const char* left;  // the name that must stay as it was made
  } cases[] = {
      {"a hard link outside the world's files, and its crafted intent file",
       [&] {
         std::filesystem::create_hard_link("elsewhere/notes", "x");
         write_file("x.gvdate", intent_for("x", in_1980));
       },
       "x.gvdate"},
      {"an intent file that is a hard link",
       [&] {
         write_file("elsewhere/intent", intent_for("QFHITEMS.dat", in_1980));
         std::filesystem::create_hard_link("elsewhere/intent", "QFHITEMS.dat.gvdate");
       },
       "QFHITEMS.dat.gvdate"},
      {"an intent file that is a symlink",
       [&] {
         write_file("elsewhere/intent", intent_for("QFHITEMS.dat", in_1980));
         std::filesystem::create_symlink("elsewhere/intent", "QFHITEMS.dat.gvdate");
       },
       "QFHITEMS.dat.gvdate"},
      {"a FIFO as the intent file", [] { ASSERT_EQ(mkfifo("QFHITEMS.dat.gvdate", 0644), 0); }, "QFHITEMS.dat.gvdate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"elsewhere/notes", "QFHITEMS.dat"}) {
      const timespec times[2] = {recent, recent};
      ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
    }
    c.make();
    const auto left_type = std::filesystem::symlink_status(c.left).type();
    platform::take_notes();
    EXPECT_EQ(platform::restore_left_dates(""), 0);
    for (const char* name : {"elsewhere/notes", "QFHITEMS.dat"}) {
      EXPECT_EQ(modified(name).tv_sec, recent.tv_sec) << name;
      EXPECT_EQ(modified(name).tv_nsec, recent.tv_nsec) << name;
    }
    EXPECT_EQ(read_file("elsewhere/notes"), "the user's notes");
    EXPECT_EQ(std::filesystem::symlink_status(c.left).type(), left_type);
    std::filesystem::remove(c.left);
    std::filesystem::remove("x");
    std::filesystem::remove("elsewhere/intent");
  }
}

// An update file that is a symlink is rewritten through the link, as meant:
// the intent file records the file it leads to, and a later start sets that
// file's date back, not "replaced since".
TEST_F(KeptDateTest, ALinkedFileKeepsItsDateAcrossAKill) {
  std::filesystem::create_directory("elsewhere");
  std::filesystem::rename("QFHITEMS.dat", "elsewhere/items");
  std::filesystem::create_symlink("elsewhere/items", "QFHITEMS.dat");
  write_and_die("QFHITEMS.dat");
  ASSERT_FALSE(is_old("elsewhere/items"));
  EXPECT_EQ(platform::restore_left_dates(""), 1);
  EXPECT_TRUE(is_old("elsewhere/items"));
  EXPECT_FALSE(std::filesystem::exists("QFHITEMS.dat.gvdate"));
  const std::vector<std::string> notes = platform::take_notes();
  EXPECT_FALSE(has_note(notes, "replaced since"));
  EXPECT_TRUE(has_note(notes, "QFHITEMS.dat: date and time set back to"));
}

// Once the data is on the disk, a date that cannot be set back (a file of
// another user) is told and returned, never raised; a flush that fails is an
// error, since the data may not be on the disk. Either way the rest is done:
// the date set back where it can be, the intent file removed.
TEST_F(KeptDateTest, ADateThatCannotBeSetIsToldAndAFailedFlushIsAnError) {
  const struct {
    const char* name;
    platform::FileOp op;
    int nth;
    int err;
    const char* told;    // returned and noted
    const char* raised;  // the error's text
  } cases[] = {
      {"date refused", platform::FileOp::SetStamp, 1, EPERM, "cannot set the date and time (Operation not permitted)",
       ""},
      {"data flush", platform::FileOp::Flush, 1, EIO, "",
       "the data may not be on the disk (flush: Input/output error)"},
      {"flush after the date", platform::FileOp::Flush, 2, EIO, "",
       "the data may not be on the disk (flush: Input/output error)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_old_date("QFHITEMS.dat");
    platform::DosFile f = platform::open_file("QFHITEMS.dat", 8);
    const platform::InPlaceWrite w = platform::begin_in_place(f);
    platform::write_record(f, 1, "dddddddd");
    platform::inject_failure(c.op, c.nth, c.err);
    std::string told, raised;
    try {
      told = platform::end_in_place(f, w);
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.code, platform::dos::kDiskWrite);
      raised = e.what;
    }
    platform::clear_injected_failures();
    EXPECT_EQ(told, *c.told ? std::string("QFHITEMS.dat: ") + c.told : "");
    EXPECT_EQ(raised, *c.raised ? std::string("QFHITEMS.dat: ") + c.raised : "");
    const std::vector<std::string> notes = platform::take_notes();
    EXPECT_EQ(notes.size(), *c.told ? 1u : 0u);
    EXPECT_EQ(is_old("QFHITEMS.dat"), c.op != platform::FileOp::SetStamp);
    EXPECT_FALSE(std::filesystem::exists("QFHITEMS.dat.gvdate"));
    EXPECT_EQ(read_file("QFHITEMS.dat").substr(8), "dddddddd");
  }
}

// A write that failed: where nothing was written (the date never changed)
// the intent file just goes, with no flush and no date set; where something
// was, that is flushed and the date set back. Nothing is raised: the write's
// own error is the one reported.
TEST_F(KeptDateTest, AFailedWriteLeavesTheOldDateAndNoIntentFile) {
  for (bool written : {false, true}) {
    SCOPED_TRACE(written ? "half written" : "nothing written");
    set_old_date("QFHITEMS.dat");
    platform::DosFile f = platform::open_file("QFHITEMS.dat", 8);
    const platform::InPlaceWrite w = platform::begin_in_place(f);
    if (written) platform::write_record(f, 1, "ffffffff");
    // A flush or a date set where nothing was written would fail, and say so.
    if (!written) platform::inject_failure(platform::FileOp::Flush, 1, EIO, true);
    if (!written) platform::inject_failure(platform::FileOp::SetStamp, 1, EPERM, true);
    ASSERT_NO_THROW(platform::end_failed_in_place(f, w));
    platform::clear_injected_failures();
    EXPECT_TRUE(is_old("QFHITEMS.dat"));
    EXPECT_FALSE(std::filesystem::exists("QFHITEMS.dat.gvdate"));
    EXPECT_TRUE(platform::take_notes().empty());
  }
}

TEST_F(KeptDateTest, AnIntentThatCannotBeWrittenIsToldOnceAndTheWriteGoesOn) {
  for (int i = 0; i < 2; ++i) {
    platform::DosFile f = platform::open_file("QFHITEMS.dat", 8);
    platform::inject_failure(platform::FileOp::Create, 1, EACCES);
    const platform::InPlaceWrite w = platform::begin_in_place(f);
    EXPECT_FALSE(w.intent_kept);
    platform::write_record(f, 1, "eeeeeeee");
    EXPECT_EQ(platform::end_in_place(f, w), "");
    EXPECT_TRUE(is_old("QFHITEMS.dat"));
  }
  const std::vector<std::string> notes = platform::take_notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("QFHITEMS.dat.gvdate: cannot create"), std::string::npos) << notes[0];
}

}  // namespace
