/*
 * Checks the command line parser by feeding it argument lists and comparing what comes back. Most
 * of the work is a table of cases: read_back flattens a parse, or the ProgramEnd it threw, into
 * one string, so that a case is just words in and text out. Separate tests cover the lookups by
 * name, the faults in an option table and the wording of bad_value. Nothing here goes through
 * run_program, so error messages carry no usage line.
 */
#include "platform/options.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/program.h"

namespace {

// The four rows pair a flag and an option with a value, each with and without a letter. Parsed
// options point into this array, so it has to outlive every Arguments made from it.
constexpr platform::Option kTable[] = {
    {.name = "force", .letter = 'f', .help = "replace"},
    {.name = "large", .help = "big"},
    {.name = "kind", .letter = 'k', .value = "KIND", .help = "that kind"},
    {.name = "block", .value = "N", .help = "that block"},
};

// What the parser made of a command line, in one line: "help", "version",
// "force kind=items | a b", or the usage error's message.
std::string read_back(const std::vector<std::string>& args) {
  try {
    // Two operands are allowed, so a third one is the first to be refused.
    const platform::Arguments a = platform::parse_arguments(kTable, args, 2);
    if (a.ask == platform::Arguments::Ask::Help) return "help";
    if (a.ask == platform::Arguments::Ask::Version) return "version";
    if (a.ask == platform::Arguments::Ask::Completion) return "completion";
    std::string out;
    // The '=' depends on the option taking a value, not on the value being there: --kind= reads as
    // "kind= |" and --force as "force |". Options come before the bar and operands after it, so
    // their order relative to each other on the command line is not shown.
    for (const auto& g : a.given) out += std::string(g.option->name) + (g.option->value ? "=" + g.value : "") + " ";
    out += "|";
    for (const std::string& o : a.operands) out += " " + o;
    return out;
  } catch (const platform::ProgramEnd& e) {
    // The exit code is part of the text, so a case fails if either the code or the wording
    // changes.
    return "exit " + std::to_string(e.code) + ": " + e.message;
  }
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// use only letters, digits and underscores.
struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  std::string read;
};

class ParseArguments : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseArguments, ReadsTheCommandLineAgainstTheTable) { EXPECT_EQ(read_back(GetParam().args), GetParam().read); }

// usage_error adds this to every message. Inside run_program a usage line would follow it.
const std::string kTry = " (try --help)";

// Several cases pin down which rule wins. In "a b c --help" the help is answered because operands
// are counted only at the end, while in "--bogus --help" the unknown option is met first and ends
// the run. In "a -- b c" the "--" itself is not counted, so c is the third operand and the one
// named.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseArguments,
    ::testing::Values(
        ParseCase{"nothing", {}, "|"}, ParseCase{"long_flag", {"--force"}, "force |"},
        ParseCase{"letter", {"-f"}, "force |"}, ParseCase{"value_after_equals", {"--kind=items"}, "kind=items |"},
        ParseCase{"value_as_next_argument", {"--kind", "items"}, "kind=items |"},
        ParseCase{"letter_value_joined", {"-kitems"}, "kind=items |"},
        ParseCase{"letter_value_next", {"-k", "items"}, "kind=items |"},
        ParseCase{"letters_in_one_word", {"-fk", "items"}, "force kind=items |"},
        ParseCase{"empty_value", {"--kind="}, "kind= |"},
        ParseCase{"value_that_looks_like_an_option", {"--kind", "-f"}, "kind=-f |"},
        ParseCase{"repeated", {"--kind", "a", "--kind=b"}, "kind=a kind=b |"},
        ParseCase{"operands_between_options", {"a", "--large", "b"}, "large | a b"},
        ParseCase{"dash_alone_is_an_operand", {"-"}, "| -"},
        ParseCase{"double_dash_ends_options", {"--", "--force", "-x"}, "| --force -x"},
        ParseCase{"double_dash_after_double_dash", {"--", "--"}, "| --"}, ParseCase{"help", {"--help"}, "help"},
        ParseCase{"help_letter", {"-h"}, "help"}, ParseCase{"version", {"--version"}, "version"},
        ParseCase{"version_letter", {"-V"}, "version"}, ParseCase{"help_in_letters", {"-fh"}, "help"},
        ParseCase{"completion_script", {"--bash-completion"}, "completion"},
        ParseCase{"help_beside_too_many_operands", {"a", "b", "c", "--help"}, "help"},
        ParseCase{"help_after_double_dash", {"--", "--help"}, "| --help"},
        ParseCase{"first_of_help_and_version", {"-V", "-h"}, "version"},
        ParseCase{"unknown_before_help", {"--bogus", "--help"}, "exit 64: unknown option '--bogus'" + kTry},
        ParseCase{"unknown", {"--bogus"}, "exit 64: unknown option '--bogus'" + kTry},
        ParseCase{"unknown_with_value", {"--bogus=1"}, "exit 64: unknown option '--bogus'" + kTry},
        ParseCase{"no_abbreviations", {"--forc"}, "exit 64: unknown option '--forc'" + kTry},
        ParseCase{"unknown_letter", {"-x"}, "exit 64: unknown option '-x'" + kTry},
        ParseCase{"unknown_letter_in_a_word", {"-fx"}, "exit 64: unknown option '-x'" + kTry},
        ParseCase{"missing_value", {"--kind"}, "exit 64: option '--kind' needs a value" + kTry},
        ParseCase{"missing_value_of_a_letter", {"-f", "-k"}, "exit 64: option '-k' needs a value" + kTry},
        ParseCase{"value_to_a_flag", {"--force=yes"}, "exit 64: option '--force' takes no value" + kTry},
        ParseCase{"too_many_operands", {"a", "--", "b", "c"}, "exit 64: unexpected argument 'c'" + kTry}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ParseArguments, ValuesByName) {
  // Both ways of giving a value, so that kind is recorded twice: "a" from the next argument, "b"
  // from the rest of its word.
  const std::vector<std::string> args{"--kind", "a", "-kb"};
  // With no operands allowed, this also shows that the "a" after --kind is used up as a value;
  // left as an operand it would end in a usage error.
  const platform::Arguments a = platform::parse_arguments(kTable, args, 0);
  EXPECT_TRUE(a.has("kind"));
  EXPECT_FALSE(a.has("force"));
  EXPECT_EQ(a.value("kind"), "b");
  // block is in the table but was not given, so the fallback comes back instead of an exception.
  EXPECT_EQ(a.value("block", "1"), "1");
  EXPECT_EQ(a.values("kind"), (std::vector<std::string>{"a", "b"}));
  // Asking for an option the table lacks is the program's fault, not the user's.
  EXPECT_THROW((void)a.has("frce"), std::logic_error);
}

TEST(ParseArguments, ATableThatNamesAnOptionTwiceIsAFault) {
  // The names differ, so only the shared letter can be the fault here; the next two tables clash
  // with a built-in name and a built-in letter.
  constexpr platform::Option twice[] = {{.name = "a", .letter = 'x'}, {.name = "b", .letter = 'x'}};
  constexpr platform::Option help[] = {{.name = "help"}};
  constexpr platform::Option letter_h[] = {{.name = "hold", .letter = 'h'}};
  // The argument list is empty, so the exception can only come from the check of the table, which
  // runs before any word is read.
  EXPECT_THROW(platform::parse_arguments(twice, {}, 0), std::logic_error);
  EXPECT_THROW(platform::parse_arguments(help, {}, 0), std::logic_error);
  EXPECT_THROW(platform::parse_arguments(letter_h, {}, 0), std::logic_error);
}

TEST(ParseArguments, ABadValueIsWordedOneWay) {
  try {
    platform::bad_value("format", "xml", "text json");
    // Reached only if bad_value comes back, since it is meant to leave by throwing ProgramEnd;
    // without this line the test would pass with nothing checked.
    FAIL() << "bad_value returned";
  } catch (const platform::ProgramEnd& e) {
    EXPECT_EQ(e.code, platform::kExitUsage);
    // The value is quoted, while the expected words appear just as the caller passed them.
    EXPECT_EQ(e.message, "invalid value 'xml' for --format (text json) (try --help)");
  }
}

}  // namespace
