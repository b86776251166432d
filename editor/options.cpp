/*
 * Builds gvedit's options from two sources that share one table. GVEDIT's words are parsed first,
 * and the command line's options are laid over them by a second call of take. An option named in
 * neither keeps its default.
 */
#include "editor/options.h"

#include <cstdlib>
#include <sstream>
#include <string_view>

#include "platform/program.h"

namespace editor {

namespace {

constexpr platform::Option kOptions[] = {
    {.name = "browse", .help = "look only: every file read only, no lock, nothing written"},
    {.name = "ask", .help = "a changed record is marked; leaving it asks to save it"},
    {.name = "no-ask", .help = "leaving a changed record drops its changes (the default)"},
    {.name = "names", .help = "F6's names beside reference values from the start"},
    {.name = "no-names", .help = "no names at the start (the default)"},
};

void take(const platform::Arguments& args, Options& o) {
  // Can only be switched on: the table has no opposite, so --browse in GVEDIT holds for the run.
  o.browse = o.browse || args.has("browse");
  for (const platform::Arguments::Given& g : args.given) {
    const std::string_view name = g.option->name;
    // A later option overwrites an earlier one: --ask then --no-ask ends with ask false.
    if (name == "ask" || name == "no-ask") o.ask = name == "ask";
    if (name == "names" || name == "no-names") o.names = name == "names";
  }
}

}  // namespace

std::span<const platform::Option> option_table() { return kOptions; }

std::vector<std::string> gvedit_words() {
  std::vector<std::string> words;
  const char* value = std::getenv("GVEDIT");
  if (!value) return words;
  std::istringstream in(value);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

Options read_options(const platform::Arguments& command_line) {
  Options o;
  const std::vector<std::string> words = gvedit_words();
  try {
    take(platform::parse_arguments(kOptions, words, 0), o);
  } catch (const platform::ProgramEnd& e) {
    // The command line is parsed against the same table, so the message is given its source; the
    // exit code is kept.
    throw platform::ProgramEnd{e.code, "GVEDIT: " + e.message};
  }
  take(command_line, o);
  return o;
}

}  // namespace editor
