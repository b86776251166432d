// The record editors: saving a block (F8) and extracting a record (F10), and their failures.
#include <gtest/gtest.h>

#include "editor/record_editor_fixture.h"

namespace {

using namespace editor_test;

// ---- save ----

TEST_F(ItemWorld, F8SavesTheShownBlockAndKeepsTheFileStamp) {
  // An old stamp, so that a new one could not go unnoticed.
  {
    platform::DosFile f = platform::open_file(updfile::kUpdateFile, 2048);
    platform::FileStamp s = platform::get_stamp(f);
    s.modified.tv_sec -= 86400 * 30;
    s.modified.tv_nsec = 0;
    platform::set_stamp(f, s);
  }
  struct stat before {};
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
  expected[4 * 2048 + 33] = 99;
  EXPECT_EQ(gvtest::read_file(updfile::kUpdateFile), expected);
  struct stat after {};
  ASSERT_EQ(stat(updfile::kUpdateFile, &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(ItemWorld, AnExtendedKeyAfterSavedIsTakenWhole) {
  // PgDn's scan code is the letter Q: read on its own it would leave.
  keys({X + scan::F8, X + scan::PgDn});
  EXPECT_FALSE(items());
  EXPECT_EQ(header(), "Block 1    Dagger");
}

// Lets writes at or past `bytes` fail (EFBIG) for as long as it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit l = old_;
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  ~FileSizeLimit() { lift(); }
  void lift() {
    if (lifted_) return;
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
    lifted_ = true;
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
  bool lifted_ = false;
};

TEST_F(ItemWorld, AFailedSaveSaysSoAndKeepsTheWorkingCopy) {
  const std::string all_before = gvtest::read_file(updfile::kUpdateFile);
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
           limit.lift();
           keys({X + scan::F8});
         },
         [&] {
           EXPECT_EQ(gvtest::screen_text_at(37, 12, 5), "Saved");
           gvtest::type_key(27);
         },
         [] { gvtest::type_key(27); }});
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
  EXPECT_EQ(gvtest::read_file("out.txt"), "1\r\nDagger\r\n0\r\n0\r\n0\r\n\r\n\r\n\r\n");
}

TEST_F(ItemWorld, F10ReplacesAnExistingFile) {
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
  const auto files_before = std::distance(std::filesystem::directory_iterator("."), {});
  gvtest::type_extended(scan::F10);
  gvtest::type_keys(c.typed);
  gvtest::type_key(13);
  std::vector<std::function<void()>> steps;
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
    [](const auto& param_info) { return gvtest::case_name(param_info.param.what); });

TEST_F(ItemWorld, AFailedExtractWriteSaysSoAndKeepsTheWorkingCopy) {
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
  platform::take_notes();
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
    EXPECT_FALSE(std::filesystem::exists("elsewhere/none"));
    std::filesystem::remove("ab");
  }
}

TEST_F(ItemWorld, AnExtractOnAFullDiskLeavesNoFileBehind) {
  gvtest::write_file("OLD.TXT", "old extract");
  const auto files_before = std::distance(std::filesystem::directory_iterator("."), {});
  for (const char* name : {"NEW.TXT", "OLD.TXT"}) {
    SCOPED_TRACE(name);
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

}  // namespace
