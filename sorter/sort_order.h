// The order of a sorted name list: the sort key of a name and the exchange
// sort in passes, whose result is worked out without running it.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sorter/name_list.h"
#include "sorter/sort_progress.h"

namespace sorter {

constexpr uint8_t kSortNameWidth = 10;

using SortKey = std::array<uint8_t, kSortNameWidth>;

// One element of the work table.
struct SortEntry {
  SortKey key{};
  // The name as the list stores it: kept from the scan, so that writing the
  // list need not read every block a second time.
  std::array<char, kListNameWidth> name{};
  uint16_t block = 0;  // the code in a label list
  int16_t number = 0;  // the code in a label list
};

// Positions 0 to count; position 0 is never compared and never moves (row 0
// of a label list, unused in a list of records).
using WorkTable = std::vector<SortEntry>;

// The name brought to 10 characters, letters A to Z lowered.
SortKey sort_key(std::string_view name);
SortEntry make_entry(std::string_view name, uint16_t block, int16_t number);

// How many passes the exchange sort in passes shows for the entries: the
// passes that exchange something and the last one, which does not.
int32_t exchange_passes(std::span<const SortEntry> entries);
// Puts positions 1 to the end of the table in the order the exchange sort
// gives (equal keys keep their order), reports each of its passes in turn
// and returns the pass count.
int32_t sort_table(WorkTable& table, SortProgress* progress = nullptr);

}  // namespace sorter
