// gvedit's own options: off by default, given on the command line or in the
// GVEDIT environment variable, which holds the editor's default options the
// way LESS holds less's.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "platform/options.h"

namespace editor {

struct Options {
  bool browse = false;  // --browse: every file read only, no lock, nothing written
  bool ask = false;     // --ask: a changed record is marked, and leaving it asks to save it
  bool names = false;   // --names: F6's names from the start
};

// The table of gvedit's options, for the command line and GVEDIT alike.
std::span<const platform::Option> option_table();

// The words of GVEDIT's value, split at blanks; none when it is unset.
std::vector<std::string> gvedit_words();

// The options of GVEDIT, then those of the command line (read against
// option_table by the program's start): of --ask and --no-ask (--names and
// --no-names) the last given wins, so that the command line can turn off
// what GVEDIT turns on. A word of GVEDIT that is no option ends the run
// through usage_error, saying it comes from GVEDIT.
Options read_options(const platform::Arguments& command_line);

}  // namespace editor
