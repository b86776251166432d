// The built gvsort, run headless in a sample world made by the built gvworld.
#include <filesystem>
#include <set>

#include "platform/le.h"
#include "sorter/name_list.h"
#include "testing/harness.h"
#include "testing/programs.h"
#include "testing/update_fixtures.h"

namespace {

namespace fs = std::filesystem;

using gvtest::run_built;

// Each test gets its own temporary directory with a fresh world that SetUp has the built gvworld
// make, so one test may damage its world without touching another's.
class GvsortInWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the bodies may rely on both
    // programs and on world_.
    if (!gvtest::is_built("gvsort") || !gvtest::is_built("gvworld")) GTEST_SKIP() << "gvsort and gvworld are not built";
    world_ = dir_.path() / "world";
    const gvtest::Ran w = run_built(dir_.path(), "gvworld", {}, {world_.string()});
    ASSERT_EQ(w.code, 0) << w.out << w.err;
  }
  gvtest::TempDir dir_;
  fs::path world_;
};

TEST_F(GvsortInWorld, WritesEveryListOfWholeRecords) {
  const gvtest::Ran ran = run_built(world_, "gvsort");
  ASSERT_EQ(ran.code, 0) << ran.err;
  EXPECT_EQ(ran.err, "");

  // The record types of the update file, as the run meets them.
  fs::current_path(world_);
  std::set<int> types;
  const std::string update = gvtest::read_file("QFHUPDAT.DAT");
  const int32_t blocks = static_cast<int32_t>(update.size() / updfile::kBlockSize);
  // Block numbers count from 1, so the last one is blocks itself; the scan begins at 3, the same
  // lower bound that the entries are held to below.
  for (int32_t n = 3; n <= blocks; ++n) {
    const updfile::Block b = gvtest::read_file_block("QFHUPDAT.DAT", n);
    if (updfile::is_record_start(b)) types.insert(updfile::record_type(b));
  }

  // The label lists come from built-in tables and are expected in any world, while a list from 1
  // to 10 is expected only if its record type occurs.
  std::vector<int> expected = {12, 13, 14, 15, 16};
  for (int t = 1; t <= 10; ++t)
    if (types.count(t)) expected.push_back(t);
  if (fs::exists("QFHUSERS.DAT")) expected.push_back(11);
  EXPECT_TRUE(types.count(1) && types.count(2)) << "the editor needs lists 1 and 2";

  for (int n : expected) {
    SCOPED_TRACE("list " + std::to_string(n));
    ASSERT_TRUE(sorter::list_files_exist(n));
    const std::string list = gvtest::read_file(sorter::list_file_name(n));
    EXPECT_EQ(list.size() % sorter::kListRecordSize, 0u);
    EXPECT_EQ(gvtest::read_file(sorter::index_file_name(n)).size(), sorter::kIndexSize);
    sorter::ListReader r = sorter::open_list(n);
    for (int32_t p = 0; p < r.count; ++p) {
      EXPECT_EQ(list[static_cast<size_t>(p) * sorter::kListRecordSize], 40);
      // Lists above 10 do not take their entries from the update file, so their block field is not
      // checked against it.
      if (n > 10 || n == 3) continue;
      // A record of a list from the update file names a record start of its type.
      const sorter::ListEntry e = sorter::read_entry(r, p);
      ASSERT_GE(e.block, 3);
      ASSERT_LE(e.block, blocks);
      const updfile::Block b = gvtest::read_file_block("QFHUPDAT.DAT", e.block);
      EXPECT_TRUE(updfile::is_record_start(b));
      EXPECT_EQ(updfile::record_type(b), n);
    }
    const sorter::LetterSlots slots = sorter::read_index(n);
    // An empty list has no last entry, so its slots must all be 0.
    for (uint16_t s : slots) EXPECT_LE(s, r.count > 0 ? r.count - 1 : 0);
  }
  // List 3 must be present but empty even when the update file holds records of type 3.
  if (types.count(3)) {
    EXPECT_EQ(gvtest::read_file("ZKT07-3.SRT"), "");
  }

  const std::string& out = ran.out;
  EXPECT_NE(out.find("Grimvale Editor 98 Sort Utility\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Activity: Writing ZKT07-15.SRT and ZKT07SRT.IDX...\n"), std::string::npos) << out;
  // List 15 leaves out row 0 of its five coins, which leaves four items.
  EXPECT_NE(out.find("  Status: Item 4\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n\nDone!  Thanks for using Grimvale Editor!\n"), std::string::npos) << out;
}

// The world is complete until the update file is removed, so the failure comes from that file
// alone.
TEST_F(GvsortInWorld, RunTimeErrorNamesTheFile) {
  fs::remove(world_ / "QFHUPDAT.DAT");
  const gvtest::Ran r = run_built(world_, "gvsort");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("QFHUPDAT.DAT"), std::string::npos) << r.err;
}

}  // namespace
