// The sort utility's run: one scan of the update file run by run, one sorted
// name list per run, list 11 from the player file, then the five label lists.
// Its order is in sorter/sort_order.h, its screen in sorter/sort_screen.h.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "sorter/name_list.h"
#include "sorter/record_name.h"
#include "sorter/sort_order.h"
#include "sorter/sort_progress.h"
#include "sorter/sort_screen.h"
#include "updfile/framing.h"

namespace sorter {

constexpr int32_t kLastListedBlock = 0xFFFF;  // a list holds 16-bit block numbers

struct RunResult {
  int32_t left_out = 0;    // records beyond block 65535
  std::vector<int> lists;  // list numbers in the order written
};

// The whole run, its screen drawing its progress. Raises RunError on a
// failed file operation.
RunResult sort_run();

// The run's scans, sorts and lists with the lists going to the sink instead
// of their files, in the order the run writes them (a list made twice comes
// twice, the later one is what the run leaves). Nothing is written; the
// caller has started the block store (read-only will do). Progress goes to
// progress, when one is given; no start or end screen.
RunResult sort_lists(const ListSink& sink, SortProgress* progress = nullptr);

// sort_lists for a caller that reads the update file itself and gives this
// every block from block 3 on, in order (a file of fewer blocks has no lists
// to give: sort_lists would end at its block 3): the same lists to the sink,
// in the same order, the last of them when finish is called, which scans
// the player file and makes the label lists as sort_lists does.
class ListsFromBlocks {
 public:
  explicit ListsFromBlocks(const ListSink& sink, SortProgress* progress = nullptr);
  ~ListsFromBlocks();
  ListsFromBlocks(const ListsFromBlocks&) = delete;
  ListsFromBlocks& operator=(const ListsFromBlocks&) = delete;
  void block(int32_t n, const updfile::Block& b);
  RunResult finish();

 private:
  struct Scan;
  std::unique_ptr<Scan> scan_;
};

}  // namespace sorter
