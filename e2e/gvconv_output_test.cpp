// gvconv's game files, byte for byte: the sample world and the large world,
// their update files changed so that most pages get new bytes, must come out
// exactly as the checked-in digests say. The digests were taken from gvconv
// as it wrote each page once per record replaced in it, before the page I/O
// was batched; any change to how pages are read or written that changes a
// byte shows here.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "testing/harness.h"
#include "testing/programs.h"

namespace {

using std::filesystem::path;
using gvtest::run_built;

const char* const kGameFiles[] = {"QFHITEMS.dat", "QFHKNMSR.dat", "QFHSPELS.dat",
                                  "QFHRACE.dat",  "QFHclass.dat", "QFHShopS.dat"};

// 64-bit FNV-1a: enough to tell any changed byte, and written out here.
uint64_t digest(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

// Every record start of the six converted types gets one byte changed in the
// part gvconv copies (never its number, bytes 11-12): which byte and how
// depend on the block, so that pages change in many places. Slot 1's copy
// may so close a page's gate, which the run must then honour too.
void change_records(const path& file) {
  std::string u = gvtest::read_file(file);
  struct Copied {
    uint8_t type;
    size_t bytes;
  };
  const Copied kinds[] = {{5, 1021}, {7, 671}, {6, 253}, {1, 126}, {2, 153}, {4, 506}};
  for (size_t b = 0; b + 2048 <= u.size(); b += 2048) {
    if (static_cast<uint8_t>(u[b + 5]) != 128) continue;
    for (const Copied& k : kinds) {
      if (static_cast<uint8_t>(u[b + 10]) != k.type) continue;
      const size_t n = b / 2048;
      const size_t at = b + 13 + (n * 131) % (k.bytes - 2);
      u[at] = static_cast<char>(static_cast<size_t>(u[at]) ^ (1 + n % 255));
    }
  }
  gvtest::write_file(file, u);
}

struct OutputCase {
  const char* name;
  std::vector<std::string> world_args;  // gvworld's options before the folder
  const char* saved;                    // the final screen's last line
  uint64_t digests[6];                  // of kGameFiles afterwards
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class GvconvOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(GvconvOutputTest, GameFilesAreTheBytesGvconvAlwaysWrote) {
  const OutputCase& c = GetParam();
  gvtest::ScratchDir dir;
  const path world = dir.path() / "world";
  std::vector<std::string> args = c.world_args;
  args.push_back(world.string());
  const auto w = run_built(dir.path(), "gvworld", "", args);
  ASSERT_EQ(w.code, 0) << w.err;
  const auto s = run_built(world, "gvsort", "");
  ASSERT_EQ(s.code, 0) << s.err;
  change_records(world / "QFHUPDAT.DAT");

  const auto r = run_built(world, "gvconv", "");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto l = gvtest::lines(r.out);
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.back(), c.saved);
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(digest(gvtest::read_file(world / kGameFiles[i])), c.digests[i]) << kGameFiles[i];
}

INSTANTIATE_TEST_SUITE_P(Worlds, GvconvOutputTest,
                         ::testing::Values(OutputCase{"sample",
                                                      {},
                                                      "Saved: 57",
                                                      {0x09359a7859d23546, 0xb62128bf031d6794, 0xb430ebafe78bae7e,
                                                       0xeb53dda88d25fad2, 0x5ff371812a2a66ad, 0x1d9a122c55ca5c11}},
                                           OutputCase{"large",
                                                      {"--large"},
                                                      "Saved: 24000",
                                                      {0xe07acdb4b0311042, 0x438c09a0e1298939, 0x63cd064f1c138d65,
                                                       0x1c6381477f7e3f47, 0x48a23098fbc2750a, 0x6849d18ac39a1f9b}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
