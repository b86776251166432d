// gvcheck's work: every world file of the current directory read (never
// written) and checked against the rules the programs rely on and against
// what gvsort and gvconv would write now.
#pragma once
#include "checker/findings.h"

namespace checker {

// Raises RunError when a file that is there cannot be read; a file that is
// missing, short or damaged is a finding.
Report check_world();

}  // namespace checker
