// The built gvcheck on worlds made by the built gvworld, gvsort and gvedit:
// clean worlds, exit codes, JSON Lines, and a world it may not write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>

#include "testing/harness.h"
#include "testing/programs.h"

namespace {

namespace fs = std::filesystem;
using gvtest::Ran;

class GvcheckRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gvtest::is_built("gvcheck")) GTEST_SKIP() << "the programs are not built";
  }
  // A world as the programs leave it: gvworld, gvsort, and gvedit started
  // and left at once (it builds ZKT07.IDX).
  fs::path make_world(bool large) {
    const fs::path world = dir_.path() / (large ? "large" : "sample");
    std::vector<std::string> args = {world.string()};
    if (large) args.insert(args.begin(), "--large");
    EXPECT_EQ(gvtest::run_built(dir_.path(), "gvworld", "", args).code, 0);
    EXPECT_EQ(gvtest::run_built(world, "gvsort", "").code, 0);
    EXPECT_EQ(gvtest::run_built(world, "gvedit", "\x1b").code, 0);
    return world;
  }
  gvtest::ScratchDir dir_;
};

TEST_F(GvcheckRun, TheSampleAndTheLargeWorldAreClean) {
  for (bool large : {false, true}) {
    const fs::path world = make_world(large);
    const Ran r = gvtest::run_built(dir_.path(), "gvcheck", "", {world.string()});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "gvcheck: 0 problems, 0 notes\n");
    EXPECT_EQ(r.err, "");
  }
}

// A writer holds the world (its lock, as gvedit takes it): gvcheck reads on
// and says who writes, since what it changes meanwhile may show.
TEST_F(GvcheckRun, AWriterHoldingTheWorldIsNamedAndDoesNotBlock) {
  const fs::path world = make_world(false);
  Ran r;
  std::string holder;
  {
    const gvtest::WorldLockHeld lock(world, "gvedit");
    holder = lock.holder();
    r = gvtest::run_built(world, "gvcheck", "");
  }
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "gvcheck: 0 problems, 0 notes\n");
  EXPECT_EQ(r.err, "gvcheck: warning: " + holder +
                       " writes this world now; what it changes meanwhile may show as "
                       "problems\n");
}

TEST_F(GvcheckRun, ExitCodes) {
  const fs::path world = make_world(false);
  EXPECT_EQ(gvtest::run_built(world, "gvcheck", "").code, 0);  // the current directory
  EXPECT_EQ(gvtest::run_built(world, "gvcheck", "", {"--colour"}).code, 64);
  EXPECT_EQ(gvtest::run_built(world, "gvcheck", "", {"no-such-folder"}).code, 2);

  // A dangling reference: exit 1, the finding and the counts on stdout.
  fs::remove(world / "ZKT07-6.SRT");
  Ran r = gvtest::run_built(world, "gvcheck", "");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "ZKT07-6.SRT: missing: run gvsort\ngvcheck: 1 problem (1 name list), 0 notes\n");

  // A file that is there but is no file (a folder under its name): refused
  // with that reason, as access denied.
  fs::remove(world / "QFHITEMS.dat");
  fs::create_directory(world / "QFHITEMS.dat");
  r = gvtest::run_built(world, "gvcheck", "");
  EXPECT_EQ(r.code, 5) << r.out << r.err;
  EXPECT_EQ(r.err, "gvcheck: runtime error 5 (file access denied): QFHITEMS.dat: cannot open: not a plain file (a "
                   "folder)\n");
}

TEST_F(GvcheckRun, JsonLinesHoldTheFindingsWithFixedKeys) {
  const fs::path world = make_world(false);
  fs::remove(world / "ZKT07.IDX");
  fs::remove(world / "ZKT07-6.SRT");
  const Ran r = gvtest::run_built(world, "gvcheck", "", {"--format=json"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "gvcheck: 1 problem (1 name list), 1 note\n");
  const std::vector<std::string> lines = gvtest::lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  const nlohmann::json note = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(note, nlohmann::json::parse(R"({"check":"type index","severity":"note","file":"ZKT07.IDX","block":null,)"
                                        R"("kind":null,"number":null,"name":null,"field":null,)"
                                        R"("message":"missing: gvedit and gvconv build it from QFHUPDAT.DAT"})"));
  EXPECT_EQ(nlohmann::json::parse(lines[1])["file"], "ZKT07-6.SRT");
}

// Run as a user who may write nothing there: every file and the folder
// read-only. The check opens nothing for writing and makes nothing.
TEST_F(GvcheckRun, WorksOnAWorldItMayNotWrite) {
  const fs::path world = make_world(false);
  if (::geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "root, and no setpriv to run as another user";
    fs::permissions(dir_.path(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
  }
  std::map<std::string, std::string> before;
  for (const auto& e : fs::directory_iterator(world)) {
    before[e.path().filename()] = gvtest::read_file(e.path());
    fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  fs::permissions(world,
                  fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
  gvtest::Command c{.program = gvtest::built_program("gvcheck"), .dir = world};
  if (::geteuid() == 0) {
    c.args = {"--reuid=65534", "--regid=65534", "--clear-groups", c.program};
    c.program = "/usr/bin/setpriv";
  }
  const Ran r = gvtest::run(c);
  const int code = r.code;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(code, 0);
  std::map<std::string, std::string> after;
  for (const auto& e : fs::directory_iterator(world)) after[e.path().filename()] = gvtest::read_file(e.path());
  EXPECT_TRUE(before == after);
  fs::permissions(world, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
