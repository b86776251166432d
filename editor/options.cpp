#include "editor/options.h"

#include <cstdlib>
#include <sstream>

#include "platform/program.h"

namespace editor {

namespace {

// One option word; false for a word the editor does not know.
bool take_option(const std::string& word, Options& o) {
  if (word == "--browse") {
    o.browse = true;
    return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> gvedit_words() {
  std::vector<std::string> words;
  const char* value = std::getenv("GVEDIT");
  if (!value) return words;
  std::istringstream in(value);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

Options read_options(int argc, char** argv) {
  Options o;
  for (const std::string& w : gvedit_words())
    if (!take_option(w, o)) platform::usage_error("GVEDIT: unknown option '" + w + "'");
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (take_option(arg, o)) continue;
    const bool option = arg.size() > 1 && arg[0] == '-';
    platform::usage_error((option ? "unknown option '" : "unexpected argument '") + arg + "'");
  }
  return o;
}

}  // namespace editor
