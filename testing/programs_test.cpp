// The program runner: what a test gives a program reaches it unchanged, with
// no shell in between.
#include "testing/programs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/harness.h"

namespace {

namespace fs = std::filesystem;
using gvtest::run;

TEST(Programs, ArgumentsReachTheProgramAsGiven) {
  // A shell would split, expand or choke on every one of these.
  const std::vector<std::string> args = {"it's", "two words", "$HOME", "*", "a\"b", "", "`x`;|&"};
  // printf uses its format again for each further argument, so seven arguments come back as seven
  // bracketed lines, and the empty one shows as [] instead of vanishing.
  std::vector<std::string> format{"[%s]\n"};
  format.insert(format.end(), args.begin(), args.end());
  const gvtest::Ran r = run({.program = "printf", .args = format});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "[it's]\n[two words]\n[$HOME]\n[*]\n[a\"b]\n[]\n[`x`;|&]\n");
}

TEST(Programs, RunsInTheGivenFolderWhateverItsName) {
  gvtest::TempDir d;
  const fs::path odd = d.path() / "it's a \"folder\" $x";
  fs::create_directory(odd);
  // With -P the path is printed with symbolic links resolved, so the expected text goes through
  // fs::canonical: the temporary folder may itself lie behind a link.
  const gvtest::Ran r = run({.program = "pwd", .args = {"-P"}, .dir = odd});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, fs::canonical(odd).string() + "\n");
  EXPECT_EQ(fs::current_path(), d.path());  // the test's own folder is kept
}

TEST(Programs, InputBytesComeOnStdinAndOutputAndErrorApart) {
  // The length is given because a plain C string would end at the zero byte, after three of the
  // seven bytes.
  const std::string bytes("\x1b[B\0\xff\r\n", 7);
  const gvtest::Ran r = run({.program = "sh", .args = {"-c", "cat; echo oops >&2"}, .input = bytes});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, bytes);
  EXPECT_EQ(r.err, "oops\n");
}

TEST(Programs, EnvironmentIsSetAndRemovedForTheRunOnly) {
  setenv("GV_RUNNER_GONE", "1", 1);
  // An entry with = sets a variable and a bare name removes it; the setenv above gives the run
  // something to remove.
  const gvtest::Ran r = run({.program = "env", .env = {"GV_RUNNER_SET=it's here", "GV_RUNNER_GONE"}});
  EXPECT_NE(r.out.find("\nGV_RUNNER_SET=it's here\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("GV_RUNNER_GONE"), std::string::npos) << r.out;
  EXPECT_STREQ(std::getenv("GV_RUNNER_GONE"), "1");
  EXPECT_EQ(std::getenv("GV_RUNNER_SET"), nullptr);
  unsetenv("GV_RUNNER_GONE");
}

TEST(Programs, ExitCodesSignalsAndProgramsThatCannotStart) {
  EXPECT_EQ(run({.program = "sh", .args = {"-c", "exit 75"}}).code, 75);
  // $$ is the shell's own process id, so the shell dies of SIGTERM, number 15, and the expected
  // code is 143.
  EXPECT_EQ(run({.program = "sh", .args = {"-c", "kill -TERM $$"}}).code, 128 + 15);
  const gvtest::Ran missing = run({.program = "/nonexistent/gv-no-such-program"});
  EXPECT_EQ(missing.code, 127);
  EXPECT_EQ(missing.err, "cannot start the program\n");
}

}  // namespace
