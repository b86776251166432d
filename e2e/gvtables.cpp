// gvtables: the tables the robustness campaign checks the programs against,
// printed from the programs' own code, so that the campaign holds no copy:
//   position TYPE LISTED NAME_OFFSET NUMBER_OFFSET   where gvsort takes a run's names
//   players FIRST_BLOCK NAME_OFFSET NUMBER_OFFSET   the same for list 11
//   kind FILE TYPE PAGE_BYTES SLOTS RECORD_BYTES BYTES_COPIED   a pass of gvconv
// One line each, fields apart by a space, in the programs' order.
#include <cstdio>

#include "converter/game_file.h"
#include "sorter/sort_run.h"
#include "updfile/framing.h"

int main() {
  for (int t = 1; t <= updfile::kTypeCount; ++t) {
    const std::optional<sorter::Position> p = sorter::position_of(t);
    if (p) std::printf("position %d %d %zu %zu\n", t, p->listed ? 1 : 0, p->name_offset, p->number_offset);
  }
  const sorter::Position& pp = sorter::kPlayerPosition;
  std::printf("players %d %zu %zu\n", static_cast<int>(updfile::kFirstPlayerBlock), pp.name_offset, pp.number_offset);
  for (const converter::Kind& k : converter::kKinds)
    std::printf("kind %s %d %u %d %u %u\n", k.file, k.record_type, k.page_bytes, k.slots, k.record_bytes,
                k.bytes_copied);
  return 0;
}
