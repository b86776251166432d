// gvdump as a user runs it: on a sample world, on a read-only world, on a
// single file, and as git's textconv driver.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <optional>

#include <fstream>
#include <sstream>

#include "testing/harness.h"
#include "testing/programs.h"

namespace {

namespace fs = std::filesystem;
using gvtest::run_built;

const std::string kDown = "\x1b[B", kRight = "\x1b[C", kEsc = "\x1b", kF4 = "\x1bOS", kF8 = "\x1b[19~";

std::string slurp(const fs::path& p) { return gvtest::read_file(p.string()); }

void spill(const fs::path& p, std::string_view bytes) { gvtest::write_file(p.string(), bytes); }

// Every file of a folder with its size and modification time.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> listing(const fs::path& dir) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> out;
  for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename()] = {e.file_size(), e.last_write_time()};
  return out;
}

// The lines of b that differ from a's, as "-line" and "+line", for texts of
// the same number of lines.
std::string changed_lines(const std::string& a, const std::string& b) {
  std::stringstream sa(a), sb(b);
  std::string la, lb, out;
  while (std::getline(sa, la) && std::getline(sb, lb))
    if (la != lb) out += "-" + la + "\n+" + lb + "\n";
  return out;
}

class GvdumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = dir_.path() / "world";
    gvtest::copy_sample_world(world_);
  }
  gvtest::ScratchDir dir_;
  fs::path world_;
};

TEST_F(GvdumpTest, DumpsTheSampleWorldAsTheCheckedInText) {
  const auto r = run_built(world_, "gvdump", "");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == slurp(fs::path(GV_SOURCE_DIR) / "dumper/testdata/sample.dump"));
  const auto there = run_built(dir_.path(), "gvdump", "", {world_.string()});
  EXPECT_TRUE(there.out == r.out);
}

TEST_F(GvdumpTest, AReadOnlyWorldIsDumpedAndNothingIsCreatedOrTouched) {
  const auto before = listing(world_);
  const auto expected = run_built(world_, "gvdump", "").out;
  for (const auto& e : fs::directory_iterator(world_))
    fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(world_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir_.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  // Root may write any file: the dump then runs as nobody, who cannot.
  gvtest::Command c{gvtest::built_program("gvdump"), {}, world_};
  if (geteuid() == 0) {
    c.args = {"--reuid=65534", "--regid=65534", "--clear-groups", c.program};
    c.program = "setpriv";
  }
  const gvtest::Ran r = gvtest::run(c);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out == expected) << r.out.substr(0, 300);
  EXPECT_EQ(listing(world_), before);
}

// A writer at work is named on stderr; the dump is the same and waits for nothing.
TEST_F(GvdumpTest, AWriterHoldingTheWorldIsNamedAndDoesNotBlock) {
  const std::string expected = run_built(world_, "gvdump", "").out;
  std::optional<gvtest::WorldLockHeld> lock;
  lock.emplace(world_, "gvedit");
  const auto before = listing(world_);
  const std::string warning =
      "gvdump: warning: " + lock->holder() + " writes this world now; what it changes meanwhile may or may not show\n";
  const auto in_folder = run_built(world_, "gvdump", "");
  const auto of_file = run_built(dir_.path(), "gvdump", "", {(world_ / "QFHUPDAT.DAT").string()});
  lock.reset();
  EXPECT_EQ(in_folder.code, 0) << in_folder.err;
  EXPECT_TRUE(in_folder.out == expected);
  EXPECT_EQ(in_folder.err, warning);
  EXPECT_EQ(of_file.code, 0) << of_file.err;
  EXPECT_EQ(of_file.err, warning);
  EXPECT_EQ(listing(world_), before);
  // Once the writer has ended, nothing is said.
  EXPECT_EQ(run_built(world_, "gvdump", "").err, "");
}

TEST_F(GvdumpTest, KindAndBlockPickRecords) {
  const auto items = run_built(world_, "gvdump", "", {"--kind", "items"});
  ASSERT_EQ(items.code, 0) << items.err;
  EXPECT_EQ(items.out.find("\nspell "), std::string::npos);
  EXPECT_EQ(items.out.find("\nplayer "), std::string::npos);
  EXPECT_NE(items.out.find("\nitem 24 "), std::string::npos);
  const auto two = run_built(world_, "gvdump", "", {"--kind", "spells", "--kind", "players"});
  EXPECT_NE(two.out.find("\nspell 8 "), std::string::npos);
  EXPECT_NE(two.out.find("\nplayer 6 "), std::string::npos);
  EXPECT_EQ(two.out.find("\nitem "), std::string::npos);
  const auto one = run_built(world_, "gvdump", "", {"--block", "87"});
  EXPECT_EQ(one.out.rfind("\nitem 1 \"", 0), std::string::npos);
  EXPECT_NE(one.out.find("\nitem 1 "), std::string::npos);
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n') - 3,
            std::count(one.out.begin(), one.out.end(), '=')) << one.out;
  const auto player = run_built(world_, "gvdump", "", {"--kind", "players", "--block", "5"});
  EXPECT_NE(player.out.find("\nplayer 1 "), std::string::npos);
  EXPECT_EQ(player.out.find("\nplayer 2 "), std::string::npos);
}

TEST_F(GvdumpTest, AFileArgumentTakesLayoutsFromItsFolderOrElseTheCurrentOne) {
  const auto whole = run_built(world_, "gvdump", "").out;
  const size_t players_at = whole.find("\nplayer 1 ");
  ASSERT_NE(players_at, std::string::npos);
  const auto update = run_built(dir_.path(), "gvdump", "", {(world_ / "QFHUPDAT.DAT").string()});
  EXPECT_EQ(update.code, 0) << update.err;
  EXPECT_TRUE(update.out == whole.substr(0, players_at)) << update.out.substr(update.out.size() - 200);
  const auto users = run_built(dir_.path(), "gvdump", "", {(world_ / "QFHUSERS.DAT").string()});
  EXPECT_TRUE(users.out == "# gvdump 1\n" + whole.substr(players_at)) << users.err << users.out.substr(0, 200);
  // A copy where no layouts lie, as git hands it to a textconv driver.
  fs::create_directory(dir_.path() / "tmp");
  fs::copy(world_ / "QFHUPDAT.DAT", dir_.path() / "tmp" / "Xy12_QFHUPDAT.DAT");
  const auto copy = run_built(world_, "gvdump", "", {(dir_.path() / "tmp" / "Xy12_QFHUPDAT.DAT").string()});
  EXPECT_EQ(copy.code, 0) << copy.err;
  EXPECT_TRUE(copy.out == update.out);
}

TEST_F(GvdumpTest, AChangeMadeWithGveditIsExactlyOneChangedLine) {
  const auto before = run_built(world_, "gvdump", "").out;
  // Edit Items, the sixth field (PRICE) without the picker, 77, save.
  const std::string keys = kDown + kDown + kRight + kDown + kDown + kDown + kDown + kDown + kF4 + "77\r" + kF8 + " Q" + kEsc;
  const auto edit = run_built(world_, "gvedit", keys);
  ASSERT_EQ(edit.code, 0) << edit.err << edit.out;
  const auto after = run_built(world_, "gvdump", "").out;
  EXPECT_EQ(changed_lines(before, after), "-  PRICE = 15\n+  PRICE = 77\n");
}

TEST_F(GvdumpTest, GitDiffShowsAWorldsChangesAsTextThroughTextconv) {
  const fs::path repo = dir_.path() / "repo";
  fs::create_directory(repo);
  for (const char* f : {"QFHUPDAT.DAT", "QFHUSERS.DAT", "ZKT07-1.INF", "ZKT07-1A.INF"}) fs::copy(world_ / f, repo / f);
  auto git = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"-c", "user.name=t", "-c", "user.email=t@example.org"});
    return gvtest::run({"git", args, repo, "", {"HOME=" + dir_.path().string(), "GIT_CONFIG_NOSYSTEM=1"}});
  };
  // The two lines of docs/dump.md.
  spill(repo / ".gitattributes", "QFHUPDAT.DAT diff=gvdump\nQFHUSERS.DAT diff=gvdump\n");
  ASSERT_EQ(git({"init", "-q"}).code, 0);
  ASSERT_EQ(git({"config", "diff.gvdump.textconv", gvtest::built_program("gvdump")}).code, 0);
  ASSERT_EQ(git({"add", "-A"}).code, 0);
  ASSERT_EQ(git({"commit", "-qm", "world"}).code, 0);
  // Item 1's price (block 87, position 50) becomes 77.
  {
    std::fstream f(repo / "QFHUPDAT.DAT", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(86 * 2048 + 49);
    const char price[4] = {77, 0, 0, 0};
    f.write(price, 4);
  }
  auto changes = [](const std::string& diff) {
    std::stringstream ss(diff);
    std::string line, out;
    while (std::getline(ss, line))
      if (line.size() > 1 && (line[0] == '-' || line[0] == '+') && line[1] == ' ') out += line + "\n";
    return out;
  };
  const gvtest::Ran worktree = git({"diff", "-U0"});
  EXPECT_EQ(changes(worktree.out), "-  PRICE = 15\n+  PRICE = 77\n") << worktree.err;
  ASSERT_EQ(git({"commit", "-qam", "price"}).code, 0);
  const gvtest::Ran commits = git({"diff", "-U0", "HEAD~1", "HEAD"});
  EXPECT_EQ(changes(commits.out), "-  PRICE = 15\n+  PRICE = 77\n") << commits.err;
}

TEST_F(GvdumpTest, BadArgumentsAndMissingFiles) {
  EXPECT_EQ(run_built(world_, "gvdump", "", {"--colour"}).code, 64);
  const auto kind = run_built(world_, "gvdump", "", {"--kind", "dragons"});
  EXPECT_EQ(kind.code, 64);
  EXPECT_EQ(kind.err.rfind("gvdump: invalid value 'dragons' for --kind (races classes rooms ", 0), 0u) << kind.err;
  EXPECT_EQ(run_built(world_, "gvdump", "", {"--block", "x"}).code, 64);
  EXPECT_EQ(run_built(world_, "gvdump", "", {"a", "b"}).code, 64);
  fs::remove(world_ / "QFHUPDAT.DAT");
  const auto missing = run_built(world_, "gvdump", "");
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("QFHUPDAT.DAT"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");
}

}  // namespace
