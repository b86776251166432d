// What the operator should know when the editor ends, said on stderr after
// the screen is given back (whatever ends the run): the name lists that a
// save made stale, and a type index that turned out stale. The screens stay
// as they are.
#pragma once
#include <string>
#include <vector>

#include "updfile/framing.h"

namespace editor {

// A block of kind record_type (1-10, 11 for players) saved over the file's
// before: when the name or number that gvsort lists changed, its list is
// stale from now on.
void note_saved_names(const updfile::Block& before, const updfile::Block& after, int record_type);
// A record editor found no record where ZKT07.IDX said its kind begins (or
// the index has no entry for it): at the end the index is compared with the
// update file's runs.
void doubt_type_index();
// The lines said at the end, for tests.
std::vector<std::string> exit_hints();

// Says the hints when it goes out of scope, also when the run ends with an
// error or the time limit.
struct ExitHints {
  ExitHints() = default;
  ExitHints(const ExitHints&) = delete;
  ExitHints& operator=(const ExitHints&) = delete;
  ~ExitHints();
};

}  // namespace editor
