// The PC's 80x25 colour text screen as plain memory: cells, the current
// attribute, the cursor and its shape. Writes follow the BIOS teletype rules.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;

// A PC attribute byte: bits 0-3 foreground, 4-6 background, 7 blink.
// highlight marks a cell of a selection (the chosen menu entry or field, the
// picker's cursor row, the value being entered): colour alone shows it on the
// PC, so a terminal without colour shows it in reverse video.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool highlight = false;
};

struct Video {
  Cell cells[kScreenRows][kScreenCols];
  int col = 1;  // cursor, 1-based
  int row = 1;
  uint8_t attr = 0x07;
  bool highlight = false;    // given to the cells written, as attr is
  uint8_t cursor_start = 6;  // cursor shape: start and end scan line
  uint8_t cursor_end = 7;
  uint64_t bells = 0;    // bells rung (byte 7)
  uint64_t changes = 0;  // bumped on every change, so a renderer can tell
};

Video& video();
void video_reset();  // blank light grey screen, cursor home, default shape

inline uint8_t attr_foreground(uint8_t attr) { return attr & 0x0F; }
inline uint8_t attr_background(uint8_t attr) { return (attr >> 4) & 0x07; }
inline bool attr_blink(uint8_t attr) { return (attr & 0x80) != 0; }

void set_foreground(int colour, bool blink);  // colour 0-15
void set_background(int colour);              // colour 0-7
void set_highlight(bool on);                  // the highlight mark of the cells written from now
void write_byte(uint8_t b);                   // teletype write at the cursor
void write_bytes(const std::string& bytes);
// The same as writing the bytes one by one, in bulk up to a control byte
// (7, 8, 10, 13) or the last column.
void write_plain(const char* bytes, size_t n);
void goto_xy(int col, int row);  // 1-based; out of range is clamped
int where_x();
int where_y();
void clear_screen();  // spaces in the current attribute, cursor to (1,1)

void get_cursor_shape(uint8_t& start, uint8_t& end);
void set_cursor_shape(uint8_t start, uint8_t end);
// The BIOS shows no cursor when bit 5 of the start line is set (255 included).
bool cursor_shown();

}  // namespace platform
