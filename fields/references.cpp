/*
 * Keeps a set of the record numbers and label codes that exist and tests reference values against
 * it. The constructor fills in the label codes, while record numbers arrive through add or
 * add_block, so the blocks must be fed in before refers or problem can judge record lists. problem
 * asks refers first and only words the refusal.
 */
#include "fields/references.h"

#include "fields/names.h"
#include "platform/le.h"
#include "sorter/labels.h"
#include "sorter/list_numbers.h"
#include "sorter/record_name.h"

namespace fields {

namespace {

namespace list = sorter::list;

std::string label_list_name(int n) {
  switch (n) {
    case list::Abilities: return "abilities";
    case list::Areas: return "areas";
    case list::ItemTypes: return "item types";
    case list::Coins: return "coins";
    case list::WornSlots: return "worn slots";
  }
  return "list " + std::to_string(n);
}

}  // namespace

std::optional<int16_t> referable_number(std::span<const uint8_t, updfile::kBlockSize> block, int type) {
  if (type == updfile::type::Rooms) return updfile::record_number(block);
  const std::optional<sorter::Position> p = sorter::position_of(type);
  if (!p || !updfile::is_known_type(type)) return std::nullopt;
  return platform::get_i16(block, p->number_offset);
}

Referable::Referable() {
  for (int n : sorter::kLabelListOrder) {
    const sorter::LabelTable labels = sorter::label_table(n);
    // The last code is the table size less one: five texts written from 0 on give the range 0 to
    // 4.
    codes.at(static_cast<size_t>(n)) =
        std::pair<int32_t, int32_t>{labels.first_written, static_cast<int32_t>(labels.texts.size()) - 1};
  }
}

void Referable::add(int type, int16_t number) {
  if (!updfile::is_known_type(type)) return;
  std::vector<bool>& there = numbers[static_cast<size_t>(type)];
  // Room for all 65536 numbers is made at the first record of a type, so an empty vector means
  // that none was added.
  if (there.empty()) there.resize(1 << 16);
  // Negative numbers take the upper half: -1 marks slot 65535. refers must use the same cast to
  // find it.
  there[static_cast<uint16_t>(number)] = true;
}

void Referable::add_block(std::span<const uint8_t, updfile::kBlockSize> block) {
  const int t = updfile::record_type(block);
  if (!updfile::is_record_start(block) || !updfile::is_known_type(t)) return;
  if (const std::optional<int16_t> number = referable_number(block, t)) add(t, *number);
}

bool Referable::refers(int n, int32_t v) const {
  if (v == 0) return true;
  if (n >= list::kFirst && n <= list::Actions) {
    const std::vector<bool>& there = numbers[static_cast<size_t>(n)];
    return v >= INT16_MIN && v <= INT16_MAX && !there.empty() && there[static_cast<uint16_t>(v)];
  }
  // A list with neither records nor codes here, such as the players, has nothing to test against,
  // so its values pass.
  if (n < 0 || n >= static_cast<int>(codes.size()) || !codes[static_cast<size_t>(n)]) return true;
  const auto& [first, last] = *codes[static_cast<size_t>(n)];
  return v >= first && v <= last;
}

std::string Referable::problem(int n, int32_t v) const {
  if (refers(n, v)) return {};
  if (n >= list::kFirst && n <= list::Actions)
    return std::string(kind_word(n)) + " " + std::to_string(v) + " does not exist";
  // The codes are present here, because refers accepts a list that has none.
  const auto& [first, last] = *codes[static_cast<size_t>(n)];
  return std::to_string(v) + " is no code of the " + label_list_name(n) + " (" + std::to_string(first) + " to " +
         std::to_string(last) + ")";
}

}  // namespace fields
