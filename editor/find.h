// Where-used (F7 in the record editors) and the search (/ in the main menu
// and the record editors): a box like the name picker's that lists records
// one a line; Right opens the one under the cursor in its kind's editor, and
// leaving that editor comes back to the box; Left or Esc leaves the box.
// What the boxes find is the field rules' (fields/references, fields/search).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "fields/names.h"

namespace editor {

// Draws the screen a box stands on: again each time a record opened from
// the box is left.
using DrawBehind = std::function<void()>;

// The box of every record and player whose field refers to the record
// (kind 1-11 and number of its header), until the user leaves it. When there
// is no box to show, returns the line for the status row instead: "Nothing
// refers to spell 3".
std::string where_used(const fields::RecordHeader& record, const DrawBehind& behind);

// The query line on rows 23 and 24, then the box of the records it finds,
// until the user leaves them. A query that is no query, or finds nothing,
// keeps the line open with the reason above it; Esc (or Enter alone) leaves.
void search(const DrawBehind& behind);

// After a save wrote block `block` of `file`: the references where-used keeps
// for the run are brought up to date with it.
void block_written(const std::string& file, int32_t block);

}  // namespace editor
