/*
 * Keeps one global text screen in memory and applies writes, cursor moves and colour changes to
 * it. Each printed byte becomes a cell stamped with the attribute and highlight current at that
 * moment. The cursor is 1-based while the cell array is 0-based, and the functions here leave it
 * within 80 by 25, which lets the writers index cells without a check.
 */
#include "platform/video.h"

#include <algorithm>

namespace platform {

namespace {
Video g_video;

void blank_row(int row) {
  for (Cell& c : g_video.cells[row]) c = Cell{' ', g_video.attr, g_video.highlight};
}

void scroll_up() {
  // Goes from the top down, so each row is copied up before it is itself overwritten.
  for (int r = 1; r < kScreenRows; ++r)
    std::copy(std::begin(g_video.cells[r]), std::end(g_video.cells[r]), g_video.cells[r - 1]);
  blank_row(kScreenRows - 1);
}

void line_feed() {
  if (g_video.row == kScreenRows)
    scroll_up();
  else
    ++g_video.row;
}
}  // namespace

Video& video() { return g_video; }

void video_reset() { g_video = Video{}; }

void set_foreground(int colour, bool blink) {
  // 0x70 keeps the background; blink is replaced along with the colour, so 0x07 with (14, true)
  // becomes 0x8E.
  g_video.attr = static_cast<uint8_t>((g_video.attr & 0x70) | (colour & 0x0F) | (blink ? 0x80 : 0));
}

void set_background(int colour) {
  g_video.attr = static_cast<uint8_t>((g_video.attr & 0x8F) | ((colour & 0x07) << 4));
}

void set_highlight(bool on) { g_video.highlight = on; }

void write_byte(uint8_t b) {
  ++g_video.changes;
  switch (b) {
    case 7:
      ++g_video.bells;
      return;
    case 8:
      if (g_video.col > 1) --g_video.col;
      return;
    case 10:
      line_feed();
      return;
    case 13:
      g_video.col = 1;
      return;
    default:
      break;
  }
  g_video.cells[g_video.row - 1][g_video.col - 1] = Cell{b, g_video.attr, g_video.highlight};
  // Wraps as soon as column 80 is filled, so col never reaches 81; on row 25 this scrolls.
  if (g_video.col == kScreenCols) {
    g_video.col = 1;
    line_feed();
  } else {
    ++g_video.col;
  }
}

void write_bytes(const std::string& bytes) {
  for (const char b : bytes) write_byte(static_cast<uint8_t>(b));
}

void write_plain(const char* bytes, size_t n) {
  size_t i = 0;
  while (i < n) {
    // Cells straight into the row while the byte is a plain one and the
    // cursor is before the last column; the rest through the teletype write.
    Cell* row = g_video.cells[g_video.row - 1];
    int col = g_video.col;
    // Stops short of column 80, leaving the wrap to write_byte.
    for (; i < n && col < kScreenCols; ++i, ++col) {
      const uint8_t b = static_cast<uint8_t>(bytes[i]);
      if (b <= 13 && (b == 7 || b == 8 || b == 10 || b == 13)) break;
      row[col - 1] = Cell{b, g_video.attr, g_video.highlight};
    }
    // One change per cell, the count write_byte would have made.
    g_video.changes += static_cast<uint64_t>(col - g_video.col);
    g_video.col = col;
    // Takes the byte that stopped the loop, so each pass advances by at least one.
    if (i < n) write_byte(static_cast<uint8_t>(bytes[i++]));
  }
}

void goto_xy(int col, int row) {
  g_video.col = std::clamp(col, 1, kScreenCols);
  g_video.row = std::clamp(row, 1, kScreenRows);
  ++g_video.changes;
}

int where_x() { return g_video.col; }
int where_y() { return g_video.row; }

void clear_screen() {
  for (int r = 0; r < kScreenRows; ++r) blank_row(r);
  g_video.col = 1;
  g_video.row = 1;
  ++g_video.changes;
}

void get_cursor_shape(uint8_t& start, uint8_t& end) {
  start = g_video.cursor_start;
  end = g_video.cursor_end;
}

void set_cursor_shape(uint8_t start, uint8_t end) {
  g_video.cursor_start = start;
  g_video.cursor_end = end;
  ++g_video.changes;
}

bool cursor_shown() { return (g_video.cursor_start & 0x20) == 0; }

}  // namespace platform
