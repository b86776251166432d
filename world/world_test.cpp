/*
 * Tests world writing on real directories, first by calling write_world in-process and then by
 * running the built gvworld program. The in-process tests compare directory listings, sizes and
 * whole file contents before and after a call, including calls refused or made to fail through
 * injected file errors. Two more check the contents by other routes: one rebuilds the type index
 * and compares it with a plain scan of the update file, the other works out the sizes of a small
 * "large" world by hand.
 */
#include "world/world.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "fields/layout.h"
#include "platform/dosfile.h"
#include "platform/program.h"
#include "testing/harness.h"
#include "testing/programs.h"
#include "testing/world_fixtures.h"
#include "updfile/block_store.h"
#include "updfile/type_index.h"
#include "world/game_files.h"
#include "world/layouts.h"

namespace {

namespace fs = std::filesystem;

// Comparing the full set of names also catches files that should not be there, such as a leftover
// temporary.
std::set<std::string> files_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Gives 0 when write_world returns normally. Only ProgramEnd is caught, so a RunError passes
// through and fails the test instead of looking like an exit code.
int end_code_of(const std::string& dir, const world::WorldOptions& options) {
  try {
    world::write_world(dir, options);
  } catch (const platform::ProgramEnd& e) {
    return e.code;
  }
  return 0;
}

class WriteWorldTest : public gvtest::FileTest {};

TEST_F(WriteWorldTest, WritesTheWorldsFilesAndNothingElse) {
  std::vector<world::WrittenFile> written = world::write_world("w", {});
  std::vector<std::string> names = world::world_file_names();
  ASSERT_EQ(written.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    // Compared by position, which ties the order of writing to the order of world_file_names().
    EXPECT_EQ(written[i].name, names[i]);
    EXPECT_EQ(written[i].bytes, static_cast<int64_t>(fs::file_size("w/" + names[i]))) << names[i];
  }
  EXPECT_EQ(files_in("w"), std::set<std::string>(names.begin(), names.end()));
  EXPECT_EQ(fs::file_size("w/ZKT07-1.INF"), 65378u);
  EXPECT_EQ(fs::file_size("w/ZKT07-1A.INF"), 5501u);
  EXPECT_EQ(fs::file_size("w/QFHUPDAT.DAT") % 2048, 0u);
}

// The two paths differ in depth and in the trailing slash, so equal bytes show that neither the
// path nor an earlier run in the same process leaks into the files.
TEST_F(WriteWorldTest, MakesMissingDirectoriesAndTheSameBytesEveryTime) {
  world::write_world("a/b/c", {});
  world::write_world("d/", {});
  for (const std::string& name : world::world_file_names())
    EXPECT_EQ(gvtest::read_file("a/b/c/" + name), gvtest::read_file("d/" + name)) << name;
}

TEST_F(WriteWorldTest, RefusesToReplaceAWorldUnlessForced) {
  world::write_world("w", {});
  gvtest::write_file("w/QFHUPDAT.DAT", "edited");
  EXPECT_EQ(end_code_of("w", {}), 1);
  EXPECT_EQ(gvtest::read_file("w/QFHUPDAT.DAT"), "edited");
  // One file of a world is enough to stop it.
  fs::create_directory("x");
  gvtest::write_file("x/QFHShopS.dat", "keep");
  EXPECT_EQ(end_code_of("x", {}), 1);
  EXPECT_EQ(files_in("x"), std::set<std::string>{"QFHShopS.dat"});
  // The refusal itself is checked above; this call is for the message, which names the first file
  // present in world_file_names() order, here the field layout.
  try {
    world::write_world("w", {});
  } catch (const platform::ProgramEnd& e) {
    EXPECT_NE(e.message.find("w/ZKT07-1.INF exists"), std::string::npos) << e.message;
    EXPECT_NE(e.message.find("--force"), std::string::npos) << e.message;
  }
}

TEST_F(WriteWorldTest, ForceReplacesTheWorldAndRemovesWhatWasMadeFromIt) {
  world::write_world("w", {});
  std::string fresh = gvtest::read_file("w/QFHUPDAT.DAT");
  gvtest::write_file("w/QFHUPDAT.DAT", "edited");
  // The names cover the index, both kinds of numbered file, and 16, the last number
  // derived_file_names() reaches. notes.txt belongs to neither list and has to survive.
  for (const char* stale : {"ZKT07.IDX", "ZKT07-1.SRT", "ZKT07S1.IDX", "ZKT07-16.SRT"}) gvtest::write_file(std::string("w/") + stale, "x");
  gvtest::write_file("w/notes.txt", "mine");
  world::WorldOptions force;
  force.force = true;
  world::write_world("w", force);
  EXPECT_EQ(gvtest::read_file("w/QFHUPDAT.DAT"), fresh);
  EXPECT_FALSE(fs::exists("w/ZKT07.IDX"));
  EXPECT_FALSE(fs::exists("w/ZKT07-1.SRT"));
  EXPECT_FALSE(fs::exists("w/ZKT07S1.IDX"));
  EXPECT_FALSE(fs::exists("w/ZKT07-16.SRT"));
  EXPECT_EQ(gvtest::read_file("w/notes.txt"), "mine");
}

// --force on a full disk (the update file's write fails), or with a flush
// that fails: nothing of the old world is replaced or removed, its name lists
// and type index stay, and no temporary is left.
TEST_F(WriteWorldTest, AFailedForceLeavesTheOldWorldWhole) {
  world::write_world("w", {});
  for (const char* made : {"ZKT07.IDX", "ZKT07-1.SRT", "ZKT07S1.IDX"}) gvtest::write_file(std::string("w/") + made, "x");
  // The edit makes the old layout differ from a freshly written one; otherwise a layout replaced
  // too early would go unnoticed.
  gvtest::write_file("w/ZKT07-1.INF", "an edited layout");
  // Taken once for both cases, so the second also relies on the first having left the directory
  // unchanged.
  std::map<std::string, std::string> before;
  for (const std::string& name : files_in("w")) before[name] = gvtest::read_file("w/" + name);
  const struct {
    const char* name;
    platform::FileOp op;
    int nth;
    int err;
  } cases[] = {
      {"disk full in the update file", platform::FileOp::Write, 3, ENOSPC},  // after the two layouts
      {"a flush", platform::FileOp::Flush, 4, EIO},
  };
  world::WorldOptions force;
  force.force = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::inject_failure(c.op, c.nth, c.err, true);
    try {
      world::write_world("w", force);
      ADD_FAILURE() << "no error";
    } catch (const platform::RunError& e) {
      // Both errno values, ENOSPC and EIO, have to arrive as the same DOS code.
      EXPECT_EQ(e.code, platform::dos::kDiskWrite);
    }
    platform::clear_injected_failures();
    std::map<std::string, std::string> after;
    for (const std::string& name : files_in("w")) after[name] = gvtest::read_file("w/" + name);
    // A plain comparison of the maps keeps whole binary files out of the failure output, which
    // EXPECT_EQ would print.
    EXPECT_TRUE(after == before);
  }
}

TEST_F(WriteWorldTest, AFileWhereTheDirectoryShouldBeIsAPathError) {
  gvtest::write_file("plain", "x");
  try {
    world::write_world("plain", {});
    FAIL();
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kPathNotFound);
    EXPECT_NE(e.what.find("plain"), std::string::npos);
  }
}

// The programs' own start: the type index built from the world finds the
// first block of every run, and the layout files load.
TEST_F(WriteWorldTest, TheEditorsStartUpFindsTheRuns) {
  gvtest::write_sample_world();
  fields::load_field_layouts();
  fields::load_player_layout();
  EXPECT_EQ(fields::field_count(5), static_cast<int>(world::layout_table(5).size()));

  updfile::init_store();
  // The block count is set before the index is built, as nothing in this test sets it otherwise.
  updfile::type_index().update_block_count = updfile::block_count(updfile::kUpdateFile);
  updfile::build_type_index();
  updfile::close_store();
  updfile::TypeIndexEntries expected{};
  std::string bytes = gvtest::read_file(updfile::kUpdateFile);
  int previous = 0;
  // Works out the expected index independently. Block numbers start at 1, so block 11 begins at
  // byte 20480, and the loop stops at the last whole block.
  for (size_t n = 11; n * 2048 <= bytes.size(); ++n) {
    const char* b = bytes.data() + (n - 1) * 2048;
    // Only blocks with 0x80 in byte 5 count, and byte 10 gives the type. The cast is needed where
    // char is signed: 0x80 would read as -128 and never match. Blocks that repeat the previous
    // type are skipped.
    if (static_cast<uint8_t>(b[5]) != 0x80 || b[10] == previous) continue;
    previous = b[10];
    // The first block of a type wins; a later run of the same type leaves the entry alone.
    if (expected[static_cast<size_t>(previous)] == 0)
      expected[static_cast<size_t>(previous)] = static_cast<uint16_t>(n);
  }
  // Type 8 is expected at block 3, which lies before the scan's start at 11, so it is set by hand.
  expected[8] = 3;
  for (size_t t = 1; t <= 10; ++t) {
    EXPECT_EQ(updfile::type_index().entry[t], expected[t]) << "type " << t;
    // Without this a type missing from both the index and the scan would pass as 0 equal to 0.
    EXPECT_NE(updfile::type_index().entry[t], 0) << "type " << t;
  }
}

TEST_F(WriteWorldTest, LargeWorldOfASmallShape) {
  world::WorldOptions options;
  options.large = true;
  options.large_world.total_blocks = 1500;
  options.large_world.per_run = 80;
  options.large_world.players = 12;
  world::write_world("big", options);
  // 1500 blocks are more than one batch of BlockWriter, so the size also checks that batches
  // follow each other without gaps and that the last part is flushed.
  EXPECT_EQ(fs::file_size("big/QFHUPDAT.DAT"), 1500u * 2048);
  EXPECT_EQ(fs::file_size("big/QFHUSERS.DAT"), 16u * 2048);
  // The 80 items and the empty slot make 81 slots, which at two to a page need 41 pages; with the
  // three others the file has 44.
  const world::GameKind& items = *world::game_kind_for_type(5);
  // 80 items, two to a page, one slot left empty: 41 live pages, a dead one,
  // page 0 and the cleared page at the end.
  EXPECT_EQ(fs::file_size("big/QFHITEMS.dat"), (41u + 3) * items.page_size);
}

// gvworld itself: its exit codes and what it says.
class GvworldTest : public gvtest::FileTest {
 protected:
  // The base set-up runs first. A skip here keeps the test body from running, so a build without
  // gvworld reports skipped tests, not failures.
  void SetUp() override {
    FileTest::SetUp();
    if (!gvtest::is_built("gvworld")) GTEST_SKIP() << "gvworld is not built";
  }
  gvtest::Ran run(const std::vector<std::string>& args) { return gvtest::run_built(dir_.path(), "gvworld", {}, args); }
};

TEST_F(GvworldTest, BadUsageIsExitCode64) {
  // In turn: no directory, an unknown long option, two directories, and an unknown short option.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"--frobnicate", "w"}, {"w", "v"}, {"-x"}}) {
    const gvtest::Ran r = run(args);
    EXPECT_EQ(r.code, 64) << args.size();
    EXPECT_NE(r.err.find("usage: gvworld"), std::string::npos) << r.err;
  }
  // Two of the refused command lines name w, so its absence shows that arguments are checked
  // before anything is made.
  EXPECT_FALSE(fs::exists("w"));
  const gvtest::Ran help = run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("usage: gvworld [--force] [--large] DIR"), std::string::npos);
}

// The runs build on each other in one directory: the first makes the world that the second must
// refuse and the last two replace. --force is accepted before or after the directory.
TEST_F(GvworldTest, WritesRefusesAndReplaces) {
  const gvtest::Ran first = run({"w"});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find("Sample world written to w:"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("QFHUPDAT.DAT"), std::string::npos) << first.out;
  const gvtest::Ran again = run({"w"});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("--force"), std::string::npos);
  EXPECT_EQ(run({"--force", "w"}).code, 0);
  EXPECT_EQ(run({"w", "--force"}).code, 0);
}

TEST_F(GvworldTest, AFolderNameIsTakenAsItIs) {
  // Quotes, spaces and a dollar: one argument, one folder of that name.
  const std::string odd = "it's a \"world\" $HOME";
  ASSERT_EQ(run({odd}).code, 0);
  EXPECT_TRUE(fs::exists(fs::path(odd) / "QFHUPDAT.DAT"));
}

}  // namespace
