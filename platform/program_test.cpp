// The command line every program shares (--help, --version, a bad argument),
// run through the built programs, and the stderr line that names the files a
// start-up found missing.
#include "platform/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/harness.h"
#include "testing/programs.h"

namespace {

using gvtest::run_built;
using gvtest::ScratchDir;

TEST(HelpText, UsageParagraphFilesExitCodesAndWhereToReadMore) {
  const platform::ProgramInfo info{.name = "gvx",
                                   .summary = "does x",
                                   .usage = "gvx [DIR]",
                                   .takes_arguments = true,
                                   .about = "A paragraph.\n",
                                   .files = "  X.DAT  read\n",
                                   .exit_status = "  0  done\n"};
  const std::string help = platform::help_text(info);
  EXPECT_EQ(help.rfind("usage: gvx [DIR]\ngvx: does x\n\nA paragraph.\n\nFiles:\n  X.DAT  read\n\nExit status:\n  0  done\n  64 ", 0),
            0u)
      << help;
  EXPECT_NE(help.find("  128+n "), std::string::npos) << help;
  EXPECT_TRUE(help.ends_with("\nSee gvx(1); the operator's manual is gvedit(1).\n")) << help;

  const platform::ProgramInfo editor{.name = "gvedit", .summary = "edits", .usage = "gvedit"};
  EXPECT_TRUE(platform::help_text(editor).ends_with("\nSee gvedit(1).\n"));
}

class ProgramArguments : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramArguments, HelpVersionAndAnUnknownOption) {
  const std::string name = GetParam();
  ScratchDir d;

  const auto help = run_built(d.path(), name, "", {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("usage: " + name, 0), 0u) << help.out;
  for (const std::string& part : {std::string("\nFiles:\n"), std::string("\nExit status:\n  0 "),
                                  std::string("\n  64 "), "\nSee " + name + "(1)"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;

  const auto version = run_built(d.path(), name, "", {"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, name + " " + GV_VERSION + "\n");

  const auto bad = run_built(d.path(), name, "", {"--bogus"});
  EXPECT_EQ(bad.code, 64);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err.rfind(name + ": unknown option '--bogus' (try --help)\nusage: " + name, 0), 0u) << bad.err;

  // Nothing was made or changed in the folder by any of the three.
  EXPECT_TRUE(std::filesystem::is_empty(d.path()));
}

INSTANTIATE_TEST_SUITE_P(EachProgram, ProgramArguments,
                         ::testing::Values("gvedit", "gvsort", "gvconv", "gvworld", "gvcheck", "gvdump", "gvload",
                                           "gvhistory"),
                         [](const auto& info) { return std::string(info.param); });

// The exit codes a program's --help lists are the ones it can end with:
// gvcheck and gvdump draw no screen (no 78), take no lock (no 73) and read
// no keys (no 75). The files name the lock and the temporary and intent files of
// the programs that write.
struct HelpCase {
  const char* program;
  std::vector<std::string> codes;       // listed under "Exit status:"
  std::vector<std::string> not_codes;   // never listed
  std::vector<std::string> files;       // named under "Files:"
};

class HelpOfEachProgram : public ::testing::TestWithParam<HelpCase> {};

// The codes that begin the lines of the exit status part: "0", "2-5",
// "100", "101", "103", "128+n".
std::vector<std::string> listed_codes(const std::string& help) {
  const size_t from = help.find("\nExit status:\n");
  const size_t to = help.find("\nSee ", from);
  std::vector<std::string> codes;
  if (from == std::string::npos || to == std::string::npos) return codes;
  size_t at = from + 14;
  while (at < to) {
    size_t end = help.find('\n', at);
    if (end == std::string::npos || end > to) end = to;
    const std::string line = help.substr(at, end - at);
    at = end + 1;
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] < '0' || line[2] > '9') continue;
    std::string word;
    for (size_t i = 2; i <= line.size(); ++i) {
      const char c = i < line.size() ? line[i] : ' ';
      if (c == ',' || c == ' ') {
        if (!word.empty()) codes.push_back(word);
        word.clear();
        if (c == ' ' && i + 1 < line.size() && line[i + 1] == ' ') break;  // the gap before the meaning
      } else {
        word += c;
      }
    }
  }
  return codes;
}

TEST_P(HelpOfEachProgram, ListsTheExitCodesAndFilesThatApply) {
  const HelpCase& c = GetParam();
  ScratchDir d;
  const auto help = run_built(d.path(), c.program, "", {"--help"});
  ASSERT_EQ(help.code, 0) << help.err;
  const std::vector<std::string> codes = listed_codes(help.out);
  for (const std::string& code : c.codes)
    EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code << " missing in\n" << help.out;
  for (const std::string& code : c.not_codes)
    EXPECT_EQ(std::find(codes.begin(), codes.end(), code), codes.end()) << code << " listed in\n" << help.out;

  const size_t files = help.out.find("\nFiles:\n");
  const size_t exits = help.out.find("\nExit status:\n");
  ASSERT_LT(files, exits) << help.out;
  const std::string file_part = help.out.substr(files, exits - files);
  for (const std::string& f : c.files) EXPECT_NE(file_part.find(f), std::string::npos) << f << " not in\n" << file_part;

  for (const std::string& line : gvtest::lines(help.out)) EXPECT_LE(line.size(), 80u) << line;
}

const std::vector<std::string> kEveryProgramsCodes = {"0", "64", "2-5", "100", "101", "103", "203", "70", "128+n"};

std::vector<std::string> with(std::vector<std::string> more) {
  std::vector<std::string> all = kEveryProgramsCodes;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    EachProgram, HelpOfEachProgram,
    ::testing::Values(
        HelpCase{"gvedit", with({"1", "73", "75", "78"}), {},
                 {"ZKT07.LCK", "ZKT07.JNL", "FILE.gvdate", "FILE.gvnew-PID-N", "extract"}},
        HelpCase{"gvsort", with({"73", "78"}), {"1", "75"}, {"ZKT07.LCK", "FILE.gvnew-PID-N", "FILE.gvdate"}},
        HelpCase{"gvconv", with({"1", "73", "78"}), {"75"},
                 {"ZKT07.LCK", "ZKT07.JNL", "FILE.gvdate", "ZKT07.IDX.gvnew-PID-N"}},
        HelpCase{"gvworld", with({"1", "73", "78"}), {"75"}, {"ZKT07.LCK", "FILE.gvnew-PID-N"}},
        HelpCase{"gvcheck", with({"1"}), {"73", "75", "78"}, {"ZKT07.LCK"}},
        HelpCase{"gvdump", with({}), {"73", "75", "78"}, {"QFHUPDAT.DAT"}},
        HelpCase{"gvload", with({"1", "73"}), {"75", "78"}, {"ZKT07.LCK", "ZKT07.JNL", "FILE.gvdate"}},
        HelpCase{"gvhistory", with({"1", "73"}), {"75", "78"}, {"ZKT07.LCK", "ZKT07.JNL"}}),
    [](const auto& info) { return std::string(info.param.program); });

TEST(ProgramArguments, ProgramsWithoutArgumentsNameAStrayOne) {
  ScratchDir d;
  const auto r = run_built(d.path(), "gvedit", "", {"world"});
  EXPECT_EQ(r.code, 64);
  EXPECT_EQ(r.err, "gvedit: unexpected argument 'world' (try --help)\nusage: gvedit\n");
}

// The screen says only the last missing file (each error line overwrites the
// one before); stderr names them all, after the final screen is printed.
TEST(MissingFiles, EditorAndConverterNameThemOnStderr) {
  ScratchDir empty;
  const auto editor = run_built(empty.path(), "gvedit", "");
  EXPECT_EQ(editor.code, 1);
  EXPECT_EQ(editor.err,
            "gvedit: QFHUPDAT.DAT, ZKT07-1.SRT, ZKT07-2.SRT, ZKT07-1.INF, ZKT07-1A.INF, ZKT07.IDX missing: "
            "not a Grimvale world folder?\n");
  EXPECT_NE(editor.out.find("Error: File Not Found: ZKT07.IDX"), std::string::npos) << editor.out;
  EXPECT_NE(editor.out.find("PLEASE READ THE DOCUMENTATION"), std::string::npos) << editor.out;

  ScratchDir d;
  const auto world = run_built(d.path(), "gvworld", "", {"w"});
  ASSERT_EQ(world.code, 0) << world.err;
  for (const char* program : {"gvedit", "gvconv"}) {
    const auto r = run_built(d.path() / "w", program, "");
    EXPECT_EQ(r.code, 1) << program;
    EXPECT_EQ(r.err, std::string(program) + ": ZKT07-1.SRT, ZKT07-2.SRT missing: run gvsort in this folder first\n");
    EXPECT_NE(r.out.find("PLEASE READ THE DOCUMENTATION"), std::string::npos) << r.out;
  }
}

}  // namespace
