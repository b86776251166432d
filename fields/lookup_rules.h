// Fields that hold the number of another record, recognised by the words in
// their names: the look-up kinds, each naming the sorted name list (1-16) in
// which the field's value is looked up.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "fields/layout.h"

namespace fields {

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

// The name list (1-16) a reference field's value refers to: the list of the
// last look-up kind that matches, since the field edit stores the last
// picker's answer; 0 for a field that is no reference, and for a text field
// or one that cannot be changed (they hold no number to look up). F6, gvdump,
// gvcheck and where-used all ask this.
int referred_list(const Descriptor& d, uint8_t block_type, int record_type);

// The same for descriptor s of layout table t (the player layout: updfile::kPlayerKind),
// as a scan of the world asks it again and again for the same few hundred
// slots: the answer is kept per slot with the name and block type it was
// worked out for, so that a texts layout fitted anew or layouts loaded anew
// are asked again.
int slot_referred_list(int table, int s, const Descriptor& d, uint8_t block_type, int record_type);

}  // namespace fields
