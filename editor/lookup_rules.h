// Fields that hold the number of another record, recognised by the words in
// their names: the look-up kinds, each naming the sorted name list (1-16) in
// which the field's value is looked up.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace editor {

constexpr int kLookupRules = 14;  // the rules are numbered 1-14 in the order they are tested

struct LookupMatch {
  int rule = 0;  // 1-14
  int list = 0;  // the name list the rule opens
};

// The look-up rules that match the field's name, in the order of the rules.
// block_type is the type byte of the block being edited; record_type the one
// the editor passed (11 for the player editor).
std::vector<LookupMatch> lookup_matches(std::string_view field_name, uint8_t block_type, int record_type);

// The name lists of the matching look-up kinds, in the order of the rules (a
// list may come twice): the pickers the field edit opens, one after another.
std::vector<int> lookup_kinds(std::string_view field_name, uint8_t block_type, int record_type);

// The name list (1-16) a field's value refers to: the list of the first
// look-up kind that matches, or 0 when the field is no reference.
int reference_list(std::string_view field_name, uint8_t block_type, int record_type);

}  // namespace editor
