#include "platform/dosfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/program.h"
#include "testing/harness.h"

namespace {

using gvtest::read_file;
using gvtest::write_file;

class DosFileTest : public gvtest::FileTest {};

// The DOS code of the error that op raises, and its text; 0 when none.
int error_of(const std::function<void()>& op, std::string* what = nullptr) {
  try {
    op();
  } catch (const platform::RunError& e) {
    if (what) *what = e.what;
    return e.code;
  }
  return 0;
}

struct OpenCase {
  const char* name;
  std::function<void()> prepare;
  std::function<void()> op;
  int code;
  const char* name_in_message;
};

TEST_F(DosFileTest, OpenAndCreateFailuresCarryTheDosCodeAndTheName) {
  const OpenCase cases[] = {
      {"missing file", [] {}, [] { platform::open_file("MISSING.DAT", 1); }, 2, "MISSING.DAT"},
      {"missing file, read only", [] {}, [] { platform::open_file_read_only("NONE.IDX", 45); }, 2, "NONE.IDX"},
      {"missing folder", [] {}, [] { platform::open_file("NODIR/QFHUPDAT.DAT", 2048); }, 3, "NODIR/QFHUPDAT.DAT"},
      {"create in a missing folder", [] {}, [] { platform::create_file("NODIR/ZKT07.IDX", 2); }, 3,
       "NODIR/ZKT07.IDX"},
      {"a file used as a folder", [] { write_file("PLAIN", "x"); }, [] { platform::open_file("PLAIN/X.DAT", 1); },
       3, "PLAIN/X.DAT"},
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
  EXPECT_EQ(error_of([] { platform::DosFile f = platform::open_file_read_only("QFHUSERS.DAT", 1); }), 0);
}

TEST_F(DosFileTest, TooManyOpenFiles) {
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  write_file("A.DAT", "x");
  std::vector<platform::DosFile> open;
  rlimit low = old;
  low.rlim_cur = 32;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::string what;
  const int code = error_of(
      [&] {
        for (int i = 0; i < 64; ++i) open.push_back(platform::open_file("A.DAT", 1));
      },
      &what);
  open.clear();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_EQ(code, 4);
  EXPECT_NE(what.find("A.DAT"), std::string::npos) << what;
}

TEST_F(DosFileTest, ErrnoToDosCode) {
  const struct {
    int err, code;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3}, {EMFILE, 4}, {ENFILE, 4},
               {EACCES, 5}, {EPERM, 5},   {EROFS, 5},        {EISDIR, 5}, {EIO, 100},   {ENOSPC, 101}};
  for (const auto& c : cases)
    EXPECT_EQ(platform::dos_code_for_errno(c.err, c.err == ENOSPC ? 101 : 100), c.code) << std::strerror(c.err);
}

TEST_F(DosFileTest, RecordsAtPositionsAndSizes) {
  platform::DosFile f = platform::create_file("REC.DAT", 4);
  platform::write_record(f, 2, "CCCC");
  platform::write_record(f, 0, "AAAA");
  EXPECT_EQ(platform::file_size(f), 12);
  EXPECT_EQ(platform::record_count(f), 3);
  char buf[9] = {};
  platform::read_record(f, 2, buf);
  EXPECT_EQ(std::string(buf, 4), "CCCC");
  platform::read_records(f, 0, 2, buf);
  EXPECT_EQ(std::string(buf, 8), std::string("AAAA\0\0\0\0", 8));  // the gap reads as zeros
  platform::write_bytes(f, 12, "xy", 2);
  EXPECT_EQ(platform::record_count(f), 3);  // whole records only
  platform::close_file(f);
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(read_file("REC.DAT"), std::string("AAAA\0\0\0\0CCCCxy", 14));

  // Opening again keeps the content; creating replaces it.
  platform::DosFile g = platform::open_file("REC.DAT", 4);
  EXPECT_EQ(platform::file_size(g), 14);
  platform::DosFile h = platform::create_file("REC.DAT", 4);
  EXPECT_EQ(platform::file_size(h), 0);
}

TEST_F(DosFileTest, ARangeReadIntoTwoBuffersSplitsWhereTold) {
  write_file("RING.DAT", "AAAABBBBCCCCDDDDEE");
  platform::DosFile f = platform::open_file("RING.DAT", 4);
  const struct {
    int64_t pos, first, second;
    const char* head;  // what the first buffer gets
    const char* tail;  // and the second
  } cases[] = {{0, 1, 3, "AAAA", "BBBBCCCCDDDD"}, {1, 2, 1, "BBBBCCCC", "DDDD"}, {2, 0, 2, "", "CCCCDDDD"},
               {3, 1, 0, "DDDD", ""}};
  for (const auto& c : cases) {
    std::string head(16, '.'), tail(16, '.');
    platform::read_records_into_two(f, c.pos, c.first, head.data(), c.second, tail.data());
    EXPECT_EQ(head, c.head + std::string(16 - std::strlen(c.head), '.')) << c.pos;
    EXPECT_EQ(tail, c.tail + std::string(16 - std::strlen(c.tail), '.')) << c.pos;
  }
  // The part record at the end is never read: past the end, whichever buffer it would reach.
  char a[8], b[8];
  EXPECT_EQ(error_of([&] { platform::read_records_into_two(f, 3, 1, a, 1, b); }), 100);
  EXPECT_EQ(error_of([&] { platform::read_records_into_two(f, 4, 1, a, 0, b); }), 100);
}

TEST_F(DosFileTest, ReadAndWriteFailuresCarryTheDosCodeAndTheName) {
  write_file("SHORT.DAT", std::string(10, 'x'));
  platform::DosFile f = platform::open_file("SHORT.DAT", 4);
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string what;
    EXPECT_EQ(error_of(c.op, &what), c.code);
    EXPECT_EQ(what.rfind("SHORT.DAT", 0), 0u) << what;
  }
  EXPECT_EQ(read_file("SHORT.DAT"), std::string(10, 'x'));
}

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

void set_mtime(const char* name, time_t secs, long nsec) {
  timespec times[2] = {{secs, nsec}, {secs, nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
}

TEST_F(DosFileTest, PackedDateAndTime) {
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
