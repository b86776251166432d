// gvsort's screen: rows 1 to 3 while the run works, the end text after them.
// The progress lines are the run's SortProgress as gvsort shows it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sorter/sort_progress.h"

namespace sorter {

void show_start();
void show_record_count(size_t count);  // row 3: the records kept so far
void show_sort_start();
void show_progress(int64_t n);  // row 3, column 16: the pass, or the position written
void show_writing(int n, bool label_list);
void show_end(int32_t left_out);

// The progress lines above, as the run reports them.
SortProgress& sort_screen();

// The same lines for a screen that nobody sees while the run works (no
// terminal: gvsort > log, where the final screen is what shows). Of each
// series of lines written over one another (the records kept, the passes,
// the positions written) only the last is written: when a report of
// another kind comes, or at settle(). Within a series the numbers only
// grow, so its last line and wipe cover the cells the others did, and the
// screen ends as sort_screen() leaves it.
class LastLinesOnly final : public SortProgress {
 public:
  explicit LastLinesOnly(SortProgress& screen) : screen_(screen) {}
  void record_kept(size_t count) override;
  void sorting() override;
  void step(int64_t n) override;
  void writing(int list, bool label_list) override;
  void settle();  // the line held back, written

 private:
  enum class Held { None, Record, Step };
  SortProgress& screen_;
  Held held_ = Held::None;
  int64_t number_ = 0;
};

}  // namespace sorter
