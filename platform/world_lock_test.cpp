#include "platform/world_lock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/program.h"
#include "testing/harness.h"

namespace {

class WorldLockTest : public gvtest::FileTest {
 protected:
  void SetUp() override {
    gvtest::FileTest::SetUp();
    gvtest::write_file("QFHUPDAT.DAT", std::string(2048, '\0'));  // a world to write
  }
  void TearDown() override {
    platform::release_world();
    for (pid_t pid : children_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // A second process that takes the lock as `program` and holds it until it
  // is killed; returns once it holds the lock.
  pid_t start_holder(const char* program) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      try {
        platform::hold_world("", program);
      } catch (...) {
        _exit(1);
      }
      (void)!write(ready[1], "x", 1);
      for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    EXPECT_EQ(read(ready[0], &c, 1), 1) << "the holder did not take the lock";
    close(ready[0]);
    children_.push_back(pid);
    return pid;
  }

  std::vector<pid_t> children_;
};

// The exit code and message of hold_world in this process.
platform::ProgramEnd end_of_hold(const char* program) {
  try {
    platform::hold_world("", program);
  } catch (const platform::ProgramEnd& e) {
    return e;
  }
  return {0, ""};
}

TEST_F(WorldLockTest, ASecondWriterIsRefusedAndToldWhoWrites) {
  const pid_t holder = start_holder("gvedit");
  const std::string who = "gvedit (process " + std::to_string(holder) + ")";
  EXPECT_EQ(platform::world_writer(""), who);
  const platform::ProgramEnd end = end_of_hold("gvsort");
  EXPECT_EQ(end.code, platform::kExitWorldHeld);
  EXPECT_NE(end.message.find(who + " writes it"), std::string::npos) << end.message;
}

TEST_F(WorldLockTest, AKilledWritersLockNeverBlocks) {
  const pid_t holder = start_holder("gvconv");
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  children_.clear();
  EXPECT_EQ(platform::world_writer(""), std::nullopt);
  EXPECT_EQ(end_of_hold("gvedit").code, 0);
  // Now this process writes, and says so in the lock file.
  EXPECT_EQ(platform::world_writer(""), "gvedit (process " + std::to_string(getpid()) + ")");
}

TEST_F(WorldLockTest, NobodyWritesAFolderWithoutALock) {
  EXPECT_EQ(platform::world_writer(""), std::nullopt);
  gvtest::write_file(platform::kLockFile, "gvsort 12\n");  // left by a writer that ended
  EXPECT_EQ(platform::world_writer(""), std::nullopt);
}

// A folder that holds no world (gvedit started in the wrong one): the run
// stops at its file check, and leaves no lock file behind; a run that makes
// the world takes the lock all the same.
TEST_F(WorldLockTest, AFolderWithoutAWorldGetsNoLockFileUnlessTheRunMakesIt) {
  platform::release_world();
  std::filesystem::remove("QFHUPDAT.DAT");
  EXPECT_EQ(end_of_hold("gvedit").code, 0);
  EXPECT_FALSE(std::filesystem::exists(platform::kLockFile));
  platform::hold_world("", "gvworld", platform::WorldKind::Made);
  EXPECT_TRUE(std::filesystem::exists(platform::kLockFile));
}

TEST_F(WorldLockTest, ALinkAtTheLockFileIsNotFollowed) {
  gvtest::write_file("target", "keep");
  ASSERT_EQ(symlink("target", platform::kLockFile), 0);
  platform::take_notes();
  EXPECT_EQ(end_of_hold("gvedit").code, 0);  // goes on without the lock, and says so
  const std::vector<std::string> notes = platform::take_notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("the world's lock cannot be taken"), std::string::npos) << notes[0];
  EXPECT_EQ(gvtest::read_file("target"), "keep");
}

}  // namespace
