// The hold on the ending signals while a file is rewritten in place, and the
// files being made whole that an ending signal removes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>

#include "platform/dosfile.h"
#include "platform/signals.h"
#include "platform/tty.h"
#include "testing/harness.h"

namespace {

volatile sig_atomic_t g_caught = 0;
void note_signal(int) { g_caught = 1; }

TEST(EndSignalsHeld, ASignalDuringTheHoldActsWhenItEnds) {
  struct sigaction sa {
  }, old{};
  sa.sa_handler = note_signal;
  ASSERT_EQ(sigaction(SIGTERM, &sa, &old), 0);
  g_caught = 0;
  {
    const platform::EndSignalsHeld held;
    raise(SIGTERM);
    EXPECT_EQ(g_caught, 0) << "the signal acted while a file was being rewritten";
  }
  EXPECT_EQ(g_caught, 1) << "the signal was lost";
  sigaction(SIGTERM, &old, nullptr);
}

// Ctrl+C, SIGTERM or SIGHUP while files are being made whole (gvsort's
// lists, written to temporaries and renamed in at the end): the program ends
// by the signal, the temporaries go with it, and the old files stay as they
// were. One replacement is committed first: its file is in place and its
// temporary no longer listed.
TEST(EndSignals, RemoveTheFilesBeingMadeWhole) {
  const gvtest::TempDir dir;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    gvtest::write_file("ZKT07-5.SRT", "old list");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);  // headless
      dup2(null, 1);
      platform::tty_begin();
      platform::DosFile done = platform::replace_file("ZKT07-4.SRT", 1);
      platform::write_bytes(done, 0, "new", 3);
      platform::commit_file(done);
      platform::DosFile list = platform::replace_file("ZKT07-5.SRT", 1);
      platform::DosFile index = platform::replace_file("ZKT07S5.IDX", 1);
      platform::write_bytes(list, 0, "half a", 6);
      (void)!write(ready[1], "x", 1);
      for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ZKT07-4.SRT", "ZKT07-5.SRT"}));
    EXPECT_EQ(gvtest::read_file("ZKT07-5.SRT"), "old list");
    std::filesystem::remove("ZKT07-4.SRT");
  }
}

}  // namespace
