// gvedit --browse in a sample world: the writers run while it waits, it
// opens no world file for writing and changes no file, date or listing, it
// browses a read-only world as another user, and every key script without a
// save ends on the screen the editor ends on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "testing/harness.h"
#include "testing/programs.h"

namespace {

namespace fs = std::filesystem;
using gvtest::run_built;

const std::string kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D", kEsc = "\x1b", kPgDn = "\x1b[6~";
const std::string kF1 = "\x1bOP", kF2 = "\x1bOQ", kF3 = "\x1bOR", kF4 = "\x1bOS", kF5 = "\x1b[15~", kF6 = "\x1b[17~",
                  kF7 = "\x1b[18~", kF8 = "\x1b[19~", kF10 = "\x1b[21~";
const std::string kOpenItems = kDown + kDown + kRight;

std::string downs(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += kDown;
  return keys;
}

// Each menu entry opened, a step or two, a where-used and a search, left.
std::string through_every_editor() {
  std::string keys;
  for (int entry = 0; entry < 11; ++entry)
    keys += downs(entry) + kRight + kRight + kRight + kF7 + kLeft + "Q" + "\x1b[5~";
  return keys;
}

class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = dir_.path() / "world";
    gvtest::copy_sample_world(world_);
  }
  gvtest::Ran gvedit(const std::string& keys, std::vector<std::string> args = {}, std::vector<std::string> env = {}) {
    return gvtest::run({gvtest::built_program("gvedit"), std::move(args), world_, keys, std::move(env)});
  }
  gvtest::ScratchDir dir_;
  fs::path world_;
};

// The process is asleep (waiting for a key) with the update file open: past
// its start-up, in the main menu.
bool waits_in_the_world(int pid, const fs::path& world) {
  const fs::path update = fs::canonical(world / "QFHUPDAT.DAT");
  for (int tries = 0; tries < 1000; ++tries) {
    std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
    const size_t paren = stat.rfind(')');
    const bool asleep = paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'S';
    bool open = false;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
      open = open || fs::read_symlink(fd.path(), ec) == update;
    if (asleep && open) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(BrowseTest, WithBrowseWaitingInTheMenuTheWritersRun) {
  const std::string text = run_built(world_, "gvdump").out;
  const std::string edited = text.substr(0, text.find("\n  PRICE = 15\n")) + "\n  PRICE = 16\n" +
                             text.substr(text.find("\n  PRICE = 15\n") + 14);
  ASSERT_NE(edited, text);
  {
    gvtest::Started editor({gvtest::built_program("gvedit"), {}, world_, ""});
    ASSERT_TRUE(waits_in_the_world(editor.pid(), world_));
    EXPECT_EQ(run_built(world_, "gvsort").code, 73) << "the editor holds the world";
  }
  gvtest::Started browser({gvtest::built_program("gvedit"), {"--browse"}, world_, kOpenItems});
  ASSERT_TRUE(waits_in_the_world(browser.pid(), world_));
  const gvtest::Ran sort = run_built(world_, "gvsort");
  EXPECT_EQ(sort.code, 0) << sort.err;
  const gvtest::Ran conv = run_built(world_, "gvconv");
  EXPECT_EQ(conv.code, 0) << conv.err;
  const gvtest::Ran load = run_built(world_, "gvload", edited);
  EXPECT_EQ(load.code, 0) << load.err;
  EXPECT_NE(load.out.find("Wrote 1 field"), std::string::npos) << load.out;
  // What gvload wrote shows when the record is opened again.
  const gvtest::Ran end = browser.finish(kLeft);
  EXPECT_EQ(end.code, 75) << end.err;
  EXPECT_NE(end.out.find("PRICE             :16"), std::string::npos) << end.out;
}

// Every world file is opened for reading only and nothing is made, written,
// renamed, removed or re-dated, whatever the keys (a save and an extract
// among them), with the type index missing too.
// Every call that opens, makes, writes, renames, removes or re-dates a file
// ("?": one this machine does not have is left out).
constexpr const char* kTraced =
    "trace=?open,?openat,?openat2,?creat,?truncate,?ftruncate,?write,?pwrite64,?writev,?pwritev,?pwritev2,"
    "?fallocate,?rename,?renameat,?renameat2,?unlink,?unlinkat,?link,?linkat,?symlink,?symlinkat,?mkdir,"
    "?mkdirat,?utime,?utimensat,?utimes,?futimesat,?chmod,?fchmod,?fchmodat,?chown,?fchown,?fchownat,?lchown";

TEST_F(BrowseTest, OpensNoWorldFileToWriteAndChangesNothing) {
  fs::remove(world_ / "ZKT07.IDX");
  const auto before = gvtest::folder_state(world_);
  const std::string keys = through_every_editor() + kOpenItems + kF8 + kF10 + "out.txt\r" + "/herb\r" + kRight + kF8 +
                           kEsc + kEsc + "Q" + kEsc;
  const fs::path log = dir_.path() / "strace.log";
  gvtest::Command c{"strace",
                    {"-f", "-qq", "-y", "-o", log.string(), "-e", kTraced, gvtest::built_program("gvedit"), "--browse"},
                    world_,
                    keys,
                    // LeakSanitizer cannot work under ptrace.
                    {"ASAN_OPTIONS=" + std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") +
                     ":detect_leaks=0"}};
  gvtest::Ran r = gvtest::run(c);
  std::error_code ec;
  const bool traced = fs::file_size(log, ec) > 0 && !ec;
  if (!traced) r = gvedit(keys, {"--browse"});  // no strace, or no tracing here
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Thanks for using"), std::string::npos) << r.out;
  EXPECT_TRUE(gvtest::folder_state(world_) == before) << "a file, a date or the listing changed";
  if (!traced) GTEST_SKIP() << "strace cannot trace here; the world's state alone was compared";

  std::ifstream in(log);
  int opened = 0;
  const std::string folder = fs::canonical(world_).string() + "/";
  for (std::string line; std::getline(in, line);) {
    // "PID NAME(ARGS) = RESULT", the process number padded with spaces to a
    // width, file descriptors shown with their paths (-y).
    const size_t name = line.find_first_not_of(' ', line.find(' ')), paren = line.find('(');
    if (name == std::string::npos || paren == std::string::npos || paren < name) continue;
    const std::string call = line.substr(name, paren - name);
    const size_t quote = line.find('"', paren);
    const std::string path =
        quote == std::string::npos ? "" : line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
    const bool relative = !path.empty() && path[0] != '/';  // the world is the current folder
    if (call == "open" || call == "openat" || call == "openat2" || call == "creat") {
      if (!relative && path.rfind(folder, 0) != 0) continue;  // a library, the terminal's files
      ++opened;
      EXPECT_NE(call, "creat") << line;
      for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC"})
        EXPECT_EQ(line.find(flag), std::string::npos) << line;
    } else {
      const bool writes = call.find("write") != std::string::npos;  // their bytes are quoted too
      EXPECT_FALSE(line.find("<" + folder) != std::string::npos ||
                   (!writes && (relative || path.rfind(folder, 0) == 0)))
          << line;
    }
  }
  EXPECT_GT(opened, 5) << "the trace shows the world's files opened";
}

TEST_F(BrowseTest, AReadOnlyWorldBrowsesAsAnotherUser) {
  const std::string keys = kOpenItems + kRight + kF7 + kEsc + kF8 + "Q/herb\r" + kEsc + kEsc;
  const gvtest::Ran writable = gvedit(keys, {"--browse"});
  ASSERT_EQ(writable.code, 0) << writable.err;
  const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  for (const auto& e : fs::directory_iterator(world_)) fs::permissions(e.path(), read_only);
  fs::permissions(world_, read_only | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(dir_.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  const auto before = gvtest::folder_state(world_);
  // Root may write any file: the run is then as nobody, who cannot.
  const auto as_user = [&](std::vector<std::string> args, const std::string& input) {
    gvtest::Command c{gvtest::built_program("gvedit"), std::move(args), world_, input};
    if (geteuid() == 0) {
      c.args.insert(c.args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", c.program});
      c.program = "setpriv";
    }
    return gvtest::run(c);
  };
  const gvtest::Ran browsed = as_user({"--browse"}, keys);
  const gvtest::Ran edited = as_user({}, kEsc);
  fs::permissions(world_, fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(browsed.code, 0) << browsed.err;
  EXPECT_TRUE(browsed.out == writable.out) << browsed.out;
  EXPECT_NE(edited.code, 0) << "the editor cannot write the world: " << edited.err;
  EXPECT_TRUE(gvtest::folder_state(world_) == before);
}

TEST_F(BrowseTest, AWriterHoldingTheWorldIsNamed) {
  gvtest::WorldLockHeld lock(world_, "gvsort");
  const gvtest::Ran r = gvedit(kEsc, {"--browse"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.rfind("gvedit: warning: " + lock.holder() +
                            " writes this world now; each record shows what the file holds when it is opened\n",
                        0),
            0u)
      << r.err;
  EXPECT_EQ(gvedit(kEsc).code, 73);
}

// A type index that is missing, stale or cut short is built in memory: the
// editors open where the update file's runs are, and the file stays.
TEST_F(BrowseTest, ATypeIndexMissingStaleOrShortIsBuiltInMemory) {
  ASSERT_EQ(gvedit(kEsc).code, 0);  // the editor writes ZKT07.IDX
  const std::string index = gvtest::read_file((world_ / "ZKT07.IDX").string());
  const std::string items = gvedit(kOpenItems).out;
  ASSERT_NE(items.find("Rusted Sword"), std::string::npos) << items;
  std::string stale = index;
  stale[8] = static_cast<char>(stale[8] + 1);  // items begin a block later
  const struct {
    const char* what;
    std::optional<std::string> bytes;
  } cases[] = {{"missing", std::nullopt}, {"stale", stale}, {"short", index.substr(0, 7)}};
  for (const auto& c : cases) {
    fs::remove(world_ / "ZKT07.IDX");
    if (c.bytes) gvtest::write_file((world_ / "ZKT07.IDX").string(), *c.bytes);
    const auto before = gvtest::folder_state(world_);
    const gvtest::Ran r = gvedit(kOpenItems, {"--browse"});
    EXPECT_EQ(r.code, 75) << c.what << ": " << r.err;
    EXPECT_TRUE(r.out == items) << c.what << ": " << r.out;
    EXPECT_NE(r.err.find("browsing with the type index of the update file as it stands"), std::string::npos)
        << c.what << ": " << r.err;
    EXPECT_TRUE(gvtest::folder_state(world_) == before) << c.what;
  }
}

TEST_F(BrowseTest, TheGveditVariableHoldsTheDefaultOptions) {
  const std::string keys = kOpenItems + kF8;
  const gvtest::Ran r = gvedit(keys, {}, {"GVEDIT=  --browse "});
  EXPECT_NE(r.out.find("Read-only: started with --browse"), std::string::npos) << r.out;
  const gvtest::Ran bad = gvedit(kEsc, {}, {"GVEDIT=--bogus"});
  EXPECT_EQ(bad.code, 64);
  EXPECT_EQ(bad.err,
            "gvedit: GVEDIT: unknown option '--bogus' (try --help)\nusage: gvedit [--browse] [--ask] [--names]\n");
  EXPECT_EQ(gvedit(kEsc, {"--browse", "world"}).code, 64);
  EXPECT_EQ(gvedit(kEsc, {}, {"GVEDIT"}).code, 0);
}

// F8 and F10 answer on the status row, and the next key takes the line away.
TEST_F(BrowseTest, SaveAndExtractSayTheyCannot) {
  const std::string update = gvtest::read_file((world_ / "QFHUPDAT.DAT").string());
  for (const std::string& key : {kF8, kF10}) {
    const auto l = gvtest::lines(gvedit(kOpenItems + kF4 + "77\r" + key, {"--browse"}).out);
    ASSERT_EQ(l.size(), 24u);
    EXPECT_EQ(l[22], "║↓ Read-only: started with --browse" + std::string(44, ' ') + "│");
    EXPECT_EQ(l[3], "║NUMBER            :77" + std::string(57, ' ') + "│") << "the working copy stays";
    const auto after = gvtest::lines(gvedit(kOpenItems + key + kDown, {"--browse"}).out);
    EXPECT_EQ(after[22], "║↓" + std::string(77, ' ') + "│");
  }
  EXPECT_TRUE(gvtest::read_file((world_ / "QFHUPDAT.DAT").string()) == update);
  EXPECT_FALSE(fs::exists(world_ / "77"));
}

// The key scripts of the editor's tests that do not save, and more: each ends
// on the screen (and with the code) the editor ends on.
TEST_F(BrowseTest, KeyScriptsWithoutASaveEndAsInTheEditor) {
  const std::vector<std::string> scripts = {
      "",
      kEsc,
      kPgDn + kRight,
      kOpenItems + "Q" + kEsc,
      kOpenItems,
      kOpenItems + kRight + kRight + kRight + "Q" + downs(8) + kRight + "Q" + kEsc,
      through_every_editor(),
      kOpenItems + kRight + kF2 + kEsc + kF1,
      kOpenItems + downs(18) + kF2 + "B" + kRight,
      kOpenItems + kF3 + "R" + kDown + kRight,
      kOpenItems + kF6 + kRight,
      kOpenItems + "G" + "7\r",
      kOpenItems + downs(1) + kF5 + "Axe" + kEsc,
      kOpenItems + downs(4) + kF4 + "12\r" + kRight + kLeft,
      kOpenItems + downs(1) + kF4 + "Axe\r" + kF1,
      kOpenItems + kF7 + kEsc + "/sword\r" + kDown,
      "/items: PRICE > 40\r" + kRight,
      downs(9) + kRight + kRight + kF5 + "x" + kEsc + "Q" + kDown + kRight + kRight,
      downs(10) + kRight + kRight + kF7 + kDown + "Q" + kEsc,
  };
  for (size_t i = 0; i < scripts.size(); ++i) {
    const gvtest::Ran edited = gvedit(scripts[i]);
    gvtest::copy_sample_world(dir_.path() / ("fresh" + std::to_string(i)));
    world_ = dir_.path() / ("fresh" + std::to_string(i));
    const gvtest::Ran browsed = gvedit(scripts[i], {"--browse"});
    EXPECT_EQ(browsed.code, edited.code) << "script " << i;
    EXPECT_TRUE(browsed.out == edited.out) << "script " << i << "\n" << edited.out << "\n" << browsed.out;
  }
}

}  // namespace
