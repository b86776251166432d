// A program's bash completion, made from its table of options: what
// `NAME --bash-completion` prints and the build installs where
// bash-completion looks (share/bash-completion/completions/NAME).
#pragma once
#include <string>

#include "platform/program.h"

namespace platform {

// A bash script that defines the completion of info.name and registers it
// with `complete`: option names after "-" (the program's and --help,
// --version), the words of an option's value where its table lists them
// (--kind items, --kind=items), nothing for other values, and folders or
// files as operands where the program takes them (after "--" too).
std::string bash_completion(const ProgramInfo& info);

}  // namespace platform
