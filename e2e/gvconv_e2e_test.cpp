// gvconv as the operator runs it: headless, in a sample world.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <utility>

#include "testing/harness.h"
#include "testing/programs.h"

namespace {

namespace fs = std::filesystem;

using fs::path;
using gvtest::run_built;

// The shapes of the six game data files, written out here on their own so
// that the test does not take them from the code it tests.
struct Shape {
  const char* file;
  int type;
  size_t page, slots, record, copied;
};
const Shape kShapes[] = {
    {"QFHITEMS.dat", 5, 2048, 2, 1021, 1021}, {"QFHKNMSR.dat", 7, 2048, 3, 673, 671},
    {"QFHSPELS.dat", 6, 512, 2, 253, 253},    {"QFHRACE.dat", 1, 512, 4, 126, 126},
    {"QFHclass.dat", 2, 1536, 10, 153, 153},  {"QFHShopS.dat", 4, 512, 1, 506, 506},
};

int16_t i16(const std::string& b, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// Byte offsets of the live slots of a game file, with their numbers.
std::vector<std::pair<size_t, int16_t>> live_slots(const Shape& s, const std::string& file) {
  std::vector<std::pair<size_t, int16_t>> out;
  for (size_t p = 1; (p + 1) * s.page <= file.size(); ++p) {
    const uint8_t gate = static_cast<uint8_t>(file[p * s.page + 10]);
    if (gate < 3 || gate > 254) continue;
    for (size_t j = 0; j < s.slots; ++j) {
      const size_t at = p * s.page + 6 + j * s.record;
      const int16_t n = i16(file, at);
      if (n >= 1) out.emplace_back(at, n);
    }
  }
  return out;
}

// The first record start of each (type, number) in the update file.
std::map<std::pair<int, int16_t>, size_t> record_starts(const std::string& update) {
  std::map<std::pair<int, int16_t>, size_t> out;
  for (size_t b = 0; b + 2048 <= update.size(); b += 2048)
    if (static_cast<uint8_t>(update[b + 5]) == 128)
      out.try_emplace({static_cast<uint8_t>(update[b + 10]), i16(update, b + 11)}, b);
  return out;
}

class GvconvTest : public ::testing::Test {
 protected:
  void SetUp() override { gvtest::copy_sample_world(dir_.path()); }
  path at(const char* f) const { return dir_.path() / f; }
  std::string read(const char* f) const { return gvtest::read_file(at(f)); }

  // Changes bytes of the update file's records for the first live item,
  // monster and race: the last copied byte of each, and for the monster the
  // first byte that is not copied too.
  void change_update_file() {
    std::string update = read("QFHUPDAT.DAT");
    const auto starts = record_starts(update);
    for (const Shape& s : {kShapes[0], kShapes[1], kShapes[3]}) {
      const auto slots = live_slots(s, read(s.file));
      ASSERT_FALSE(slots.empty()) << s.file;
      const size_t b = starts.at({s.type, slots[0].second});
      update[b + 11 + s.copied - 1] ^= 0x55;
      if (s.copied < s.record) update[b + 11 + s.copied] ^= 0x55;
    }
    gvtest::write_file(at("QFHUPDAT.DAT"), update);
  }

  gvtest::ScratchDir dir_;
};

TEST_F(GvconvTest, EveryLiveRecordIsSavedAndOnlyWhatDiffersChanges) {
  change_update_file();
  const std::string update = read("QFHUPDAT.DAT");
  const auto starts = record_starts(update);

  // What each game file must hold afterwards, and the stamps it must keep.
  std::map<std::string, std::string> before, expected;
  int live = 0;
  size_t differing = 0;
  for (const Shape& s : kShapes) {
    before[s.file] = read(s.file);
    std::string e = before[s.file];
    for (auto [offset, number] : live_slots(s, e)) {
      ++live;
      const size_t b = starts.at({s.type, number});
      e.replace(offset, s.copied, update, b + 11, s.copied);
    }
    for (size_t i = 0; i < e.size(); ++i) differing += e[i] != before[s.file][i];
    expected[s.file] = e;
    const timespec times[2] = {{1'500'000'000, 111'222'333}, {1'600'000'000, 444'555'666}};
    ASSERT_EQ(utimensat(AT_FDCWD, at(s.file).c_str(), times, 0), 0);
  }
  EXPECT_EQ(differing, 3u);  // the item's, the monster's and the race's changed byte

  const auto r = run_built(dir_.path(), "gvconv", "");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto l = gvtest::lines(r.out);
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.back(), "Saved: " + std::to_string(live)) << r.out;
  for (const Shape& s : kShapes) {
    EXPECT_TRUE(read(s.file) == expected[s.file]) << s.file;
    struct stat st {};
    ASSERT_EQ(stat(at(s.file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'600'000'000) << s.file;
    EXPECT_EQ(st.st_mtim.tv_nsec, 444'555'666) << s.file;
  }
  EXPECT_EQ(read("QFHUPDAT.DAT"), update);
  EXPECT_EQ(fs::file_size(at("ZKT07.IDX")), 20u);  // built on the way
}

TEST_F(GvconvTest, WithoutThePlayerLayoutItStillRuns) {
  fs::remove(at("ZKT07-1A.INF"));
  const auto r = run_built(dir_.path(), "gvconv", "");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Saved: "), std::string::npos);
}

TEST_F(GvconvTest, AMissingNameListStopsItBeforeAnyGameFile) {
  change_update_file();
  fs::remove(at("ZKT07-2.SRT"));
  const std::string items = read("QFHITEMS.dat");
  const auto r = run_built(dir_.path(), "gvconv", "");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("PLEASE READ"), std::string::npos) << r.out;
  EXPECT_EQ(read("QFHITEMS.dat"), items);
}

TEST_F(GvconvTest, AMissingGameFileStopsItBeforeTheFirstPassWrites) {
  change_update_file();
  fs::remove(at("QFHShopS.dat"));
  const std::string items = read("QFHITEMS.dat");
  const auto r = run_built(dir_.path(), "gvconv", "");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("gvconv: runtime error 2 (file not found): QFHShopS.dat"), std::string::npos) << r.err;
  EXPECT_EQ(read("QFHITEMS.dat"), items);
}

TEST_F(GvconvTest, NothingConvertedFromRecordsOfItsKindsSaysWhyOnStderrAndTheScreen) {
  // A first run builds the index; with it as it should be, no warning.
  const auto fresh = run_built(dir_.path(), "gvconv", "");
  EXPECT_EQ(fresh.code, 0) << fresh.err;
  EXPECT_EQ(fresh.err, "");
  EXPECT_EQ(fresh.out.find("Warning"), std::string::npos) << fresh.out;
  // Every entry of the six kinds says "none": every pass is skipped.
  std::string idx = read("ZKT07.IDX");
  ASSERT_EQ(idx.size(), 20u);
  std::string stale = idx;
  for (const Shape& s : kShapes) {
    const size_t at = 2 * static_cast<size_t>(s.type - 1);
    stale[at] = stale[at + 1] = 0;
  }
  gvtest::write_file(at("ZKT07.IDX"), stale);
  const std::string items = read("QFHITEMS.dat");
  const auto r = run_built(dir_.path(), "gvconv", "");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Saved: 0\nWarning: ZKT07.IDX is stale: delete it and run gvconv again\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("gvconv: nothing was converted, yet QFHUPDAT.DAT holds "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(": ZKT07.IDX is stale (races start at block "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("items start at block 87, the index says none"), std::string::npos) << r.err;
  EXPECT_EQ(read("QFHITEMS.dat"), items);
}

}  // namespace
