#include "platform/render.h"

#include <cstring>
#include <string_view>

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr std::string_view kSyncBegin = "\x1b[?2026h";
constexpr std::string_view kSyncEnd = "\x1b[?2026l";
constexpr std::string_view kClear = "\x1b[0m\x1b[2J";
constexpr std::string_view kCursorOn = "\x1b[?25h";
constexpr std::string_view kCursorOff = "\x1b[?25l";

// PC colour number to ANSI colour number (the PC has blue at 1, ANSI red).
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's palette, for 24-bit colour.
constexpr uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

void append_number(std::string& out, int n) { out += std::to_string(n); }

void append_rgb(std::string& out, int base, int colour) {
  const uint32_t rgb = kPalette[colour];
  append_number(out, base);
  out += ";2;";
  append_number(out, static_cast<int>(rgb >> 16));
  out += ';';
  append_number(out, static_cast<int>((rgb >> 8) & 0xFF));
  out += ';';
  append_number(out, static_cast<int>(rgb & 0xFF));
}

void move_to(std::string& out, int row, int col) {
  out += "\x1b[";
  append_number(out, row);
  out += ';';
  append_number(out, col);
  out += 'H';
}

bool same_cell(const Cell& a, const Cell& b) { return a.ch == b.ch && a.attr == b.attr; }

void append_notice(std::string& out, TermSize size) {
  std::string lines[2] = {"Terminal too small:",
                          "needs 80x24, is " + std::to_string(size.cols) + "x" + std::to_string(size.rows) + "."};
  for (int i = 0; i < 2 && i < size.rows; ++i) {
    move_to(out, i + 1, 1);
    out += lines[i].substr(0, size.cols > 0 ? static_cast<size_t>(size.cols) : 0);
  }
}

// Draws cells and keeps track of the terminal's cursor and pen as it goes.
struct Painter {
  std::string& out;
  ColourMode mode;
  bool cursor_known = false;
  int row = 0, col = 0;  // 0-based, where the next glyph lands
  bool pen_known = false;
  uint8_t pen = 0;

  void draw(const Frame& f, int r, int c) {
    const Cell& cell = f.cells[r][c];
    if (!pen_known || pen != cell.attr) {
      out += sgr_for(cell.attr, mode);
      pen = cell.attr;
      pen_known = true;
    }
    // Every byte as its glyph, never as itself: data on the screen cannot
    // reach the terminal as a control byte.
    append_utf8(out, cp437_to_unicode(cell.ch));
    col = c + 1;
    // Past the last column the terminal's cursor waits to wrap; do not count on it.
    cursor_known = col < kScreenCols;
  }

  void go(const Frame& f, int r, int c) {
    if (cursor_known && row == r && col == c) return;
    if (cursor_known && row == r && col < c && c - col <= 3) {
      // A short gap is cheaper to draw again than to jump over.
      for (int k = col; k < c; ++k) draw(f, r, k);
      return;
    }
    move_to(out, r + 1, c + 1);
    row = r;
    col = c;
    cursor_known = true;
  }
};

}  // namespace

Frame frame_of(const Video& v) {
  Frame f;
  std::memcpy(f.cells, v.cells, sizeof f.cells);
  f.col = v.col;
  f.row = v.row;
  f.cursor_visible = (v.cursor_start & 0x20) == 0;
  return f;
}

int rows_shown(TermSize size) {
  if (size.cols < kScreenCols || size.rows < kScreenRows - 1) return 0;
  return size.rows >= kScreenRows ? kScreenRows : kScreenRows - 1;
}

ColourMode colour_mode_for(const char* term, const char* colorterm) {
  const std::string_view ct = colorterm ? colorterm : "";
  if (ct == "truecolor" || ct == "24bit") return ColourMode::TrueColour;
  const std::string_view t = term ? term : "";
  // Terminals with 8 colours show the bright ones as bold.
  if (t == "linux" || t == "ansi" || t == "cons25" || t == "xterm-color" || t.starts_with("vt"))
    return ColourMode::Ansi8Bold;
  return ColourMode::Ansi16;
}

std::string sgr_for(uint8_t attr, ColourMode mode) {
  const int fg = attr_foreground(attr);
  const int bg = attr_background(attr);
  std::string s = "\x1b[0;";
  switch (mode) {
    case ColourMode::Ansi16:
      append_number(s, (fg < 8 ? 30 : 90) + kAnsiOf[fg & 7]);
      s += ';';
      append_number(s, 40 + kAnsiOf[bg]);
      break;
    case ColourMode::Ansi8Bold:
      if (fg >= 8) s += "1;";
      append_number(s, 30 + kAnsiOf[fg & 7]);
      s += ';';
      append_number(s, 40 + kAnsiOf[bg]);
      break;
    case ColourMode::TrueColour:
      append_rgb(s, 38, fg);
      s += ';';
      append_rgb(s, 48, bg);
      break;
  }
  if (attr_blink(attr)) s += ";5";
  s += 'm';
  return s;
}

void invalidate(RenderState& state) { state.valid = false; }

std::string render_frame(RenderState& state, const Frame& frame, TermSize size, ColourMode mode) {
  if (state.size.cols != size.cols || state.size.rows != size.rows) state.valid = false;
  const int shown = rows_shown(size);
  std::string body;

  if (shown == 0) {
    if (state.valid && state.notice) return {};
    body += kClear;
    append_notice(body, size);
    body += kCursorOff;
    state.valid = true;
    state.notice = true;
    state.size = size;
    return std::string(kSyncBegin) + body + std::string(kSyncEnd);
  }

  const bool whole = !state.valid || state.notice;
  if (whole) body += kClear;
  Painter p{body, mode};
  for (int r = 0; r < shown; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      if (!whole && same_cell(frame.cells[r][c], state.shown.cells[r][c])) continue;
      p.go(frame, r, c);
      p.draw(frame, r, c);
    }
  }

  const bool want_cursor = frame.cursor_visible && frame.row <= shown;
  const bool had_cursor = !whole && state.shown.cursor_visible && state.shown.row <= shown;
  const bool moved = whole || frame.row != state.shown.row || frame.col != state.shown.col;
  if (want_cursor) {
    if (!body.empty() || moved || !had_cursor) move_to(body, frame.row, frame.col);
    if (!had_cursor) body += kCursorOn;
  } else if (had_cursor || whole) {
    body += kCursorOff;
  }

  state.valid = true;
  state.notice = false;
  state.size = size;
  state.shown = frame;
  if (body.empty()) return {};
  return std::string(kSyncBegin) + body + std::string(kSyncEnd);
}

}  // namespace platform
