// gvedit's own options: off by default, given on the command line or in the
// GVEDIT environment variable, which holds the editor's default options the
// way LESS holds less's.
#pragma once
#include <string>
#include <vector>

namespace editor {

struct Options {
  bool browse = false;  // --browse: every file read only, no lock, nothing written
};

// The words of GVEDIT's value, split at blanks; none when it is unset.
std::vector<std::string> gvedit_words();

// The options of GVEDIT, then those of the command line. An unknown word
// ends the run through usage_error, naming where it came from.
Options read_options(int argc, char** argv);

}  // namespace editor
