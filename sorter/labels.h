// The five built-in label tables: codes of abilities, areas, item types,
// worn slots and coins, each turned into a label list by the sort run.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "sorter/list_numbers.h"

namespace sorter {

struct LabelTable {
  int list = 0;                    // the list it becomes (12 to 16)
  int first_written = 0;           // the first row that reaches the list (0 or 1)
  std::vector<std::string> texts;  // by code: row r is code r
};

// The label lists in the order the run makes them.
constexpr std::array<int, 5> kLabelListOrder{list::Areas, list::ItemTypes, list::Abilities, list::WornSlots,
                                             list::Coins};

// The table of list 12 to 16, filled: made-up texts first, then the labels.
LabelTable label_table(int list);

}  // namespace sorter
