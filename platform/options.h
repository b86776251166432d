// The command line of every program, read one way: a program's options are a
// table, and one parser reads the arguments against it.
//
// The conventions are the usual ones: --name and -l (a letter, several in
// one word as -ab), a value as --name=VALUE, --name VALUE, -lVALUE or
// -l VALUE, "--" ends the options (all that follows is an operand, as is
// "-" alone), options and operands in any order. -h/--help and
// -V/--version are every program's, ahead of its own table.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One option of a program: one line of its table.
struct Option {
  const char* name;               // "kind", given as --kind
  char letter = 0;                // 'k' for -k; 0 for none
  const char* value = nullptr;    // "KIND": it takes a value, named so in --help; nullptr: it takes none
  const char* help = "";          // its line in --help
  const char* choices = nullptr;  // the words its value may be, when they are a fixed list ("text json"),
                                  // for the completion and bad_value; the program checks the value
};

// What a command line asks for, read against a table.
struct Arguments {
  enum class Ask { Run, Help, Version, Completion };
  struct Given {
    const Option* option;
    std::string value;  // "" for an option that takes none
  };

  Ask ask = Ask::Run;                 // the first of --help, --version, --bash-completion given wins
  std::vector<Given> given;           // the options, in the order given
  std::vector<std::string> operands;  // the other arguments, in order
  std::span<const Option> table;      // the program's own options

  // Whether the option was given; its value, the last one given (fallback
  // when it was not given); every value given, in order. A name that is not
  // in the table is a fault of the program (std::logic_error).
  bool has(std::string_view name) const;
  std::string value(std::string_view name, std::string_view fallback = {}) const;
  std::vector<std::string> values(std::string_view name) const;
};

// Reads args (the arguments after the program's name) against table. A bad
// command line ends the run through usage_error, worded one way:
//   unknown option '--bogus'     unknown option '-x'
//   option '--kind' needs a value   option '--force' takes no value
//   unexpected argument 'b'      (more operands than max_operands)
// --help, --version stop the reading where they stand (ask says which), as
// does --bash-completion, which --help does not list: it asks for the
// program's bash completion script, which the build installs.
Arguments parse_arguments(std::span<const Option> table, std::span<const std::string> args, size_t max_operands);

// Ends the run for a value the option does not take, worded one way:
// "invalid value 'xml' for --format (text json)".
[[noreturn]] void bad_value(std::string_view option, std::string_view value, std::string_view expected);

// -h/--help and -V/--version, which every program takes after its table.
std::span<const Option> common_options();

// The "Options:" part of --help: the program's options, then -h and -V, a
// line each, their help texts in one column.
std::string options_help(std::span<const Option> table);

}  // namespace platform
