#include "sorter/sort_screen.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/video.h"
#include "terminal/pipe.h"
#include "terminal/text.h"

namespace sorter {

namespace {

namespace colour = terminal::colour;
using terminal::number_to_text;
using terminal::pipe_write;
using terminal::spaces;

constexpr uint8_t kWipe = 35;  // wipes what a longer text left on the line

// Progress lines come once per record, pass and entry written: the text, the
// number and the wipe go straight into screen memory, with no string built
// for them, and the cells the last line left as this one needs them are not
// written again. The screen ends as writing the line through pipe_write
// leaves it.
struct LastProgress {
  bool valid = false;
  int col = 0, row = 0;
  uint8_t attr = 0;
  bool highlight = false;
  char line[64] = {};    // its text and number
  size_t length = 0;     // of the text and number, before the wipe
  uint64_t changes = 0;  // the screen's change count right after it
};
LastProgress g_last;

constexpr char kSpaces[kWipe + 1] = "                                   ";

void put_progress(std::string_view text, int64_t n) {
  char line[sizeof g_last.line];
  std::memcpy(line, text.data(), text.size());
  const size_t length = static_cast<size_t>(std::to_chars(line + text.size(), line + sizeof line, n).ptr - line);
  platform::Video& v = platform::video();
  const int col = v.col, row = v.row;
  const bool fits = col + static_cast<int>(std::max(length, g_last.length) + kWipe) <= platform::kScreenCols;
  // Only the caller's goto_xy back to the line's start since the last line:
  // it and its wipe are still on the screen, in the same colours.
  const bool same_place = g_last.valid && v.changes == g_last.changes + 1 && col == g_last.col && row == g_last.row &&
                          v.attr == g_last.attr && v.highlight == g_last.highlight;
  if (same_place && fits) {
    // From the first character that differs from the last line's.
    size_t same = 0;
    while (same < length && same < g_last.length && line[same] == g_last.line[same]) ++same;
    if (same > 0) platform::goto_xy(col + static_cast<int>(same), row);
    platform::write_plain(line + same, length - same);
    if (g_last.length > length) platform::write_plain(kSpaces, g_last.length - length);
    if (length > g_last.length) {
      platform::goto_xy(col + static_cast<int>(g_last.length + kWipe), row);
      platform::write_plain(kSpaces, length - g_last.length);
    }
    platform::goto_xy(col + static_cast<int>(length + kWipe), row);
  } else {
    platform::write_plain(line, length);
    platform::write_plain(kSpaces, kWipe);
  }
  g_last.valid = true;
  g_last.col = col;
  g_last.row = row;
  g_last.attr = v.attr;
  g_last.highlight = v.highlight;
  std::memcpy(g_last.line, line, length);
  g_last.length = length;
  g_last.changes = v.changes;
}

struct SortScreen final : SortProgress {
  void record_kept(size_t count) override { show_record_count(count); }
  void sorting() override { show_sort_start(); }
  void step(int64_t n) override { show_progress(n); }
  void writing(int list, bool label_list) override { show_writing(list, label_list); }
};

}  // namespace

void show_start() {
  g_last = {};
  platform::goto_xy(1, 1);
  pipe_write(std::string(colour::kWhite) + "Grimvale Editor 98 Sort Utility|e|e");
  platform::goto_xy(1, 2);
  pipe_write(std::string(colour::kWhite) + "Activity: ");
  platform::goto_xy(11, 2);
  pipe_write(std::string(colour::kLightCyan) + "Reading Records...|e");
  pipe_write(std::string("  ") + colour::kWhite + "Status: ");
}

void show_record_count(size_t count) {
  platform::goto_xy(11, 3);
  pipe_write(colour::kLightCyan);
  put_progress("Record ", static_cast<int32_t>(count));
}

void show_sort_start() {
  platform::goto_xy(11, 2);
  pipe_write(colour::kLightCyan + ("Sorting..." + spaces(kWipe)));
  platform::goto_xy(11, 3);
  pipe_write("Pass ");
}

void show_progress(int64_t n) {
  platform::goto_xy(16, 3);
  put_progress("", n);
}

void show_writing(int n, bool label_list) {
  platform::goto_xy(11, 2);
  pipe_write(colour::kLightCyan + ("Writing ZKT07-" + number_to_text(n)) + ".SRT and ZKT07SRT.IDX..." +
             (label_list ? "   " : ""));
  platform::goto_xy(11, 3);
  pipe_write("Item ");
}

void show_end(int32_t left_out) {
  pipe_write(std::string("|e|e") + colour::kWhite + "Done!  Thanks for using Grimvale Editor!|e");
  if (left_out > 0)
    pipe_write(colour::kYellow + ("Not listed: " + number_to_text(left_out)) +
               (left_out == 1 ? " record" : " records") + " beyond block 65535|e");
}

SortProgress& sort_screen() {
  static SortScreen screen;
  return screen;
}

void LastLinesOnly::record_kept(size_t count) {
  if (held_ != Held::Record) settle();
  held_ = Held::Record;
  number_ = static_cast<int64_t>(count);
}

void LastLinesOnly::step(int64_t n) {
  if (held_ != Held::Step) settle();
  held_ = Held::Step;
  number_ = n;
}

void LastLinesOnly::sorting() {
  settle();
  screen_.sorting();
}

void LastLinesOnly::writing(int list, bool label_list) {
  settle();
  screen_.writing(list, label_list);
}

void LastLinesOnly::settle() {
  const Held held = std::exchange(held_, Held::None);
  if (held == Held::Record) screen_.record_kept(static_cast<size_t>(number_));
  if (held == Held::Step) screen_.step(number_);
}

}  // namespace sorter
