#include "platform/journal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/journal_format.h"
#include "platform/program.h"
#include "testing/harness.h"

namespace {

namespace fs = std::filesystem;
using gvtest::read_file;
using gvtest::write_file;

constexpr const char* kFile = "QFHUPDAT.DAT";
constexpr timespec kOld{1'600'000'000, 123'456'789};

void set_old_date(const char* name) {
  const timespec times[2] = {kOld, kOld};
  ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
}
bool has_old_date(const char* name) {
  struct stat st {};
  return stat(name, &st) == 0 && st.st_mtim.tv_sec == kOld.tv_sec && st.st_mtim.tv_nsec == kOld.tv_nsec;
}

// One run that writes `text` at each offset of the file, as a writer does.
void rewrite(const char* name, const std::vector<std::pair<int64_t, std::string>>& writes) {
  platform::DosFile f = platform::open_file(name, 1);
  platform::KeptRewrite w = platform::begin_rewrite(f);
  std::vector<platform::Overwrite> regions;
  for (const auto& [at, text] : writes)
    regions.push_back({at, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())});
  platform::before_overwrite(w, f, regions);
  for (size_t i = 0; i < writes.size(); ++i)
    if (!regions[i].unchanged)
      platform::write_bytes(f, writes[i].first, writes[i].second.data(), writes[i].second.size());
  EXPECT_EQ(platform::end_rewrite(f, w), "");
}

std::string old_bytes(const platform::JournalBytes& b) {
  const std::vector<uint8_t> v = platform::read_old_bytes(platform::kJournalFile, b);
  return std::string(v.begin(), v.end());
}

class JournalTest : public gvtest::FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    write_file(kFile, std::string(64, 'a'));
    set_old_date(kFile);
    platform::take_notes();
  }
  void TearDown() override { platform::clear_injected_failures(); }
};

TEST_F(JournalTest, ARunIsItsFileItsDateAndTheBytesItOverwrote) {
  rewrite(kFile, {{8, "bbbb"}, {40, "cc"}});
  rewrite(kFile, {{8, "dd"}});
  EXPECT_EQ(read_file(kFile), std::string(8, 'a') + "ddbb" + std::string(28, 'a') + "cc" + std::string(22, 'a'));
  EXPECT_TRUE(has_old_date(kFile));
  EXPECT_FALSE(fs::exists(std::string(kFile) + ".gvdate"));

  const platform::JournalContents j = platform::read_journal(platform::kJournalFile);
  EXPECT_EQ(j.refused, "");
  EXPECT_TRUE(j.damage.empty());
  ASSERT_EQ(j.runs.size(), 2u);
  const platform::JournalRun& first = j.runs[0];
  EXPECT_EQ(first.head.number, 1u);
  EXPECT_EQ(j.runs[1].head.number, 2u);
  EXPECT_TRUE(first.ended);
  EXPECT_FALSE(first.damaged);
  EXPECT_EQ(first.head.pid, static_cast<uint32_t>(getpid()));
  ASSERT_EQ(first.files.size(), 1u);
  EXPECT_EQ(first.files[0].name, kFile);
  EXPECT_EQ(first.files[0].size, 64);
  EXPECT_EQ(first.files[0].modified.tv_sec, kOld.tv_sec);
  EXPECT_EQ(first.files[0].modified.tv_nsec, kOld.tv_nsec);
  struct stat st {};
  ASSERT_EQ(stat(kFile, &st), 0);
  EXPECT_EQ(first.files[0].inode, static_cast<uint64_t>(st.st_ino));
  ASSERT_EQ(first.bytes.size(), 2u);
  EXPECT_EQ(first.bytes[0].offset, 8);
  EXPECT_EQ(old_bytes(first.bytes[0]), "aaaa");
  EXPECT_EQ(first.bytes[1].offset, 40);
  EXPECT_EQ(old_bytes(first.bytes[1]), "aa");
  EXPECT_EQ(first.bytes[0].new_crc,
            platform::journal_crc(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("bbbb"), 4)));
  EXPECT_EQ(old_bytes(j.runs[1].bytes[0]), "bb");
  EXPECT_EQ(j.whole_end, j.size);
}

TEST_F(JournalTest, RegionsThatHoldTheirBytesAlreadyAreNeitherJournaledNorWritten) {
  platform::reset_file_op_calls();
  rewrite(kFile, {{8, "aaaa"}});
  EXPECT_FALSE(fs::exists(platform::kJournalFile));
  EXPECT_TRUE(has_old_date(kFile));
  EXPECT_EQ(platform::file_op_calls(platform::FileOp::Write), 0);
  EXPECT_EQ(platform::file_op_calls(platform::FileOp::Flush), 0);
}

// The journal's first flush, before the file changes, and the file's own:
// two flushes for a save once the journal is there.
TEST_F(JournalTest, ASaveCostsTwoFlushes) {
  rewrite(kFile, {{0, "x"}});
  platform::reset_file_op_calls();
  rewrite(kFile, {{1, "y"}});
  EXPECT_EQ(platform::file_op_calls(platform::FileOp::Flush), 2);
  EXPECT_EQ(platform::file_op_calls(platform::FileOp::SetStamp), 1);
}

TEST_F(JournalTest, AJournalThatCannotTakeTheBytesStopsTheSaveBeforeTheFileChanges) {
  rewrite(kFile, {{0, "x"}});
  const std::string before = read_file(kFile);
  platform::inject_failure(platform::FileOp::Write, 1, ENOSPC);
  try {
    rewrite(kFile, {{1, "y"}});
    ADD_FAILURE() << "a full disk was not reported";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kDiskWrite);
    EXPECT_NE(e.what.find(platform::kJournalFile), std::string::npos) << e.what;
  }
  EXPECT_EQ(read_file(kFile), before);
  EXPECT_TRUE(has_old_date(kFile));
  const platform::JournalContents j = platform::read_journal(platform::kJournalFile);
  EXPECT_TRUE(j.damage.empty());
  EXPECT_EQ(j.runs.size(), 1u);
}

// A file that is no world file is not journaled: its date is kept by its
// intent file, as before.
TEST_F(JournalTest, OnlyTheWorldsOwnFilesAreJournaled) {
  write_file("notes.dat", "aaaa");
  set_old_date("notes.dat");
  rewrite("notes.dat", {{0, "b"}});
  EXPECT_FALSE(fs::exists(platform::kJournalFile));
  EXPECT_TRUE(has_old_date("notes.dat"));
}

TEST_F(JournalTest, OffTheDateIsKeptByTheIntentFile) {
  platform::set_journal_limit(0);
  rewrite(kFile, {{0, "b"}});
  EXPECT_FALSE(fs::exists(platform::kJournalFile));
  EXPECT_TRUE(has_old_date(kFile));
  EXPECT_EQ(read_file(kFile)[0], 'b');
}

struct SizeCase {
  const char* text;
  int64_t bytes;  // -1: the default
};

TEST_F(JournalTest, TheBoundIsTheVariableOrFourTimesTheUpdateFile) {
  write_file(kFile, std::string(1 << 20, 'a'));
  const SizeCase cases[] = {{"0", 0}, {"65536", 65536}, {"64K", 65536}, {"3M", 3 << 20}, {"1G", int64_t{1} << 30},
                            {"", -1}, {"lots", -1},     {"-5", -1},     {"12Q", -1}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.text);
    setenv(platform::kJournalSizeVariable, c.text, 1);
    EXPECT_EQ(platform::journal_limit("."), c.bytes < 0 ? 4 << 20 : c.bytes);
  }
  unsetenv(platform::kJournalSizeVariable);
  EXPECT_EQ(platform::journal_limit("."), 4 << 20);
  write_file(kFile, std::string(100, 'a'));
  EXPECT_EQ(platform::journal_limit("."), 1 << 20);  // 1 MiB at least
}

// A journal cut at any byte of its last run still gives every run before it
// whole; the last one is gone or cut short (did not end), and the next writer
// cuts the broken end off and goes on after it.
TEST_F(JournalTest, AJournalCutAtEveryByteOfItsLastRunKeepsTheRunsBefore) {
  rewrite(kFile, {{0, "1"}});
  rewrite(kFile, {{1, "22"}});
  rewrite(kFile, {{8, "333"}, {20, "4444"}});
  const std::string whole = read_file(platform::kJournalFile);
  const platform::JournalContents all = platform::read_journal(platform::kJournalFile);
  ASSERT_EQ(all.runs.size(), 3u);
  const auto last_start = static_cast<size_t>(all.runs[2].start);
  const std::string file_before = read_file(kFile);
  for (size_t cut = last_start; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    platform::reset_journal();
    write_file(platform::kJournalFile, whole.substr(0, cut));
    const platform::JournalContents j = platform::read_journal(platform::kJournalFile);
    ASSERT_GE(j.runs.size(), 2u);
    for (size_t r = 0; r < 2; ++r) {
      EXPECT_EQ(j.runs[r].head.number, r + 1);
      EXPECT_TRUE(j.runs[r].ended);
      EXPECT_FALSE(j.runs[r].damaged);
      EXPECT_EQ(j.runs[r].bytes.size(), 1u);
    }
    if (j.runs.size() == 3) {
      EXPECT_FALSE(j.runs[2].ended);
      EXPECT_FALSE(j.runs[2].damaged);  // what is whole of it is usable
    }
    EXPECT_LE(j.whole_end, static_cast<int64_t>(cut));
    // The next writer goes on after the last whole record (tried at some of
    // the cuts: each is a save, with its flushes).
    if (cut % 16 != 0 && cut + 1 != whole.size()) continue;
    write_file(kFile, file_before);
    rewrite(kFile, {{30, "z"}});
    const platform::JournalContents next = platform::read_journal(platform::kJournalFile);
    EXPECT_TRUE(next.damage.empty());
    ASSERT_FALSE(next.runs.empty());
    EXPECT_TRUE(next.runs.back().ended);
    EXPECT_EQ(next.runs.back().head.number, j.runs.back().head.number + 1);
  }
}

// Changed bytes inside a run: that run cannot be undone, the runs around it
// are read whole.
TEST_F(JournalTest, ChangedBytesDamageTheirRunAlone) {
  rewrite(kFile, {{0, "1"}});
  rewrite(kFile, {{1, "22"}, {4, "55"}});
  rewrite(kFile, {{8, "333"}});
  std::string bytes = read_file(platform::kJournalFile);
  const platform::JournalContents all = platform::read_journal(platform::kJournalFile);
  const size_t inside = static_cast<size_t>(all.runs[1].bytes[0].at);
  bytes[inside] ^= 0x40;
  write_file(platform::kJournalFile, bytes);
  const platform::JournalContents j = platform::read_journal(platform::kJournalFile);
  ASSERT_EQ(j.damage.size(), 1u);
  ASSERT_EQ(j.runs.size(), 3u);
  EXPECT_FALSE(j.runs[0].damaged);
  EXPECT_TRUE(j.runs[1].damaged);
  EXPECT_FALSE(j.runs[2].damaged);
  EXPECT_TRUE(j.runs[2].ended);
  EXPECT_EQ(old_bytes(j.runs[2].bytes[0]), "aaa");
}

// The bound drops the oldest runs, whole, until half of it is left; the
// numbers go on.
TEST_F(JournalTest, TheBoundDropsWholeRunsFromTheOldEnd) {
  write_file(kFile, std::string(64 * 1024, 'a'));
  platform::set_journal_limit(16 * 1024);
  for (int i = 0; i < 40; ++i) rewrite(kFile, {{i * 1024, std::string(1024, static_cast<char>('A' + i % 26))}});
  const platform::JournalContents j = platform::read_journal(platform::kJournalFile);
  EXPECT_LE(j.size, 16 * 1024);
  EXPECT_TRUE(j.damage.empty());
  ASSERT_FALSE(j.runs.empty());
  EXPECT_EQ(j.runs.back().head.number, 40u);
  for (size_t r = 0; r < j.runs.size(); ++r) {
    EXPECT_EQ(j.runs[r].head.number, 40u - (j.runs.size() - 1 - r));
    EXPECT_TRUE(j.runs[r].ended);
    ASSERT_EQ(j.runs[r].bytes.size(), 1u);
    EXPECT_EQ(j.runs[r].bytes[0].length, 1024u);
  }
  EXPECT_GE(j.runs.size(), 6u);
}

// What a kill between the write and the setting back of the date leaves: the
// new bytes, a new date, the run without its end. The next writer sets the
// date back from the journal and closes the run.
TEST_F(JournalTest, TheNextWriterSetsBackTheDateOfARunCutShort) {
  {
    platform::DosFile f = platform::open_file(kFile, 1);
    platform::KeptRewrite w = platform::begin_rewrite(f);
    const std::string text = "bbbb";
    platform::Overwrite r{0, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), 4)};
    platform::before_overwrite(w, f, std::span<platform::Overwrite>(&r, 1));
    platform::write_bytes(f, 0, text.data(), 4);
  }
  platform::reset_journal();
  EXPECT_FALSE(has_old_date(kFile));
  platform::take_notes();
  EXPECT_EQ(platform::recover_journal(""), 1);
  EXPECT_TRUE(has_old_date(kFile));
  const std::vector<std::string> notes = platform::take_notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("date and time set back"), std::string::npos) << notes[0];
  const platform::JournalContents j = platform::read_journal(platform::kJournalFile);
  ASSERT_EQ(j.runs.size(), 1u);
  EXPECT_TRUE(j.runs[0].ended);
  EXPECT_EQ(j.runs[0].how, platform::RunEnd::ClosedByNext);
  EXPECT_FALSE(j.runs[0].damaged);
  EXPECT_EQ(platform::recover_journal(""), 0);  // once
}

// A cut-short run that names a file outside the world, or a world file that
// has been replaced since, sets no date.
TEST_F(JournalTest, ACutShortRunSetsOnlyTheDatesOfTheVeryWorldFilesItRewrote) {
  struct stat st {};
  ASSERT_EQ(stat(kFile, &st), 0);
  const auto journal_with = [&](const std::string& name, uint64_t inode) {
    std::vector<uint8_t> bytes;
    platform::append_journal_header(bytes);
    platform::RunHead run;
    run.number = 1;
    run.program = "gvedit";
    platform::append_run_record(bytes, run);
    platform::FileHead f;
    f.name = name;
    f.device = static_cast<uint64_t>(st.st_dev);
    f.inode = inode;
    f.size = 64;
    f.modified = f.accessed = {315'532'800, 0};  // 1980
    platform::append_file_record(bytes, 1, f);
    write_file(platform::kJournalFile, std::string(bytes.begin(), bytes.end()));
  };
  write_file("notes.txt", "mine");
  set_old_date("notes.txt");
  struct stat notes {};
  ASSERT_EQ(stat("notes.txt", &notes), 0);
  for (const auto& [name, inode] : std::vector<std::pair<std::string, uint64_t>>{
           {"notes.txt", static_cast<uint64_t>(notes.st_ino)}, {kFile, static_cast<uint64_t>(st.st_ino) + 1}}) {
    SCOPED_TRACE(name);
    platform::reset_journal();
    journal_with(name, inode);
    EXPECT_EQ(platform::recover_journal(""), 0);
    EXPECT_TRUE(has_old_date("notes.txt"));
    EXPECT_TRUE(has_old_date(kFile));
  }
}

// A link at the journal's name is never written through: the file it leads
// to keeps its bytes, and the save goes on with the intent file.
TEST_F(JournalTest, ALinkAtTheJournalsNameIsNeverWrittenThrough) {
  write_file("outside.txt", "keep me");
  const struct {
    const char* what;
    void (*make)();
  } links[] = {
      {"symbolic", [] { ASSERT_EQ(symlink("outside.txt", platform::kJournalFile), 0); }},
      {"hard", [] { ASSERT_EQ(link("outside.txt", platform::kJournalFile), 0); }},
  };
  for (const auto& l : links) {
    SCOPED_TRACE(l.what);
    platform::reset_journal();
    fs::remove(platform::kJournalFile);
    l.make();
    platform::take_notes();
    rewrite(kFile, {{0, l.what}});
    EXPECT_EQ(read_file("outside.txt"), "keep me");
    EXPECT_TRUE(has_old_date(kFile));
    const std::vector<std::string> notes = platform::take_notes();
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes[0].find("not journaled"), std::string::npos) << notes[0];
    EXPECT_NE(platform::read_journal(platform::kJournalFile).refused, "");
  }
}

}  // namespace
