// The nine-row name picker in which the record a field refers to is chosen
// (the look-up kinds that open it are in lookup_rules.h).
#pragma once
#include <cstdint>

#include "fields/lookup_rules.h"

namespace editor {

enum PickSelector { kPickBlock = 1, kPickNumber = 2 };

struct PickResult {
  uint16_t answer = 0;  // the chosen entry's block or record number; v when not chosen
  bool chosen = false;  // false: cancelled, or the list could not be read
};

// Opens the picker on name list n, starting on the entry whose record number
// is start. A list that cannot be read is reported on the screen and the
// picker answers as if cancelled.
PickResult name_picker(int n, int selector, uint16_t start);

}  // namespace editor
