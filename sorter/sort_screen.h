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

}  // namespace sorter
