// Damaged worlds: every file of the sample world cut short, filled with
// random bytes, or given huge counts. The check ends with findings or a
// run-time error, never with a crash, another exception or a hang.
#include <filesystem>
#include <random>

#include "checker/world_check.h"
#include "platform/program.h"
#include "sorter/sort_run.h"
#include "testing/harness.h"
#include "testing/world_fixtures.h"
#include "updfile/block_store.h"
#include "updfile/type_index.h"

namespace {

namespace fs = std::filesystem;

enum class Damage { Cut, Random, Huge };

struct DamageCase {
  std::string file;
  Damage damage;
  int64_t size;  // Cut: the length left; Random: the bytes overwritten at the start
};

std::string case_name(const ::testing::TestParamInfo<DamageCase>& info) {
  std::string n;
  for (char c : info.param.file) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  const char* d = info.param.damage == Damage::Cut ? "_cut_to_" : info.param.damage == Damage::Random ? "_random_" : "_huge";
  return n + d + (info.param.damage == Damage::Huge ? "" : std::to_string(info.param.size));
}

std::vector<DamageCase> cases() {
  const std::vector<std::string> files = {"QFHUPDAT.DAT", "QFHUSERS.DAT", "ZKT07.IDX",    "ZKT07-1.INF",
                                          "ZKT07-1A.INF", "ZKT07-5.SRT",  "ZKT07S5.IDX",  "QFHITEMS.dat",
                                          "QFHKNMSR.dat", "QFHRACE.dat"};
  std::vector<DamageCase> out;
  for (const std::string& f : files) {
    for (int64_t size : {0, 1, 19, 2047, 2049, 22 * 2048 + 7}) out.push_back({f, Damage::Cut, size});
    for (int64_t size : {64, 4096, 1 << 20}) out.push_back({f, Damage::Random, size});
    out.push_back({f, Damage::Huge, 0});
  }
  return out;
}

class DamagedWorld : public gvtest::FileTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedWorld, GivesFindingsOrARunTimeError) {
  gvtest::write_sample_world();
  sorter::sort_run();
  updfile::init_store();
  updfile::type_index().update_block_count = updfile::block_count(updfile::kUpdateFile);
  updfile::build_type_index();
  updfile::close_store();

  const DamageCase& c = GetParam();
  std::string bytes = gvtest::read_file(c.file);
  std::mt19937 rng(static_cast<uint32_t>(bytes.size() + static_cast<size_t>(c.size)));
  switch (c.damage) {
    case Damage::Cut:
      if (static_cast<int64_t>(bytes.size()) > c.size) bytes.resize(static_cast<size_t>(c.size));
      break;
    case Damage::Random:
      for (int64_t i = 0; i < c.size && i < static_cast<int64_t>(bytes.size()); ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(rng());
      break;
    case Damage::Huge:
      // Every count and number the file holds as large as it gets: all bytes 0xFF.
      bytes.assign(bytes.size() + 45, '\xFF');
      break;
  }
  gvtest::write_file(c.file, bytes);

  try {
    const checker::Report r = checker::check_world();
    for (const checker::Finding& f : r.findings) {
      EXPECT_FALSE(f.file.empty());
      EXPECT_FALSE(f.message.empty());
      checker::json_line(f);  // every finding is valid JSON text
    }
  } catch (const platform::RunError& e) {
    EXPECT_FALSE(e.what.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedWorld, ::testing::ValuesIn(cases()), case_name);

}  // namespace
