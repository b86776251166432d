/*
 * Exercises the DOS-style file services against real files, links, pipes and folders in the
 * current directory. Most tests walk a table of cases: each row prepares names on disk, runs one
 * operation through error_of, and compares the DOS code, the message and what is then on disk.
 * Later tests inject failures at the create, write, flush or rename of a replacement and check
 * that the old content survives and no temporary file is left. Injected failures are tied to no
 * file object, so they are cleared after use, between rows and at teardown.
 */
#include "platform/dosfile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/program.h"
#include "testing/harness.h"

namespace {

using gvtest::read_file;
using gvtest::write_file;

class DosFileTest : public gvtest::FileTest {};

// The DOS code of the error that op raises, and its text; 0 when none.
int error_of(const std::function<void()>& op, std::string* what = nullptr) {
  // Only RunError is turned into a code; any other exception passes through and fails the test.
  // When op raises nothing, what keeps the text it had before.
  try {
    op();
  } catch (const platform::RunError& e) {
    if (what) *what = e.what;
    return e.code;
  }
  return 0;
}

// One row of the table below. prepare puts the obstacle in place, then op must fail with code. The
// rows run in one folder without cleanup between them, so a new row needs a name no other row has
// taken. name_in_message may be any part of the text: the pipe opened for reading looks for the
// reason instead of the file name.
struct OpenCase {
  const char* name;
  std::function<void()> prepare;
  std::function<void()> op;
  int code;
  const char* name_in_message;
};

TEST_F(DosFileTest, OpenAndCreateFailuresCarryTheDosCodeAndTheName) {
  // Opening a missing file and opening one in a missing folder both end in ENOENT on POSIX, yet
  // the rows ask for 2 and 3, so the errno alone cannot decide the code. A plain file in the
  // middle of a path counts as path not found (3). A folder, pipe or device at the name itself
  // gives 5, whether it is opened or created.
  const OpenCase cases[] = {
      {"missing file", [] {}, [] { platform::open_file("MISSING.DAT", 1); }, 2, "MISSING.DAT"},
      {"missing file, read only", [] {}, [] { platform::open_file_read_only("NONE.IDX", 45); }, 2, "NONE.IDX"},
      {"missing folder", [] {}, [] { platform::open_file("NODIR/QFHUPDAT.DAT", 2048); }, 3, "NODIR/QFHUPDAT.DAT"},
      {"create in a missing folder", [] {}, [] { platform::create_file("NODIR/ZKT07.IDX", 2); }, 3, "NODIR/ZKT07.IDX"},
      {"a file used as a folder", [] { write_file("PLAIN", "x"); }, [] { platform::open_file("PLAIN/X.DAT", 1); }, 3,
       "PLAIN/X.DAT"},
      {"a folder opened as a file", [] { std::filesystem::create_directory("ZKT07-1.SRT"); },
       [] { platform::open_file("ZKT07-1.SRT", 45); }, 5, "ZKT07-1.SRT"},
      {"a folder replaced as a file", [] { std::filesystem::create_directory("ZKT07S1.IDX"); },
       [] { platform::create_file("ZKT07S1.IDX", 45); }, 5, "ZKT07S1.IDX"},
      // A named pipe would hold the program in its open or its read for ever.
      {"a named pipe read", [] { ASSERT_EQ(mkfifo("ZKT07-1A.INF", 0644), 0); },
       [] { platform::open_file_read_only("ZKT07-1A.INF", 5501); }, 5, "not a plain file"},
      {"a named pipe opened", [] { ASSERT_EQ(mkfifo("QFHITEMS.dat", 0644), 0); },
       [] { platform::open_file("QFHITEMS.dat", 2048); }, 5, "QFHITEMS.dat"},
      {"a named pipe replaced", [] { ASSERT_EQ(mkfifo("ZKT07-5.SRT", 0644), 0); },
       [] { platform::create_file("ZKT07-5.SRT", 45); }, 5, "ZKT07-5.SRT"},
      {"a device", [] {}, [] { platform::open_file_read_only("/dev/null", 20); }, 5, "/dev/null"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    std::string what;
    EXPECT_EQ(error_of(c.op, &what), c.code);
    EXPECT_NE(what.find(c.name_in_message), std::string::npos) << what;
  }
}

TEST_F(DosFileTest, OpenForWritingARefusedFileIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  write_file("QFHUSERS.DAT", "x");
  ASSERT_EQ(chmod("QFHUSERS.DAT", 0444), 0);
  EXPECT_EQ(error_of([] { platform::open_file("QFHUSERS.DAT", 1); }), 5);
  // The same file opens for reading, which shows that the refusal above comes from asking for
  // write access and not from the file itself.
  EXPECT_EQ(error_of([] { platform::DosFile f = platform::open_file_read_only("QFHUSERS.DAT", 1); }), 0);
}

TEST_F(DosFileTest, TooManyOpenFiles) {
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  write_file("A.DAT", "x");
  // Holds every opened file. Without it each DosFile would close at the end of its statement and
  // the loop would never run out of descriptors.
  std::vector<platform::DosFile> open;
  rlimit low = old;
  // Only the soft limit goes down. The hard limit stays, so the process may raise the soft one
  // again without privileges. 64 opens cannot fit under 32 descriptors, however many are already
  // in use.
  low.rlim_cur = 32;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::string what;
  const int code = error_of(
      [&] {
        for (int i = 0; i < 64; ++i) open.push_back(platform::open_file("A.DAT", 1));
      },
      &what);
  // Files are closed and the limit restored before the results are checked, so that reporting a
  // failure and the tests that follow have descriptors to work with.
  open.clear();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_EQ(code, 4);
  EXPECT_NE(what.find("A.DAT"), std::string::npos) << what;
}

TEST_F(DosFileTest, ErrnoToDosCode) {
  const struct {
    int err, code;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},  {EMFILE, 4}, {ENFILE, 4},
               {EACCES, 5}, {EPERM, 5},   {EROFS, 5},        {EISDIR, 5}, {EIO, 100},  {ENOSPC, 101}};
  // EIO has no DOS code of its own and comes back as the fallback passed in, here 100. The rows
  // that expect 2 to 5 must ignore that fallback.
  for (const auto& c : cases)
    EXPECT_EQ(platform::dos_code_for_errno(c.err, c.err == ENOSPC ? 101 : 100), c.code) << std::strerror(c.err);
}

TEST_F(DosFileTest, RecordsAtPositionsAndSizes) {
  platform::DosFile f = platform::create_file("REC.DAT", 4);
  // Record 2 goes first, at byte 2 * 4 = 8, so the file is 12 bytes long before record 0 exists.
  // Record 1, bytes 4 to 7, is never written and stays a gap.
  platform::write_record(f, 2, "CCCC");
  platform::write_record(f, 0, "AAAA");
  EXPECT_EQ(platform::file_size(f), 12);
  EXPECT_EQ(platform::record_count(f), 3);
  char buf[9] = {};
  platform::read_record(f, 2, buf);
  EXPECT_EQ(std::string(buf, 4), "CCCC");
  platform::read_records(f, 0, 2, buf);
  EXPECT_EQ(std::string(buf, 8), std::string("AAAA\0\0\0\0", 8));  // the gap reads as zeros
  // The offset here is in bytes, not records: two bytes at 12 make the file 14 long, and 14 / 4
  // still gives 3 whole records.
  platform::write_bytes(f, 12, "xy", 2);
  EXPECT_EQ(platform::record_count(f), 3);  // whole records only
  platform::close_file(f);
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(read_file("REC.DAT"), std::string("AAAA\0\0\0\0CCCCxy", 14));

  // Opening again keeps the content; creating refuses a name that is taken;
  // a replacement starts empty and takes the name only when committed.
  platform::DosFile g = platform::open_file("REC.DAT", 4);
  EXPECT_EQ(platform::file_size(g), 14);
  EXPECT_EQ(error_of([] { platform::create_file("REC.DAT", 4); }), 5);
  platform::DosFile h = platform::replace_file("REC.DAT", 4);
  EXPECT_EQ(platform::file_size(h), 0);
  platform::write_record(h, 0, "DDDD");
  // The handle g was opened before the replacement began and still sees all 14 bytes, since h
  // writes to a file of its own until the commit.
  EXPECT_EQ(platform::file_size(g), 14);
  platform::commit_file(h);
  EXPECT_EQ(read_file("REC.DAT"), "DDDD");
}

TEST_F(DosFileTest, ARangeReadIntoTwoBuffersSplitsWhereTold) {
  write_file("RING.DAT", "AAAABBBBCCCCDDDDEE");
  platform::DosFile f = platform::open_file("RING.DAT", 4);
  const struct {
    int64_t pos, first, second;
    const char* head;  // what the first buffer gets
    const char* tail;  // and the second
  } cases[] = {{0, 1, 3, "AAAA", "BBBBCCCCDDDD"},
               {1, 2, 1, "BBBBCCCC", "DDDD"},
               {2, 0, 2, "", "CCCCDDDD"},
               {3, 1, 0, "DDDD", ""}};
  // Row {1, 2, 1} reads bytes 4 to 15: the first 8 land in head, the last 4 in tail. Both buffers
  // start out full of dots, so a byte written past the requested count shows up, and a count of 0
  // must leave its buffer untouched.
  for (const auto& c : cases) {
    std::string head(16, '.'), tail(16, '.');
    platform::read_records_into_two(f, c.pos, c.first, head.data(), c.second, tail.data());
    EXPECT_EQ(head, c.head + std::string(16 - std::strlen(c.head), '.')) << c.pos;
    EXPECT_EQ(tail, c.tail + std::string(16 - std::strlen(c.tail), '.')) << c.pos;
  }
  // The part record at the end is never read: past the end, whichever buffer it would reach.
  char a[8], b[8];
  // The file has 18 bytes, four records and two bytes over. Record 4 would need bytes 16 to 19, so
  // the read fails when that record falls to the second buffer, and on the next line when it falls
  // to the first.
  EXPECT_EQ(error_of([&] { platform::read_records_into_two(f, 3, 1, a, 1, b); }), 100);
  EXPECT_EQ(error_of([&] { platform::read_records_into_two(f, 4, 1, a, 0, b); }), 100);
}

TEST_F(DosFileTest, ReadAndWriteFailuresCarryTheDosCodeAndTheName) {
  write_file("SHORT.DAT", std::string(10, 'x'));
  platform::DosFile f = platform::open_file("SHORT.DAT", 4);
  // Three handles on one file: read-write, read-only and closed. The closed one must still know
  // its name, because the message for it has to start with the name too.
  platform::DosFile ro = platform::open_file_read_only("SHORT.DAT", 4);
  platform::DosFile closed = platform::open_file("SHORT.DAT", 4);
  platform::close_file(closed);
  char buf[16];
  const struct {
    const char* name;
    std::function<void()> op;
    int code;
  } cases[] = {
      {"record cut short", [&] { platform::read_record(f, 2, buf); }, 100},
      {"record past the end", [&] { platform::read_record(f, 7, buf); }, 100},
      {"records past the end", [&] { platform::read_records(f, 1, 2, buf); }, 100},
      {"negative position", [&] { platform::read_record(f, -1, buf); }, 100},
      {"write before the start", [&] { platform::write_record(f, -1, buf); }, 101},
      {"write to a read-only handle", [&] { platform::write_record(ro, 0, "abcd"); }, 101},
      {"closed file", [&] { platform::read_record(closed, 0, buf); }, 103},
  };
  // With 10 bytes and records of 4, record 2 covers bytes 8 to 11 and is cut short, and records 1
  // and 2 together reach the same missing bytes. Failed reads give 100, failed writes 101, and a
  // closed file 103 whatever is asked of it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string what;
    EXPECT_EQ(error_of(c.op, &what), c.code);
    EXPECT_EQ(what.rfind("SHORT.DAT", 0), 0u) << what;
  }
  // The two refused writes must not have altered or lengthened the file.
  EXPECT_EQ(read_file("SHORT.DAT"), std::string(10, 'x'));
}

// Turns local calendar time into seconds, since the packed stamp is expected in local time. tm
// counts years from 1900 and months from 0, and tm_isdst = -1 leaves it to mktime to find out
// whether summer time applies on that date.
time_t local_time(int year, int month, int day, int hour, int min, int sec) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  t.tm_isdst = -1;
  return mktime(&t);
}

// Sets access and modification time alike. The assertion returns from this helper only, so after a
// failure the calling test carries on.
void set_mtime(const char* name, time_t secs, long nsec) {
  timespec times[2] = {{secs, nsec}, {secs, nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
}

TEST_F(DosFileTest, PackedDateAndTime) {
  // The date packs years since 1980, month and day; the time packs hour, minute and half the
  // seconds. For 2023-05-17 14:37:42 the date is 43 * 512 + 5 * 32 + 17 = 22193 and the time 14 *
  // 2048 + 37 * 32 + 21 = 29877. The year has seven bits: 2150 would need 170, so it stops at 127
  // while month and day stay right.
  const struct {
    int year, month, day, hour, min, sec;
    uint32_t date, time;
  } cases[] = {
      {2023, 5, 17, 14, 37, 42, (43u << 9) | (5u << 5) | 17u, (14u << 11) | (37u << 5) | 21u},
      {1980, 1, 1, 0, 0, 1, (0u << 9) | (1u << 5) | 1u, 0u},  // odd seconds go down to even
      {2107, 12, 31, 23, 59, 59, (127u << 9) | (12u << 5) | 31u, (23u << 11) | (59u << 5) | 29u},
      {2150, 6, 1, 12, 0, 0, (127u << 9) | (6u << 5) | 1u, 12u << 11},  // the year stays in its bits
  };
  write_file("STAMP.DAT", "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    set_mtime("STAMP.DAT", local_time(c.year, c.month, c.day, c.hour, c.min, c.sec), 0);
    platform::DosFile f = platform::open_file("STAMP.DAT", 1);
    EXPECT_EQ(platform::get_stamp(f).packed, (c.date << 16) | c.time);
  }
}

TEST_F(DosFileTest, StampSetBackAfterAWriteKeepsTheNanoseconds) {
  write_file("QFHUPDAT.DAT", std::string(16, 'a'));
  const time_t when = local_time(2021, 3, 4, 5, 6, 7);
  set_mtime("QFHUPDAT.DAT", when, 123'456'789);

  platform::DosFile f = platform::open_file("QFHUPDAT.DAT", 8);
  // The stamp has to be taken before the write, which moves the modification time, and set back
  // after it. The packed form alone would not do: it would turn 5:06:07.123456789 into 5:06:06.
  const platform::FileStamp before = platform::get_stamp(f);
  platform::write_record(f, 1, "bbbbbbbb");
  platform::set_stamp(f, before);
  platform::close_file(f);

  struct stat st {};
  ASSERT_EQ(stat("QFHUPDAT.DAT", &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, when);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123'456'789);
  EXPECT_EQ(read_file("QFHUPDAT.DAT"), std::string(8, 'a') + std::string(8, 'b'));
}

}  // namespace

namespace {

// A replacement that fails at any step leaves the old file as it was and no
// temporary file behind.
class ReplaceFileTest : public DosFileTest {
 protected:
  // Runs even when an assertion ends a test early, so a failure still armed cannot strike in the
  // next test.
  void TearDown() override { platform::clear_injected_failures(); }
};

// A directory is listed in no fixed order; sorting lets two listings be compared directly, and a
// leftover temporary file shows as an extra name.
std::vector<std::string> names_here() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The whole life of a replacement. If the write or the commit raises, f goes out of scope
// uncommitted and its destructor removes the temporary file, so callers need no cleanup.
void replace_with(const std::string& name, const std::string& bytes) {
  platform::DosFile f = platform::replace_file(name, 1);
  platform::write_bytes(f, 0, bytes.data(), bytes.size());
  platform::commit_file(f);
}

TEST_F(ReplaceFileTest, AFailedReplacementLeavesTheOldFileWhole) {
  // The rows stop the replacement at successive steps: making the temporary file, writing it,
  // flushing it, renaming it.
  const struct {
    const char* name;
    platform::FileOp op;
    int err;
    int code;
  } cases[] = {
      {"create, disk full", platform::FileOp::Create, ENOSPC, 101},
      {"create, i/o error", platform::FileOp::Create, EIO, 101},  // not "access denied"
      {"create, refused", platform::FileOp::Create, EACCES, 5},
      {"write, disk full", platform::FileOp::Write, ENOSPC, 101},
      {"flush", platform::FileOp::Flush, EIO, 101},
      {"rename", platform::FileOp::Rename, EIO, 101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("ZKT07-3.SRT", "old list");
    const std::vector<std::string> before = names_here();
    platform::inject_failure(c.op, 1, c.err);
    std::string what;
    EXPECT_EQ(error_of([] { replace_with("ZKT07-3.SRT", "new list, longer"); }, &what), c.code);
    // The colon and space matter: the temporary name begins with the same text, so without them a
    // message naming the temporary file would pass.
    EXPECT_EQ(what.rfind("ZKT07-3.SRT: ", 0), 0u) << what;
    EXPECT_EQ(read_file("ZKT07-3.SRT"), "old list");
    EXPECT_EQ(names_here(), before);
    platform::clear_injected_failures();
  }
}

TEST_F(ReplaceFileTest, ALinkAtTheNameIsReplacedNeverWrittenThrough) {
  std::filesystem::create_directory("elsewhere");
  const struct {
    const char* kind;
    std::function<void()> make;
    const char* target;  // what the link points at, unchanged after
  } cases[] = {
      {"symlink to a file of the folder", [] { std::filesystem::create_symlink("QFHUPDAT.DAT", "ZKT07.IDX"); },
       "QFHUPDAT.DAT"},
      {"symlink out of the folder", [] { std::filesystem::create_symlink("elsewhere/precious", "ZKT07.IDX"); },
       "elsewhere/precious"},
      {"dangling symlink", [] { std::filesystem::create_symlink("elsewhere/nothing", "ZKT07.IDX"); }, nullptr},
      {"hard link", [] { std::filesystem::create_hard_link("QFHUPDAT.DAT", "ZKT07.IDX"); }, "QFHUPDAT.DAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    write_file("QFHUPDAT.DAT", "update file");
    write_file("elsewhere/precious", "precious");
    // The targets are written afresh for each row before the link is made, since a hard link and a
    // working symlink need them there. The name itself is free because the previous round removed
    // it.
    c.make();
    EXPECT_TRUE(platform::is_linked("ZKT07.IDX"));
    replace_with("ZKT07.IDX", "index");
    // symlink_status looks at the name itself. Following the link would report a symlink to a
    // plain file as a regular file and hide a link left in place.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("ZKT07.IDX")));
    EXPECT_FALSE(platform::is_linked("ZKT07.IDX"));
    EXPECT_EQ(read_file("ZKT07.IDX"), "index");
    if (c.target) {
      EXPECT_EQ(read_file(c.target), c.target == std::string("QFHUPDAT.DAT") ? "update file" : "precious");
    }
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(std::filesystem::exists("elsewhere/nothing"));
    std::filesystem::remove("ZKT07.IDX");
  }
}

TEST_F(ReplaceFileTest, TheNewFileKeepsTheOldPermissionsAndTheDroppedOneIsRemoved) {
  write_file("ZKT07S2.IDX", "old");
  // An unusual mode, so that a new file made with ordinary default permissions would not match by
  // chance.
  ASSERT_EQ(chmod("ZKT07S2.IDX", 0640), 0);
  replace_with("ZKT07S2.IDX", "new");
  struct stat st {};
  ASSERT_EQ(stat("ZKT07S2.IDX", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // Leaving the block below destroys the replacement without a commit, so the listing must be back
  // to this one and the name must still hold the committed bytes.
  const std::vector<std::string> before = names_here();
  {
    platform::DosFile dropped = platform::replace_file("ZKT07S2.IDX", 1);
    platform::write_bytes(dropped, 0, "half", 4);
    EXPECT_EQ(dropped.temporary_name().rfind(std::string("ZKT07S2.IDX") + platform::kTemporaryInfix, 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(dropped.temporary_name()));
  }
  EXPECT_EQ(names_here(), before);
  EXPECT_EQ(read_file("ZKT07S2.IDX"), "new");
}

// Three replacements committed together: all in place, or a failed flush
// that leaves every old file, or a failed rename that leaves the files
// before it replaced and the rest old; never a temporary file left over.
TEST_F(ReplaceFileTest, ReplacementsCommittedTogetherAreAllInPlaceOrTheOldFilesStayWhole) {
  const std::vector<std::string> names = {"ZKT07-1.SRT", "ZKT07S1.IDX", "ZKT07-2.SRT"};
  // nth is also the position, from 1, of the file that fails. An nth of 0 arms nothing, and the op
  // of that row is then unused.
  const struct {
    const char* what;
    platform::FileOp op;  // the failure, at the nth call
    int nth;
    std::vector<bool> replaced;
  } cases[] = {
      {"no failure", platform::FileOp::Write, 0, {true, true, true}},
      {"the second flush", platform::FileOp::Flush, 2, {false, false, false}},
      {"the third flush", platform::FileOp::Flush, 3, {false, false, false}},
      {"the second rename", platform::FileOp::Rename, 2, {true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& n : names) write_file(n, "old " + n);
    const std::vector<std::string> before = names_here();
    std::vector<platform::DosFile> files;
    for (const std::string& n : names) {
      files.push_back(platform::replace_file(n, 1));
      const std::string bytes = "new " + n;
      platform::write_bytes(files.back(), 0, bytes.data(), bytes.size());
    }
    // Armed only once the temporaries are created and written, so the count starts with the calls
    // made by commit_files itself.
    if (c.nth) platform::inject_failure(c.op, c.nth, EIO);
    std::string what;
    EXPECT_EQ(error_of([&] { platform::commit_files(files); }, &what), c.nth ? 101 : 0);
    if (c.nth) {
      // The error must name the file whose step failed: for the second flush that is names[1],
      // ZKT07S1.IDX, even though the flushes are made together.
      EXPECT_EQ(what.rfind(names[static_cast<size_t>(c.nth - 1)] + ": ", 0), 0u) << what;
    }
    platform::clear_injected_failures();
    for (size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(read_file(names[i]), (c.replaced[i] ? "new " : "old ") + names[i]);
    // The commit closes every handle, whichever way it ended.
    for (const platform::DosFile& f : files) EXPECT_FALSE(f.is_open());
    EXPECT_EQ(names_here(), before);
  }
}

TEST_F(ReplaceFileTest, AnInjectedFailureComesAtTheNthCallAndWithAndAfterStays) {
  platform::DosFile f = platform::replace_file("A.TXT", 1);
  // Counting starts here: the first write passes, the second fails, and the third fails too
  // because of and_after. Once cleared, the same write at offset 1 succeeds on the same handle.
  platform::inject_failure(platform::FileOp::Write, 2, ENOSPC, true);
  EXPECT_EQ(error_of([&] { platform::write_bytes(f, 0, "a", 1); }), 0);
  EXPECT_EQ(error_of([&] { platform::write_bytes(f, 1, "b", 1); }), 101);
  EXPECT_EQ(error_of([&] { platform::write_bytes(f, 1, "b", 1); }), 101);
  platform::clear_injected_failures();
  EXPECT_EQ(error_of([&] { platform::write_bytes(f, 1, "b", 1); }), 0);
}

}  // namespace

namespace {

class FileExistsTest : public gvtest::FileTest {};

TEST_F(FileExistsTest, Answers) {
  gvtest::write_file("QFHUPDAT.DAT", "data");
  gvtest::write_file("READONLY.DAT", "data");
  ASSERT_EQ(chmod("READONLY.DAT", 0444), 0);
  // A folder is there too, though it cannot be opened as a file.
  std::filesystem::create_directory("ZKT07-1.SRT");
  // A path that runs through a plain file counts as not there, just like one through a missing
  // folder. A file without write permission does exist, since the question is not whether it can
  // be opened for writing.
  const struct {
    const char* name;
    bool exists;
  } cases[] = {
      {"QFHUPDAT.DAT", true},        {"READONLY.DAT", true},    {"ZKT07-1.SRT", true}, {"MISSING.DAT", false},
      {"NODIR/QFHUPDAT.DAT", false}, {"QFHUPDAT.DAT/X", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::file_exists(c.name), c.exists) << c.name;
}

// Compares the modification time to the nanosecond, because a rewrite with the same bytes would
// not show in the content, and checks that asking for a missing name does not create it.
TEST_F(FileExistsTest, ChangesNothing) {
  gvtest::write_file("ZKT07.IDX", "index");
  struct stat before {};
  ASSERT_EQ(stat("ZKT07.IDX", &before), 0);
  EXPECT_TRUE(platform::file_exists("ZKT07.IDX"));
  EXPECT_FALSE(platform::file_exists("ZKT07-2.SRT"));
  struct stat after {};
  ASSERT_EQ(stat("ZKT07.IDX", &after), 0);
  EXPECT_EQ(gvtest::read_file("ZKT07.IDX"), "index");
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_FALSE(std::filesystem::exists("ZKT07-2.SRT"));
}

}  // namespace
