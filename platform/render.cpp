#include "platform/render.h"

#include <cctype>
#include <charconv>
#include <cstdint>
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

void append_number(std::string& out, int n) {
  if (n >= 0 && n < 10) {  // most: a row, a column, a colour's digit
    out += static_cast<char>('0' + n);
    return;
  }
  char digits[12];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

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

void append_notice(std::string& out, TermSize size) {
  const std::string lines[3] = {"Terminal too small:",
                                "needs 80x24, is " + std::to_string(size.cols) + "x" + std::to_string(size.rows) + ".",
                                "Keys typed meanwhile are ignored."};
  for (int i = 0; i < 3 && i < size.rows; ++i) {
    std::string line = lines[i].substr(0, size.cols > 0 ? static_cast<size_t>(size.cols) : 0);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    move_to(out, i + 1, 1);
    // The screen was cleared: the spaces are there already.
    for (char c : line) out += c == ' ' ? std::string("\x1b[C") : std::string(1, c);
  }
}

// The glyph a cell shows on this terminal.
char32_t glyph_of(const Cell& cell, Charset charset) {
  if (charset == Charset::Utf8) return cp437_to_unicode(cell.ch);
  const NarrowForm f = cp437_narrow(cell.ch);
  return f.line_drawing ? line_drawing_glyph(f.ch) : static_cast<char32_t>(f.ch);
}

// Without colour: what SGR 1, 7 and 5 show.
constexpr int kBold = 1, kReverse = 2, kBlink = 4;

int mono_look(uint8_t attr, bool highlight) {
  return (attr_foreground(attr) >= 8 ? kBold : 0) | (highlight || attr_background(attr) != 0 ? kReverse : 0) |
         (attr_blink(attr) ? kBlink : 0);
}

// Cells of the same look key are drawn with the same SGR sequence.
int look_key(const Cell& cell, ColourMode mode) {
  return mode == ColourMode::None ? mono_look(cell.attr, cell.highlight) : cell.attr;
}

// What a blank shows of its colours: the background (reverse video without
// colour); foreground, bold and blink show nothing on a blank.
int blank_key(const Cell& cell, ColourMode mode) {
  return mode == ColourMode::None ? look_key(cell, mode) & kReverse : attr_background(cell.attr);
}

// In UTF-8 every byte of code page 437 has a glyph of its own but byte 0,
// which shows as a space: there two cells show one glyph when their bytes
// are equal with 0 taken for a space, and no glyph needs looking up.
uint8_t utf8_glyph_byte(uint8_t ch) { return ch == 0 ? ' ' : ch; }

bool is_blank(const Cell& cell, Charset charset) {
  if (charset == Charset::Utf8) return utf8_glyph_byte(cell.ch) == ' ';
  return glyph_of(cell, charset) == U' ';
}

bool same_glyph(const Cell& a, const Cell& b, Charset charset) {
  if (charset == Charset::Utf8) return utf8_glyph_byte(a.ch) == utf8_glyph_byte(b.ch);
  return glyph_of(a, charset) == glyph_of(b, charset);
}

// Whether the terminal shows the two cells alike.
bool same_look(const Cell& a, const Cell& b, const Output& o) {
  if (!same_glyph(a, b, o.charset)) return false;
  if (is_blank(a, o.charset)) return blank_key(a, o.colours) == blank_key(b, o.colours);
  return look_key(a, o.colours) == look_key(b, o.colours);
}

static_assert(sizeof(Cell) == 3, "cells compare as their bytes");

// The cells of a row from the first that differs from the row before to
// the one after the last that does; from == to when none does.
struct ChangedCells {
  int from = 0, to = 0;
};
ChangedCells changed_cells(const Cell (&now)[kScreenCols], const Cell (&was)[kScreenCols]) {
  constexpr size_t kBytes = sizeof now;
  const auto* a = reinterpret_cast<const unsigned char*>(now);
  const auto* b = reinterpret_cast<const unsigned char*>(was);
  // Eight bytes at a time from each end, then the byte.
  auto word = [](const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  if (std::memcmp(a, b, kBytes) == 0) return {};
  size_t head = 0;
  while (head + 8 <= kBytes && word(a + head) == word(b + head)) head += 8;
  while (head < kBytes && a[head] == b[head]) ++head;
  if (head == kBytes) return {};
  size_t tail = kBytes;
  while (tail - head >= 8 && word(a + tail - 8) == word(b + tail - 8)) tail -= 8;
  while (a[tail - 1] == b[tail - 1]) --tail;
  return {static_cast<int>(head / sizeof(Cell)), static_cast<int>((tail - 1) / sizeof(Cell)) + 1};
}
bool same_cell(const Cell& a, const Cell& b) { return a.ch == b.ch && a.attr == b.attr && a.highlight == b.highlight; }

int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// Runs of blanks at least this long are erased with ECH (and the cursor moved
// on after), shorter ones written as spaces. A run that ends the row of an
// 80-column terminal is erased with EL when it is longer than EL's 3 bytes.
constexpr int kEraseRun = 8;

// Draws cells and keeps track of the terminal's cursor, pen and character set
// as it goes.
struct Painter {
  std::string& out;
  const Output& o;
  bool cursor_known = false;
  int row = 0, col = 0;  // 0-based, where the next glyph lands
  bool pen_known = false;
  Cell pen{};                 // the cell whose colours are in force
  bool line_drawing = false;  // the line-drawing set is selected

  void use_pen(const Cell& cell) {
    append_sgr(out, cell.attr, o.colours, cell.highlight);
    pen = cell;
    pen_known = true;
  }
  void pen_for_glyph(const Cell& cell) {
    if (!pen_known || look_key(pen, o.colours) != look_key(cell, o.colours)) use_pen(cell);
  }
  // Any pen with the blank's background will do.
  void pen_for_blank(const Cell& cell) {
    if (!pen_known || blank_key(pen, o.colours) != blank_key(cell, o.colours)) use_pen(cell);
  }

  void select_line_drawing(bool on) {
    if (on == line_drawing) return;
    out += on ? "\x1b(0" : "\x1b(B";
    line_drawing = on;
  }

  void advance(int n) {
    col += n;
    // Past the last column the terminal's cursor waits to wrap; do not count on it.
    cursor_known = col < kScreenCols;
  }

  void draw(const Cell& cell) {
    pen_for_glyph(cell);
    // Every byte as its glyph, never as itself: data on the screen cannot
    // reach the terminal as a control byte.
    if (o.charset == Charset::Utf8) {
      if (cell.ch >= 0x20 && cell.ch < 0x7F) out += static_cast<char>(cell.ch);  // ASCII shows as itself
      else append_utf8(out, cp437_to_unicode(cell.ch));
    } else {
      const NarrowForm f = cp437_narrow(cell.ch);
      select_line_drawing(f.line_drawing);
      out += f.ch;
    }
    advance(1);
  }

  // n blanks from the cursor on; to_row_end: they end the terminal's row.
  void blanks(const Cell& cell, int n, bool to_row_end) {
    pen_for_blank(cell);
    // An erase takes the background colour, never reverse video.
    const bool erasable = o.erase && (o.colours != ColourMode::None || blank_key(cell, o.colours) == 0);
    if (erasable && to_row_end && n > 3) {
      out += "\x1b[K";
      cursor_known = false;  // nothing more is drawn on this row
    } else if (erasable && n >= kEraseRun) {
      out += "\x1b[";
      append_number(out, n);
      out += 'X';  // the cursor stays where it is
    } else {
      out.append(static_cast<size_t>(n), ' ');
      advance(n);
    }
  }

  // To a cell, forward along the row over the cells the terminal already
  // shows (never drawing them again) or by a move.
  void go(int r, int c) {
    if (cursor_known && row == r && col == c) return;
    const int gap = c - col;
    const int forward = 3 + (gap > 1 ? digits(gap) : 0);
    if (cursor_known && row == r && gap > 0 && forward < 4 + digits(r + 1) + digits(c + 1)) {
      out += "\x1b[";
      if (gap > 1) append_number(out, gap);
      out += 'C';
    } else {
      move_to(out, r + 1, c + 1);
    }
    row = r;
    col = c;
    cursor_known = true;
  }

  void end_frame() { select_line_drawing(false); }
};

// What the terminal shows after the clear where no colour is used: blanks
// in the default colours, the plain look.
const Frame& cleared_frame() {
  static const Frame f = [] {
    Frame blank;
    blank.cursor_visible = false;
    return blank;
  }();
  return f;
}

bool names_utf8(std::string_view locale) {
  const size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  std::string set;
  for (char c : locale.substr(dot + 1)) {
    if (c == '@') break;
    if (c != '-') set += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return set == "utf8";
}

}  // namespace

void copy_frame(const Video& v, Frame& f) {
  std::memcpy(f.cells, v.cells, sizeof f.cells);
  f.col = v.col;
  f.row = v.row;
  f.cursor_visible = (v.cursor_start & 0x20) == 0;
}

Frame frame_of(const Video& v) {
  Frame f;
  copy_frame(v, f);
  return f;
}

int rows_shown(TermSize size) {
  if (size.cols < kScreenCols || size.rows < kScreenRows - 1) return 0;
  return size.rows >= kScreenRows ? kScreenRows : kScreenRows - 1;
}

ColourMode colour_mode_for(const char* term, const char* colorterm, const char* no_color) {
  if (no_color && *no_color) return ColourMode::None;
  const std::string_view ct = colorterm ? colorterm : "";
  if (ct == "truecolor" || ct == "24bit") return ColourMode::TrueColour;
  const std::string_view t = term ? term : "";
  // Terminals with 8 colours show the bright ones as bold.
  if (t == "linux" || t == "ansi" || t == "cons25" || t == "xterm-color" || t.starts_with("vt"))
    return ColourMode::Ansi8Bold;
  return ColourMode::Ansi16;
}

Charset charset_for(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* v : {lc_all, lc_ctype, lang})
    if (v && *v) return names_utf8(v) ? Charset::Utf8 : Charset::Ascii;
  return Charset::Ascii;
}

bool erase_works_for(const char* term, const char* sty) {
  const std::string_view t = term ? term : "";
  if (t.starts_with("vt1") || t.starts_with("vt52")) return false;
  return !(sty && *sty && t.starts_with("screen"));
}

void append_sgr(std::string& s, uint8_t attr, ColourMode mode, bool highlight) {
  const int fg = attr_foreground(attr);
  const int bg = attr_background(attr);
  s += "\x1b[0";
  switch (mode) {
    case ColourMode::Ansi16:
      s += ';';
      append_number(s, (fg < 8 ? 30 : 90) + kAnsiOf[fg & 7]);
      s += ';';
      append_number(s, 40 + kAnsiOf[bg]);
      break;
    case ColourMode::Ansi8Bold:
      s += ';';
      if (fg >= 8) s += "1;";
      append_number(s, 30 + kAnsiOf[fg & 7]);
      s += ';';
      append_number(s, 40 + kAnsiOf[bg]);
      break;
    case ColourMode::TrueColour:
      s += ';';
      append_rgb(s, 38, fg);
      s += ';';
      append_rgb(s, 48, bg);
      break;
    case ColourMode::None: {
      const int look = mono_look(attr, highlight);
      if (look & kBold) s += ";1";
      if (look & kReverse) s += ";7";
      break;
    }
  }
  if (attr_blink(attr)) s += ";5";
  s += 'm';
}

std::string sgr_for(uint8_t attr, ColourMode mode, bool highlight) {
  std::string s;
  append_sgr(s, attr, mode, highlight);
  return s;
}

void invalidate(RenderState& state) { state.valid = false; }

std::string render_frame(RenderState& state, const Frame& frame, TermSize size, const Output& o) {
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

  // The frame's bytes follow the mark that begins it: none after it, no frame.
  body.reserve(512);
  body += kSyncBegin;
  const size_t start = body.size();
  const bool whole = !state.valid || state.notice;
  if (whole) body += kClear;
  // What the terminal shows now: nothing known of the colours after the clear
  // (its default colours are none of ours), but for the plain blanks of a
  // terminal without colour.
  const Frame* before = whole ? (o.colours == ColourMode::None ? &cleared_frame() : nullptr) : &state.shown;
  // A cell as it was shows as it was: the look is asked only of cells that differ.
  auto shows = [&](int r, int c) {
    return before &&
           (same_cell(frame.cells[r][c], before->cells[r][c]) || same_look(frame.cells[r][c], before->cells[r][c], o));
  };
  Painter p{body, o};
  for (int r = 0; r < shown; ++r) {
    // Cells as they were show as they were: only the stretch of the row from
    // the first cell that changed to the last one is looked at (none: the
    // row draws nothing).
    int c = 0, to = kScreenCols;
    if (before) {
      const ChangedCells changed = changed_cells(frame.cells[r], before->cells[r]);
      if (changed.from == changed.to) continue;
      c = changed.from;
      to = changed.to;
    }
    while (c < to) {
      const Cell& cell = frame.cells[r][c];
      if (shows(r, c)) {
        ++c;
        continue;
      }
      p.go(r, c);
      if (!is_blank(cell, o.charset)) {
        p.draw(cell);
        ++c;
        continue;
      }
      // A run of blanks of one look that the terminal does not show yet.
      int end = c + 1;
      while (end < kScreenCols && !shows(r, end) && is_blank(frame.cells[r][end], o.charset) &&
             blank_key(frame.cells[r][end], o.colours) == blank_key(cell, o.colours))
        ++end;
      p.blanks(cell, end - c, end == kScreenCols && size.cols == kScreenCols);
      c = end;
    }
  }
  p.end_frame();

  const bool want_cursor = frame.cursor_visible && frame.row <= shown;
  const bool had_cursor = !whole && state.shown.cursor_visible && state.shown.row <= shown;
  const bool moved = whole || frame.row != state.shown.row || frame.col != state.shown.col;
  if (want_cursor) {
    if (body.size() != start || moved || !had_cursor) move_to(body, frame.row, frame.col);
    if (!had_cursor) body += kCursorOn;
  } else if (had_cursor || whole) {
    body += kCursorOff;
  }

  state.valid = true;
  state.notice = false;
  state.size = size;
  state.shown = frame;
  if (body.size() == start) return {};
  body += kSyncEnd;
  return body;
}

}  // namespace platform
