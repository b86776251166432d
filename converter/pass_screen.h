// gvconv's screen of the passes: the progress line on row 3, and a note on
// each pass's own row below the count.
#pragma once
#include <string>

#include "converter/game_file.h"

namespace converter {

// A pass's label as the screen shows it: its colour and its words.
std::string progress_label(const Kind& k);

// The passes' progress as gvconv's screen shows it.
PassProgress& pass_screen();

}  // namespace converter
