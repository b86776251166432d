// The sort utility's run: one scan of the update file run by run, one sorted
// name list per run, list 11 from the player file, then the five label lists.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sorter/name_list.h"
#include "sorter/record_name.h"
#include "terminal/text.h"
#include "updfile/framing.h"

namespace sorter {

constexpr uint8_t kSortNameWidth = 10;
constexpr int32_t kLastListedBlock = 0xFFFF;  // a list holds 16-bit block numbers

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
// gives (equal keys keep their order), shows its last pass and returns the
// pass count.
int32_t sort_table(WorkTable& table);

// The run's screen: rows 1 to 3 while it works, the end text after them.
void show_start();
void show_record_count(size_t count);  // row 3: the records kept so far
void show_sort_start();
void show_progress(int64_t n);         // row 3, column 16: the pass, or the position written
void show_writing(int n, bool label_list);
void show_end(int32_t left_out);

struct RunResult {
  int32_t left_out = 0;          // records beyond block 65535
  std::vector<int> lists;        // list numbers in the order written
};

// The whole run, screens included. Raises RunError on a failed file operation.
RunResult sort_run();

// A list and its index as the run writes them, byte for byte.
struct ListBytes {
  int n = 0;
  std::string list;   // the 45-byte records
  std::string index;  // the 52 bytes of the letter slots
};
using ListSink = std::function<void(ListBytes&&)>;

// The run's scans, sorts and lists with the lists going to the sink instead
// of their files, in the order the run writes them (a list made twice comes
// twice, the later one is what the run leaves). Nothing is written; the
// caller has started the block store (read-only will do) and the progress
// lines are drawn into video memory as in the run. No start or end screen.
RunResult sort_lists(const ListSink& sink);

// sort_lists for a caller that reads the update file itself and gives this
// every block from block 3 on, in order (a file of fewer blocks has no lists
// to give: sort_lists would end at its block 3): the same lists to the sink,
// in the same order, the last of them when finish is called, which scans
// the player file and makes the label lists as sort_lists does.
class ListsFromBlocks {
 public:
  explicit ListsFromBlocks(const ListSink& sink);
  ~ListsFromBlocks();
  ListsFromBlocks(const ListsFromBlocks&) = delete;
  ListsFromBlocks& operator=(const ListsFromBlocks&) = delete;
  void block(int32_t n, const updfile::Block& b);
  RunResult finish();

 private:
  struct Scan;
  const ListSink& sink_;
  std::unique_ptr<Scan> scan_;
};

}  // namespace sorter
