// Fields that hold the number of another record, recognised by the words in
// their names, and the nine-row name picker in which that record is chosen.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace editor {

// The name lists of the look-up kinds that match the field's name, in the
// order of the rules (a list may come twice). block_type is the type byte of
// the block being edited; record_type the one the editor passed.
std::vector<int> lookup_kinds(std::string_view field_name, uint8_t block_type, int record_type);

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
