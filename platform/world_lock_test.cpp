#include "platform/world_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <functional>

#include "platform/program.h"
#include "testing/harness.h"
#include "testing/programs.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;
constexpr uid_t kThirdUser = 65533;

class WorldLockTest : public gvtest::FileTest {
 protected:
  void SetUp() override {
    gvtest::FileTest::SetUp();
    gvtest::write_file("QFHUPDAT.DAT", std::string(2048, '\0'));  // a world to write
  }
  void TearDown() override { platform::release_world(); }
};

// The exit code and message of hold_world in this process.
platform::ProgramEnd end_of_hold(const char* program, const std::string& folder = "",
                                 platform::WorldKind kind = platform::WorldKind::Existing) {
  try {
    platform::hold_world(folder, program, kind);
  } catch (const platform::ProgramEnd& e) {
    return e;
  } catch (const platform::RunError& e) {
    return {e.code, e.what};
  }
  return {0, ""};
}

// The same in a child process, as the user uid where one is given (root
// only), which ends with it: the parent's lock is not the child's.
platform::ProgramEnd end_of_hold_in_child(const char* program, uid_t uid = 0,
                                          platform::WorldKind kind = platform::WorldKind::Existing) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    platform::release_world();  // the parent's lock, shared by fork, is not the child's
    if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) _exit(126);
    const platform::ProgramEnd end = end_of_hold(program, "", kind);
    (void)!write(out[1], end.message.data(), end.message.size());
    _exit(end.code);
  }
  close(out[1]);
  std::string message;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), message};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

timespec modified(const char* name) {
  struct stat st {};
  EXPECT_EQ(lstat(name, &st), 0) << name;
  return st.st_mtim;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

TEST_F(WorldLockTest, ASecondWriterIsRefusedAndToldWhoWrites) {
  const gvtest::WorldLockHeld holder(".", "gvedit");
  EXPECT_EQ(platform::world_writer(""), holder.holder());
  const platform::ProgramEnd end = end_of_hold("gvsort");
  EXPECT_EQ(end.code, platform::kExitWorldHeld);
  EXPECT_TRUE(contains(end.message, holder.holder() + " writes it")) << end.message;
}

TEST_F(WorldLockTest, AKilledWritersLockNeverBlocks) {
  { const gvtest::WorldLockHeld holder(".", "gvconv"); }  // killed with SIGKILL
  EXPECT_EQ(platform::world_writer(""), std::nullopt);
  EXPECT_EQ(end_of_hold("gvedit").code, 0);
  // Now this process writes.
  const std::optional<std::string> writer = platform::world_writer("");
  ASSERT_NE(writer, std::nullopt);
  EXPECT_TRUE(contains(*writer, " (process " + std::to_string(getpid()) + ")")) << *writer;
}

// The lock is nothing on the disk: no file is made, written or left, and
// whatever stands at the old lock file's name means nothing.
TEST_F(WorldLockTest, ALockLeavesNoFileAndTheOldLockFileMeansNothing) {
  const auto before = std::distance(fs::directory_iterator("."), {});
  EXPECT_EQ(end_of_hold("gvedit").code, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), before);
  platform::release_world();
  gvtest::write_file("ZKT07.LCK", "gvsort 12\n");  // left by an older version
  EXPECT_EQ(platform::world_writer(""), std::nullopt);
  EXPECT_EQ(end_of_hold("gvedit").code, 0);
  EXPECT_EQ(gvtest::read_file("ZKT07.LCK"), "gvsort 12\n");
}

// A folder that holds no world (gvedit started in the wrong one): the run
// stops at its file check, and leaves nothing behind; the folder is held
// meanwhile, so a run that makes the world there waits for it to end.
TEST_F(WorldLockTest, AFolderWithoutAWorldIsHeldAndLeftAsItWas) {
  fs::remove("QFHUPDAT.DAT");
  EXPECT_EQ(end_of_hold("gvedit").code, 0);
  EXPECT_TRUE(fs::is_empty("."));
  EXPECT_EQ(end_of_hold_in_child("gvworld", 0, platform::WorldKind::Made).code, platform::kExitWorldHeld);
  platform::release_world();
  EXPECT_EQ(end_of_hold("gvworld", "", platform::WorldKind::Made).code, 0);
  EXPECT_NE(platform::world_writer(""), std::nullopt);
  EXPECT_EQ(end_of_hold_in_child("gvedit").code, platform::kExitWorldHeld);
}

// The holder of either lock keeps every other writer out: the update file
// replaced under a running writer (renamed over by hand), reached through a
// link from another folder, or a folder of the world made anew.
TEST_F(WorldLockTest, NeitherAReplacedUpdateFileNorALinkFromAnotherFolderLetsASecondWriterIn) {
  const gvtest::WorldLockHeld holder(".", "gvedit");
  gvtest::write_file("copy", std::string(2048, 'c'));
  fs::rename("copy", "QFHUPDAT.DAT");
  EXPECT_EQ(end_of_hold_in_child("gvload").code, platform::kExitWorldHeld);
  EXPECT_EQ(platform::world_writer(""), holder.holder());

  fs::create_directory("other");
  fs::create_symlink("../QFHUPDAT.DAT", "other/QFHUPDAT.DAT");
  const gvtest::WorldLockHeld in_other("other", "gvsort");
  fs::create_directory("third");
  fs::create_symlink("../QFHUPDAT.DAT", "third/QFHUPDAT.DAT");
  const platform::ProgramEnd end = end_of_hold("gvload", "third");
  EXPECT_EQ(end.code, platform::kExitWorldHeld);
  EXPECT_TRUE(contains(end.message, in_other.holder())) << end.message;
  EXPECT_EQ(platform::world_writer("third"), in_other.holder());
}

// Whatever stands at the old lock file's name (the setups that let a second
// writer in before) is neither opened nor written, and stops no writer.
TEST_F(WorldLockTest, WhatStandsAtTheOldLockNameIsLeftAloneAndLetsNoSecondWriterIn) {
  const struct {
    const char* name;
    std::function<void()> make;
  } setups[] = {
      {"symlink", [] { fs::create_symlink("../outside", "ZKT07.LCK"); }},
      {"hard link", [] { fs::create_hard_link("../outside", "ZKT07.LCK"); }},
      {"FIFO", [] { ASSERT_EQ(mkfifo("ZKT07.LCK", 0644), 0); }},
      {"directory", [] { fs::create_directory("ZKT07.LCK"); }},
  };
  fs::create_directory("world");
  fs::rename("QFHUPDAT.DAT", "world/QFHUPDAT.DAT");
  fs::current_path("world");
  for (const auto& s : setups) {
    SCOPED_TRACE(s.name);
    gvtest::write_file("../outside", "the user's notes");
    const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "../outside", times, 0), 0);
    s.make();
    EXPECT_EQ(end_of_hold("gvedit").code, 0);
    EXPECT_EQ(end_of_hold_in_child("gvload").code, platform::kExitWorldHeld);
    platform::release_world();
    EXPECT_EQ(gvtest::read_file("../outside"), "the user's notes");
    EXPECT_TRUE(same_time(modified("../outside"), times[1]));
    fs::remove("ZKT07.LCK");
  }
  fs::current_path("..");
}

// Readers only look: a writer that starts while one reads is never stopped
// by it, and a shared lock taken by someone else (flock -s for a backup) is
// no writer, yet keeps writers out, and is named.
TEST_F(WorldLockTest, ReadersOnlyLookAndAnyHolderIsNamed) {
  EXPECT_EQ(platform::world_writer(""), std::nullopt);
  EXPECT_EQ(end_of_hold_in_child("gvedit").code, 0);
  const int fd = open("QFHUPDAT.DAT", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(fd, LOCK_SH), 0);
  EXPECT_EQ(platform::world_writer(""), std::nullopt);
  const platform::ProgramEnd end = end_of_hold_in_child("gvedit");
  EXPECT_EQ(end.code, platform::kExitWorldHeld);
  EXPECT_TRUE(contains(end.message, "(process " + std::to_string(getpid()) + ") writes it")) << end.message;
  close(fd);
}

TEST_F(WorldLockTest, AnUpdateFileThatIsNoPlainFileIsRefused) {
  for (bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "a folder" : "a FIFO");
    fs::remove("QFHUPDAT.DAT");
    if (folder) fs::create_directory("QFHUPDAT.DAT");
    else ASSERT_EQ(mkfifo("QFHUPDAT.DAT", 0644), 0);
    const platform::ProgramEnd end = end_of_hold("gvload");
    EXPECT_EQ(end.code, platform::dos::kAccessDenied);
    EXPECT_EQ(end.message, std::string("QFHUPDAT.DAT: cannot open: not a plain file") + (folder ? " (a folder)" : ""));
    EXPECT_EQ(platform::world_writer(""), std::nullopt);
    // gvworld, which replaces it, says what it finds there itself.
    EXPECT_EQ(end_of_hold("gvworld", "", platform::WorldKind::Made).code, 0);
    platform::release_world();
  }
}

// Users of the world that may not write the folder, or share it with
// another user: each takes the lock, and keeps the other out. As root,
// run as other users; otherwise as the user the tests run as.
TEST_F(WorldLockTest, OtherUsersAndAFolderOneMayNotWriteTakeTheLockAlike) {
  const bool root = geteuid() == 0;
  const uid_t first = root ? kOtherUser : 0, second = root ? kThirdUser : 0;
  fs::permissions("QFHUPDAT.DAT", fs::perms(0666));
  fs::permissions(".", fs::perms(0555));
  EXPECT_EQ(end_of_hold_in_child("gvload", first).code, 0);
  {
    // The first user's writer, held in a child of its own.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      platform::release_world();
      if (first != 0 && (setgroups(0, nullptr) != 0 || setgid(first) != 0 || setuid(first) != 0)) _exit(126);
      if (end_of_hold("gvedit").code != 0) _exit(1);
      (void)!write(ready[1], "x", 1);
      for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    const platform::ProgramEnd end = end_of_hold_in_child("gvload", second);
    EXPECT_EQ(end.code, platform::kExitWorldHeld) << end.message;
    EXPECT_TRUE(contains(end.message, "(process " + std::to_string(pid) + ") writes it")) << end.message;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  fs::permissions(".", fs::perms(0755));
}

// An update file the writer may not even read: refused, with the reason and
// what to do, before anything is changed.
TEST_F(WorldLockTest, AWriterThatCannotTakeTheLockRefusesAndSaysWhy) {
  gvtest::write_file("QFHUPDAT.DAT.gvdate", "gvdate 1 0 0 0 0 0 0\n");  // a date to set back: left alone
  fs::permissions("QFHUPDAT.DAT", fs::perms::none);
  const uid_t user = geteuid() == 0 ? kOtherUser : 0;
  fs::permissions(".", fs::perms(0777));
  const platform::ProgramEnd end = end_of_hold_in_child("gvload", user);
  fs::permissions("QFHUPDAT.DAT", fs::perms(0644));
  EXPECT_EQ(end.code, platform::kExitNoLock);
  EXPECT_EQ(end.message,
            "QFHUPDAT.DAT: the world's lock cannot be taken (Permission denied): gvload changed nothing; a writer "
            "needs read access to QFHUPDAT.DAT");
  EXPECT_TRUE(fs::exists("QFHUPDAT.DAT.gvdate"));
}

}  // namespace
