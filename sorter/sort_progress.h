// What the sort run reports while it works, as a build reports to a status
// printer: the run calls these, and whoever runs it decides what is shown.
// gvsort's screen draws them (sort_screen in sorter/sort_screen.h); gvcheck,
// which runs the scans into memory, gives none.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sorter {

class SortProgress {
 public:
  virtual ~SortProgress() = default;
  virtual void record_kept(size_t count) = 0;           // the records kept so far of the run being scanned
  virtual void sorting() = 0;                           // a list's sort begins
  virtual void step(int64_t n) = 0;                     // the sort's pass, or the position just written
  virtual void writing(int list, bool label_list) = 0;  // the list's records begin to go out
};

}  // namespace sorter
