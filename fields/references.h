// Whether a reference field's value refers to something that exists: the one
// rule that gvcheck checks the world by and gvload warns by. A record list's
// value must be the number of a record start of that kind (0 refers to
// nothing and is always right); a label list's value one of its codes.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "updfile/framing.h"

namespace fields {

// The number a record start of a known type is referred to by: rooms by the
// framing's record number, the other kinds by the number where the sort
// utility reads it. Nothing for other types.
std::optional<int16_t> referable_number(std::span<const uint8_t, updfile::kBlockSize> block, int type);

// What exists to be referred to: record numbers by type, codes by label list.
struct Referable {
  std::array<std::vector<bool>, updfile::kTypeCount + 1> numbers;  // a mark per 16-bit number
  // By label list (12-16): its first and last code; none for other lists.
  std::array<std::optional<std::pair<int32_t, int32_t>>, 17> codes;

  Referable();
  // A record of the type and number exists.
  void add(int type, int16_t number);
  // A block of the update file: a record start of a known type is added.
  void add_block(std::span<const uint8_t, updfile::kBlockSize> block);
  // The problem with value v in a field that refers to list n ("spell 99
  // does not exist", "9 is no code of the coins (0 to 4)"); empty when none.
  std::string problem(int n, int32_t v) const;
  // Whether there is none (the same rule, no words made).
  bool refers(int n, int32_t v) const;
};

}  // namespace fields
