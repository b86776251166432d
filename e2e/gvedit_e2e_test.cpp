// gvedit as a user's script runs it: headless, in a sample world, keys on stdin.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/harness.h"
#include "testing/programs.h"

namespace {

namespace fs = std::filesystem;

using gvtest::lines;
using gvtest::run_built;

// Esc is the lone byte 0x1b that the other three keys also begin with. The tests put it last in
// the input, so no later byte can turn it into the start of a longer key.
const std::string kDown = "\x1b[B", kRight = "\x1b[C", kPgDn = "\x1b[6~", kEsc = "\x1b";

// googletest builds a new fixture object for each test, so each one gets its own copy of the world
// and may delete files from it without touching the others.
class GveditTest : public ::testing::Test {
 protected:
  void SetUp() override { gvtest::copy_sample_world(dir_.path()); }
  gvtest::ScratchDir dir_;
  const fs::path& dir() const { return dir_.path(); }
};

TEST_F(GveditTest, EscLeavesTheMenuWithTheClosingScreen) {
  const auto r = run_built(dir(), "gvedit", kEsc);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto l = lines(r.out);
  // An assertion that stops the test, because the checks below index up to row 19.
  ASSERT_EQ(l.size(), 20u) << r.out;
  EXPECT_EQ(l[0], "Grimvale Editor 98 - tools for the world of the Grimvale game");
  EXPECT_EQ(l[1], "Copyright (c) 2026 the Grimvale tools developers. Free software, MIT licence.");
  for (size_t i = 4; i < 19; ++i) EXPECT_EQ(l[i], "") << i;
  EXPECT_EQ(l[19], "Thanks for using Grimvale Editor 98!");
}

// Input that runs out is told apart from leaving: code 75 and a line on stderr, with the menu
// still on the final screen.
TEST_F(GveditTest, WithoutKeysTheMenuWaitsAndInputEnds) {
  const auto r = run_built(dir(), "gvedit", "");
  EXPECT_EQ(r.code, 75);
  EXPECT_EQ(r.err, "gvedit: input ended\n");
  const auto l = lines(r.out);
  ASSERT_EQ(l.size(), 22u) << r.out;
  EXPECT_EQ(l[7], std::string(28, ' ') + "╔══════════──────────┐");
  EXPECT_EQ(l[8], std::string(28, ' ') + "║    Edit Actions    │");
  EXPECT_EQ(l[20], std::string(28, ' ') + "│        Quit        │");
  EXPECT_EQ(l[21], std::string(28, ' ') + "└────────────────────┘");
}

// PgDn goes to the last entry, Quit, and Right chooses it. No Esc follows, so any other entry
// would leave the program waiting and end in code 75.
TEST_F(GveditTest, QuitLeavesLikeEsc) {
  const auto r = run_built(dir(), "gvedit", kPgDn + kRight);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Thanks for using Grimvale Editor 98!"), std::string::npos);
}

TEST_F(GveditTest, AnEditorOpensAndTheMenuComesBack) {
  // Edit Items, leave it with Q, leave the menu.
  const auto r = run_built(dir(), "gvedit", kDown + kDown + kRight + "Q" + kEsc);
  // Code 0 shows that Q brought the menu back and Esc then left it; input that ends with either
  // still open gives 75.
  EXPECT_EQ(r.code, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("Thanks for using"), std::string::npos);
  // Left in an editor when input ends: the editor's screen, not the menu.
  const auto open = run_built(dir(), "gvedit", kDown + kDown + kRight);
  EXPECT_EQ(open.code, 75);
  EXPECT_EQ(open.out.find("Edit Actions"), std::string::npos) << open.out;
}

TEST_F(GveditTest, MissingIndexIsBuiltOnce) {
  fs::remove(dir() / "ZKT07.IDX");
  auto r = run_built(dir(), "gvedit", kEsc);
  EXPECT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(fs::exists(dir() / "ZKT07.IDX"));
  EXPECT_EQ(fs::file_size(dir() / "ZKT07.IDX"), 20u);
  const std::string built = gvtest::read_file(dir() / "ZKT07.IDX");
  // Entry 8 (messages) is always 3.
  EXPECT_EQ(built.substr(14, 2), std::string("\x03\x00", 2));
  // The second start must find the index and leave it alone. Equal bytes alone would not show
  // that, since a rebuild could write the same ones, so the modification time is compared to the
  // nanosecond.
  struct stat first {};
  ASSERT_EQ(stat((dir() / "ZKT07.IDX").c_str(), &first), 0);
  r = run_built(dir(), "gvedit", kEsc);
  EXPECT_EQ(r.code, 0);
  struct stat second {};
  ASSERT_EQ(stat((dir() / "ZKT07.IDX").c_str(), &second), 0);
  EXPECT_EQ(second.st_mtim.tv_sec, first.st_mtim.tv_sec);
  EXPECT_EQ(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
  EXPECT_EQ(gvtest::read_file(dir() / "ZKT07.IDX"), built);
}

constexpr const char* kNotAWorld = "not a Grimvale world folder?";
constexpr const char* kRunGvsort = "run gvsort in this folder first";

struct MissingCase {
  const char* file;
  const char* line;  // the error line as the final screen shows it, from column 10
  const char* what;  // what stderr says to do, after the name
};

class GveditMissingTest : public GveditTest, public ::testing::WithParamInterface<MissingCase> {
 protected:
  // The base set-up comes first because the run needs the copied world. If the assertion fails
  // here, googletest skips the test body.
  void SetUp() override {
    GveditTest::SetUp();
    // A first start builds the index, which the sample world lacks: a
    // missing index would put its own line over the error line.
    ASSERT_EQ(run_built(dir(), "gvedit", kEsc).code, 0);
  }
};

TEST_P(GveditMissingTest, AMissingFileStopsTheEditorWithExitCode1) {
  fs::remove(dir() / GetParam().file);
  const auto r = run_built(dir(), "gvedit", kEsc);
  EXPECT_EQ(r.code, 1);
  // For ZKT07-1.SRT this is "gvedit: ZKT07-1.SRT missing: run gvsort in this folder first".
  EXPECT_EQ(r.err, std::string("gvedit: ") + GetParam().file + " missing: " + GetParam().what + "\n");
  // Nine blanks put the text at column 10.
  EXPECT_NE(r.out.find(std::string("         ") + GetParam().line), std::string::npos) << r.out;
  // The message wraps at the screen's edge; its start and end show.
  EXPECT_NE(r.out.find("PLEASE READ"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ASKED!"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Thanks for using"), std::string::npos);
}

// googletest allows only letters, digits and underscores in case names, so the file names, with
// their dots and hyphens, go through case_name.
INSTANTIATE_TEST_SUITE_P(
    Files, GveditMissingTest,
    ::testing::Values(MissingCase{"QFHUPDAT.DAT", "Error: File Not Found: QFHUPDAT.DAT", kNotAWorld},
                      MissingCase{"ZKT07-1.SRT", "Error: File Not Found: ZKT07-1.SRT", kRunGvsort},
                      MissingCase{"ZKT07-2.SRT", "Error: File Not Found: ZKT07-2.SRT", kRunGvsort},
                      MissingCase{"ZKT07-1.INF", "Error: File Not Found: ZKT07-1.INF", kNotAWorld},
                      MissingCase{"ZKT07-1A.INF", "Error: File Not Found: ZKT07-1A.INF", kNotAWorld}),
    [](const auto& param_info) { return gvtest::case_name(param_info.param.file); });

TEST_F(GveditTest, BrowsingChangesNoFile) {
  struct stat before {};
  ASSERT_EQ(stat((dir() / "QFHUPDAT.DAT").c_str(), &before), 0);
  const std::string update = gvtest::read_file(dir() / "QFHUPDAT.DAT");
  const std::string players = gvtest::read_file(dir() / "QFHUSERS.DAT");
  // Opens the items editor, presses Right twice inside it and leaves with Q, then moves eight
  // entries down, opens that one and leaves it the same way.
  const std::string keys = kDown + kDown + kRight + kRight + kRight + "Q" + kDown + kDown + kDown + kDown + kDown + kDown +
                           kDown + kDown + kRight + "Q" + kEsc;
  const auto r = run_built(dir(), "gvedit", keys);
  EXPECT_EQ(r.code, 0) << r.err << r.out;
  EXPECT_EQ(gvtest::read_file(dir() / "QFHUPDAT.DAT"), update);
  EXPECT_EQ(gvtest::read_file(dir() / "QFHUSERS.DAT"), players);
  struct stat after {};
  ASSERT_EQ(stat((dir() / "QFHUPDAT.DAT").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// No world is copied into this folder, so both options must be answered before the data files are
// looked for. A plain argument is refused with code 64 before anything is drawn.
TEST(GveditArguments, HelpVersionAndUsage) {
  gvtest::ScratchDir d;
  EXPECT_EQ(run_built(d.path(), "gvedit", "", {"--help"}).code, 0);
  EXPECT_EQ(run_built(d.path(), "gvedit", "", {"--version"}).code, 0);
  const auto r = run_built(d.path(), "gvedit", "", {"world"});
  EXPECT_EQ(r.code, 64);
  EXPECT_EQ(r.out, "");
}

}  // namespace
