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

// Calls help_text directly with a made-up ProgramInfo that fills the parts a program may supply,
// so the expected text fixes their order, the blank lines between them and the option columns.
TEST(HelpText, UsageParagraphFilesExitCodesAndWhereToReadMore) {
  // One option has a letter and no value, the other a value and no letter. "--kind KIND" is the
  // widest name at 11 characters, so the help texts start two spaces after it, and "--fast" is
  // padded with seven.
  constexpr platform::Option options[] = {{.name = "fast", .letter = 'f', .help = "goes fast"},
                                          {.name = "kind", .value = "KIND", .help = "that kind only"}};
  const platform::ProgramInfo info{.name = "gvx",
                                   .summary = "does x",
                                   .usage = "gvx [DIR]",
                                   .options = options,
                                   .max_operands = 1,
                                   .about = "A paragraph.\n",
                                   .files = "  X.DAT  read\n",
                                   .exit_status = "  0  done\n"};
  const std::string help = platform::help_text(info);
  // rfind with position 0 can match only at the very start, so 0 means "begins with" and anything
  // else gives npos. The expected text stops after "  64 ", which leaves the wording of the shared
  // codes free to change.
  EXPECT_EQ(help.rfind("usage: gvx [DIR]\ngvx: does x\n\nA paragraph.\n\n"
                       "Options:\n"
                       "  -f, --fast       goes fast\n"
                       "      --kind KIND  that kind only\n"
                       "  -h, --help       show this help and end\n"
                       "  -V, --version    show the version and the licence and end\n"
                       "\nFiles:\n  X.DAT  read\n\nExit status:\n  0  done\n  64 ",
                       0),
            0u)
      << help;
  EXPECT_NE(help.find("  128+n "), std::string::npos) << help;
  // Built from the same function that help_text's output is held against, so a new address needs
  // no change here. Both checks of the last lines use it.
  const std::string report = std::string("Report bugs at ") + platform::bug_report_address() + "\n";
  EXPECT_TRUE(help.ends_with("\nSee gvx(1); the operator's manual is gvedit(1).\n" + report)) << help;

  // The name gvedit selects the shorter closing line: its own page is the operator's manual, so
  // there is no second page to point to. The optional parts are left out of this one.
  const platform::ProgramInfo editor{.name = "gvedit", .summary = "edits", .usage = "gvedit"};
  EXPECT_TRUE(platform::help_text(editor).ends_with("\nSee gvedit(1).\n" + report));
  EXPECT_EQ(std::string(platform::bug_report_address()).rfind("https://", 0), 0u);
}

// GNU's layout: the name and version, the copyright line, the licence.
TEST(VersionText, NameAndVersionCopyrightAndLicence) {
  const platform::ProgramInfo info{.name = "gvx", .summary = "does x", .usage = "gvx"};
  const std::vector<std::string> l = gvtest::lines(platform::version_text(info));
  // Fatal, because l[0] to l[2] are read below and a shorter vector would be indexed past its end.
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[0], std::string("gvx (Grimvale tools) ") + GV_VERSION);
  EXPECT_EQ(l[1], platform::copyright_line());
  // Only the century of the year is fixed, so a later year still passes.
  EXPECT_EQ(l[1].rfind("Copyright (c) 20", 0), 0u) << l[1];
  EXPECT_EQ(l[2].rfind("License MIT: ", 0), 0u) << l[2];
  for (const std::string& line : l) EXPECT_LE(line.size(), 80u) << line;
}

// The parameter is the program's name. It serves as the file to run, as the start of the expected
// messages and as the last part of the test's name.
class ProgramArguments : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramArguments, HelpVersionAndAnUnknownOption) {
  const std::string name = GetParam();
  ScratchDir d;

  // The folder is empty, so --help has to answer before the program looks for its world files; a
  // plain gvedit in such a folder ends with 1.
  const auto help = run_built(d.path(), name, "", {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("usage: " + name, 0), 0u) << help.out;
  // The leading newline ties each part to the start of a line, so the same words inside a
  // paragraph do not count. The literals are spelled std::string because the last element is one,
  // and a braced list in a range-for needs a single element type.
  for (const std::string& part :
       {std::string("\nOptions:\n"), std::string("\n  -h, --help "), std::string("\n  -V, --version "),
        std::string("\nFiles:\n"), std::string("\nExit status:\n  0 "), std::string("\n  64 "), "\nSee " + name + "(1)"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
  // The letter is compared with the long form's output instead of being checked part by part, so
  // the two cannot drift apart.
  EXPECT_EQ(run_built(d.path(), name, "", {"-h"}).out, help.out);

  const auto version = run_built(d.path(), name, "", {"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind(name + " (Grimvale tools) " + GV_VERSION + "\nCopyright (c) ", 0), 0u) << version.out;
  EXPECT_NE(version.out.find("\nLicense MIT: "), std::string::npos) << version.out;
  EXPECT_EQ(run_built(d.path(), name, "", {"-V"}).out, version.out);

  // A usage error leaves stdout empty, so a caller that reads the output gets nothing to mistake
  // for data. The message comes first on stderr and the usage line second.
  const auto bad = run_built(d.path(), name, "", {"--bogus"});
  EXPECT_EQ(bad.code, 64);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err.rfind(name + ": unknown option '--bogus' (try --help)\nusage: " + name, 0), 0u) << bad.err;

  // Nothing was made or changed in the folder by any of them.
  EXPECT_TRUE(std::filesystem::is_empty(d.path()));
}

// The ten names here are the same ten as in the HelpOfEachProgram table, so a new program belongs
// in both. The lambda makes the name the test's suffix, for which GoogleTest accepts letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(EachProgram, ProgramArguments,
                         ::testing::Values("gvedit", "gvsort", "gvconv", "gvworld", "gvcheck", "gvdump", "gvload",
                                           "gvdiff", "gvmerge", "gvhistory"),
                         [](const auto& param_info) { return std::string(param_info.param); });

// Every program's command line goes through the one parser: the same
// conventions and the same words for what is wrong, with the usage line
// after them. Run in a folder that holds a sample world in w/.
struct CommandLineCase {
  // Becomes the test's suffix, so it must be unique in the table and hold only letters, digits and
  // underscores: an option is described in words, not written with its dashes.
  const char* name;
  const char* program;
  std::vector<std::string> args;
  // 64 also makes the test look for the usage line; with other codes that line is not asked for.
  int code;
  std::string err;  // stderr starts so ("" : stderr is empty)
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, OneParserForEveryProgram) {
  const CommandLineCase& c = GetParam();
  ScratchDir d;
  // Each case gets its own copy, so a program that writes cannot disturb another case. The world
  // lies one level down: a program started without a folder finds no world in the scratch folder
  // itself.
  gvtest::copy_sample_world(d.path() / "w");
  const auto r = run_built(d.path(), c.program, "", c.args);
  EXPECT_EQ(r.code, c.code) << r.err;
  // The empty case needs its own branch, since every string begins with "" and the prefix check
  // below would pass whatever stderr held.
  if (c.err.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
  }
  // The newline before "usage: " requires that another line, the message, comes first.
  if (c.code == 64) {
    EXPECT_NE(r.err.find("\nusage: " + std::string(c.program)), std::string::npos) << r.err;
  }
}

// Ends with the newline, so an expected text that closes with it fixes the whole first line of
// stderr, not just its beginning.
const std::string kTry = " (try --help)\n";

// Letters in one argument are read from the left: -hx reaches h and ends with 0, -xh stops at x
// with 64. In "w", "w" the first is taken and the second is the stray one. After "--", "--kind" is
// a file name, so gvdump fails on the file with 2 and not on usage with 64. "--" alone leaves
// gvedit without arguments, and it goes on to report the missing files.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        // -h and -V among other arguments: they answer at once.
        CommandLineCase{"gvworld_help_after_its_directory", "gvworld", {"x", "-h"}, 0, ""},
        CommandLineCase{"gvdump_version_after_options", "gvdump", {"--kind", "items", "-V"}, 0, ""},
        // A letter the program lacks, named as given.
        CommandLineCase{"gvedit_unknown_letter", "gvedit", {"-x"}, 64, "gvedit: unknown option '-x'" + kTry},
        CommandLineCase{"gvsort_help_letter_ends_the_reading", "gvsort", {"-hx"}, 0, ""},
        CommandLineCase{"gvconv_unknown_in_letters", "gvconv", {"-xh"}, 64, "gvconv: unknown option '-x'" + kTry},
        CommandLineCase{
            "gvload_unknown_with_value", "gvload", {"--dry=run"}, 64, "gvload: unknown option '--dry'" + kTry},
        // A missing value, named.
        CommandLineCase{
            "gvcheck_missing_value", "gvcheck", {"--format"}, 64, "gvcheck: option '--format' needs a value" + kTry},
        CommandLineCase{
            "gvdump_missing_value", "gvdump", {"w", "--block"}, 64, "gvdump: option '--block' needs a value" + kTry},
        // A value to an option that takes none.
        CommandLineCase{"gvworld_value_to_a_flag",
                        "gvworld",
                        {"--force=yes", "v"},
                        64,
                        "gvworld: option '--force' takes no value" + kTry},
        CommandLineCase{
            "gvedit_value_to_help", "gvedit", {"--help=me"}, 64, "gvedit: option '--help' takes no value" + kTry},
        // A value that is not one the option takes.
        CommandLineCase{"gvcheck_bad_format",
                        "gvcheck",
                        {"--format=xml", "w"},
                        64,
                        "gvcheck: invalid value 'xml' for --format (text json)" + kTry},
        CommandLineCase{"gvdump_bad_block",
                        "gvdump",
                        {"--block=0", "w"},
                        64,
                        "gvdump: invalid value '0' for --block (a block number from 1)" + kTry},
        // Operands beyond what the program takes.
        CommandLineCase{"gvsort_operand", "gvsort", {"w"}, 64, "gvsort: unexpected argument 'w'" + kTry},
        CommandLineCase{"gvcheck_two_folders", "gvcheck", {"w", "w"}, 64, "gvcheck: unexpected argument 'w'" + kTry},
        CommandLineCase{"gvload_three", "gvload", {"w", "-", "x"}, 64, "gvload: unexpected argument 'x'" + kTry},
        CommandLineCase{"gvworld_no_directory", "gvworld", {"--large"}, 64, "gvworld: no directory given" + kTry},
        // -- ends the options: what follows is a folder or a file, whatever it looks like.
        CommandLineCase{"gvworld_folder_named_like_an_option", "gvworld", {"--", "--large"}, 0, ""},
        CommandLineCase{"gvcheck_folder_after_double_dash", "gvcheck", {"--", "w"}, 0, ""},
        CommandLineCase{"gvdump_file_named_like_an_option", "gvdump", {"--", "--kind"}, 2, "gvdump: runtime error 2 "},
        CommandLineCase{"gvedit_double_dash_alone", "gvedit", {"--"}, 1, "gvedit: QFHUPDAT.DAT, "}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A value is taken the same whether it follows its option's name after '='
// or as the next argument.
struct BothFormsCase {
  const char* name;
  const char* program;
  std::vector<std::string> joined;
  std::vector<std::string> apart;
};

class BothForms : public ::testing::TestWithParam<BothFormsCase> {};

// Compares two runs of one program, so no expected output is kept here and a change in the sample
// world needs no change to this test.
TEST_P(BothForms, GiveTheSameRun) {
  const BothFormsCase& c = GetParam();
  // Both runs work in the folder that sample_world() returns, not in a copy, so a program that
  // writes to its folder does not belong in this table.
  const auto joined = run_built(gvtest::sample_world(), c.program, "", c.joined);
  const auto apart = run_built(gvtest::sample_world(), c.program, "", c.apart);
  // Without this and the check for some output at the end, two runs that failed alike or printed
  // nothing would pass as equal.
  EXPECT_EQ(joined.code, 0) << joined.err;
  EXPECT_EQ(apart.code, joined.code) << apart.err;
  EXPECT_EQ(apart.out, joined.out);
  EXPECT_EQ(apart.err, joined.err);
  EXPECT_FALSE(joined.out.empty());
}

// The gvdump_block case also moves the folder: "." stands after the option in one form and before
// it in the other, so options and operands may come in either order.
INSTANTIATE_TEST_SUITE_P(
    Cases, BothForms,
    ::testing::Values(BothFormsCase{"gvcheck_format", "gvcheck", {"--format=json"}, {"--format", "json"}},
                      BothFormsCase{"gvdump_kind", "gvdump", {"--kind=items"}, {"--kind", "items"}},
                      BothFormsCase{"gvdump_block", "gvdump", {"--block=87", "."}, {".", "--block", "87"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The exit codes a program's --help lists are the ones it can end with:
// gvcheck and gvdump draw no screen (no 78), take no lock (no 73, 77) and read
// no keys (no 75). The files name the lock and the temporary and intent files of
// the programs that write.
struct HelpCase {
  // Also the test's suffix, so a program can have only one row.
  const char* program;
  std::vector<std::string> codes;       // listed under "Exit status:"
  // A code that is in neither list is not checked, so leaving one out of codes does not forbid it.
  std::vector<std::string> not_codes;   // never listed
  std::vector<std::string> files;       // named under "Files:"
};

class HelpOfEachProgram : public ::testing::TestWithParam<HelpCase> {};

// The codes that begin the lines of the exit status part: "0", "2-5",
// "100", "101", "103", "128+n".
std::vector<std::string> listed_codes(const std::string& help) {
  // Both positions point at the newline before the heading. If either heading is missing the
  // result is empty, which the test reports as missing codes.
  const size_t from = help.find("\nExit status:\n");
  const size_t to = help.find("\nSee ", from);
  std::vector<std::string> codes;
  if (from == std::string::npos || to == std::string::npos) return codes;
  // 14 is the length of "\nExit status:\n": two newlines and twelve characters.
  size_t at = from + 14;
  while (at < to) {
    size_t end = help.find('\n', at);
    // The last line is cut at the newline before "See", so nothing of the closing lines is taken
    // for a code.
    if (end == std::string::npos || end > to) end = to;
    const std::string line = help.substr(at, end - at);
    // Moved on before the line is judged, because the continue below would otherwise meet the same
    // line forever.
    at = end + 1;
    // A code line has exactly two spaces and then a digit. A meaning continued on a deeper
    // indented line has a space in third place and is skipped, even if it holds numbers. The size
    // test comes first so that line[2] exists.
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] < '0' || line[2] > '9') continue;
    std::string word;
    // Goes one step past the end with a made-up space, which pushes a word that ends the line. In
    // "  73, 77  text" the comma pushes 73, the space after it finds the word empty, the next
    // space pushes 77, and the second space of the gap ends the reading. "2-5" stays one word, as
    // '-' does not separate.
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
  // Codes are compared as whole words, not searched for in the text, where "1" would be found
  // inside "101".
  const std::vector<std::string> codes = listed_codes(help.out);
  for (const std::string& code : c.codes)
    EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code << " missing in\n" << help.out;
  for (const std::string& code : c.not_codes)
    EXPECT_EQ(std::find(codes.begin(), codes.end(), code), codes.end()) << code << " listed in\n" << help.out;

  const size_t files = help.out.find("\nFiles:\n");
  const size_t exits = help.out.find("\nExit status:\n");
  // A missing "Files:" gives npos, the greatest size_t, which fails here and stops the test before
  // substr throws on such a start. The files part must also come before the exit codes.
  ASSERT_LT(files, exits) << help.out;
  // Only this part is searched, so a file named elsewhere in the help does not count.
  const std::string file_part = help.out.substr(files, exits - files);
  for (const std::string& f : c.files) EXPECT_NE(file_part.find(f), std::string::npos) << f << " not in\n" << file_part;

  for (const std::string& line : gvtest::lines(help.out)) EXPECT_LE(line.size(), 80u) << line;
}

const std::vector<std::string> kEveryProgramsCodes = {"0", "64", "2-5", "100", "101", "103", "203", "70", "128+n"};

// The shared codes with a program's own added at the end. The order is of no account, as the test
// looks each one up.
std::vector<std::string> with(std::vector<std::string> more) {
  std::vector<std::string> all = kEveryProgramsCodes;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// The rows with 73 and 77 are the ones that name the lock file, and 75 is asked of gvedit alone.
// For gvsort, with() gives the nine shared codes and three more, so twelve must be listed, while 1
// and 75 must not be.
INSTANTIATE_TEST_SUITE_P(
    EachProgram, HelpOfEachProgram,
    ::testing::Values(
        HelpCase{"gvedit",
                 with({"1", "73", "77", "75", "78"}),
                 {},
                 {"locked (flock)", "ZKT07.JNL", "FILE.gvdate", "FILE.gvnew-PID-N", "extract"}},
        HelpCase{
            "gvsort", with({"73", "77", "78"}), {"1", "75"}, {"locked (flock)", "FILE.gvnew-PID-N", "FILE.gvdate"}},
        HelpCase{"gvconv",
                 with({"1", "73", "77", "78"}),
                 {"75"},
                 {"locked (flock)", "ZKT07.JNL", "FILE.gvdate", "ZKT07.IDX.gvnew-PID-N"}},
        HelpCase{"gvworld", with({"1", "73", "77", "78"}), {"75"}, {"locked (flock)", "FILE.gvnew-PID-N"}},
        HelpCase{"gvcheck", with({"1"}), {"73", "77", "75", "78"}, {"/proc/locks"}},
        HelpCase{"gvdump", with({}), {"73", "77", "75", "78"}, {"QFHUPDAT.DAT"}},
        HelpCase{"gvload", with({"1", "73", "77"}), {"75", "78"}, {"locked (flock)", "ZKT07.JNL", "FILE.gvdate"}},
        HelpCase{"gvdiff", with({"1"}), {"73", "77", "75", "78"}, {"QFHUPDAT.DAT", "ZKT07-1.INF"}},
        HelpCase{"gvmerge", with({"1", "73", "77"}), {"75", "78"}, {"locked (flock)", "FILE.gvdate"}},
        HelpCase{"gvhistory", with({"1", "73", "77"}), {"75", "78"}, {"locked (flock)", "ZKT07.JNL"}}),
    [](const auto& param_info) { return std::string(param_info.param.program); });

// A plain test with no parameter, although it shares the suite's name: the others run as
// EachProgram/ProgramArguments, so a filter on ProgramArguments.* picks only this one.
TEST(ProgramArguments, ProgramsWithoutArgumentsNameAStrayOne) {
  ScratchDir d;
  const auto r = run_built(d.path(), "gvedit", "", {"world"});
  EXPECT_EQ(r.code, 64);
  // Compared whole, unlike the prefixes in the tables, so a new gvedit option changes the expected
  // usage line here.
  EXPECT_EQ(r.err, "gvedit: unexpected argument 'world' (try --help)\nusage: gvedit [--browse] [--ask] [--names]\n");
}

// The screen says only the last missing file (each error line overwrites the
// one before); stderr names them all, after the final screen is printed.
TEST(MissingFiles, EditorAndConverterNameThemOnStderr) {
  ScratchDir empty;
  const auto editor = run_built(empty.path(), "gvedit", "");
  EXPECT_EQ(editor.code, 1);
  // The hint depends on what is missing: here even the data files are gone, so the folder itself
  // is in doubt. Below, where only the two .SRT files are missing, the advice is to run gvsort.
  EXPECT_EQ(editor.err,
            "gvedit: QFHUPDAT.DAT, ZKT07-1.SRT, ZKT07-2.SRT, ZKT07-1.INF, ZKT07-1A.INF missing: "
            "not a Grimvale world folder?\n");
  EXPECT_NE(editor.out.find("Error: File Not Found: ZKT07.IDX"), std::string::npos) << editor.out;
  EXPECT_NE(editor.out.find("PLEASE READ THE DOCUMENTATION"), std::string::npos) << editor.out;

  ScratchDir d;
  const auto world = run_built(d.path(), "gvworld", "", {"w"});
  // Fatal, because the runs below start inside w, the folder this run makes.
  ASSERT_EQ(world.code, 0) << world.err;
  // Both programs start in the same folder, so the first must leave the .SRT files missing for the
  // second to report them too.
  for (const char* program : {"gvedit", "gvconv"}) {
    const auto r = run_built(d.path() / "w", program, "");
    EXPECT_EQ(r.code, 1) << program;
    EXPECT_EQ(r.err, std::string(program) + ": ZKT07-1.SRT, ZKT07-2.SRT missing: run gvsort in this folder first\n");
    EXPECT_NE(r.out.find("PLEASE READ THE DOCUMENTATION"), std::string::npos) << r.out;
  }
}

}  // namespace
