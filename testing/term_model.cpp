/*
 * Plays the terminal in renderer tests: it parses the bytes sent, keeps a grid of glyphs, and
 * compares that grid with the frame that was to be drawn. feed splits its input into escape
 * sequences and characters; csi and sgr move the cursor, switch modes and change the pen, while
 * glyph and erase store cells through put. Pen, cursor and grid last from one feed to the next, so
 * later frames build on earlier ones. Errors are reported as gtest failures, and a fatal one
 * leaves just the function it is in, so feed looks for it after each step.
 */
#include "testing/term_model.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/video.h"

namespace gvtest {

namespace {

using platform::ColourMode;

// What the DEC special graphics set shows for 0x5F-0x7E, as a VT100 draws it.
constexpr char32_t kDecGraphics[32] = {
    0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
    0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

// Turns an ANSI colour number into a PC one by swapping the red and blue bits: ANSI 1 (red) is PC
// 4, and ANSI 3 (yellow) is PC 6.
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// In PC attribute order, since attr_of returns the index as the colour: entry 1 is blue and entry
// 4 red.
constexpr uint32_t kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                   0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Whether two glyphs look alike: a blank shows only its background.
bool looks_alike(const TermGlyph& a, const TermGlyph& b) {
  if (a.ch != b.ch) return false;
  // Foreground, bold and blink are left out, so within a frame, rewriting a space to change just
  // those counts as a needless write.
  if (a.ch == U' ') return a.bg == b.bg && a.reverse == b.reverse && a.rgb == b.rgb && a.bg_rgb == b.bg_rgb;
  return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.blink == b.blink && a.reverse == b.reverse &&
         a.rgb == b.rgb && a.fg_rgb == b.fg_rgb && a.bg_rgb == b.bg_rgb;
}

}  // namespace

TermModel::TermModel(int cols, int rows, bool utf8, int screen_rows)
    : cols_(cols), rows_(rows), screen_rows_(screen_rows), utf8_(utf8),
      grid_(static_cast<size_t>(cols * rows)), written_(static_cast<size_t>(cols * rows)) {}

// Parameters add to the pen from left to right. Codes that switch one attribute off, such as 22 or
// 39, fail the test, so 0 is the one way to drop bold or return to a default colour.
void TermModel::sgr(const std::vector<int>& p) {
  for (size_t i = 0; i < p.size(); ++i) {
    const int n = p[i];
    if (n == 0) pen_ = TermGlyph{};
    else if (n == 1) pen_.bold = true;
    else if (n == 5) pen_.blink = true;
    else if (n == 7) pen_.reverse = true;
    else if (n >= 30 && n <= 37) pen_.fg = n - 30;
    else if (n >= 90 && n <= 97) pen_.fg = n - 90 + 8;
    else if (n >= 40 && n <= 47) pen_.bg = n - 40;
    else if ((n == 38 || n == 48) && i + 4 < p.size() && p[i + 1] == 2) {
      // 38;2;170;85;0 gives 0xAA5500. The rgb flag is shared by foreground and background, so a
      // pen given one of them has 0, black, for the other.
      const uint32_t rgb = static_cast<uint32_t>(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
      pen_.rgb = true;
      (n == 38 ? pen_.fg_rgb : pen_.bg_rgb) = rgb;
      // Steps over the mode and the three components, which would otherwise be read as SGR codes
      // themselves.
      i += 4;
    } else {
      ADD_FAILURE() << "unexpected SGR parameter " << n;
    }
  }
}

void TermModel::put(int r, int c, const TermGlyph& g) {
  // The renderer owns the top left 80 columns of its rows; a notice may use a
  // smaller terminal whole.
  if (rows_ >= 24 && cols_ >= 80) {
    EXPECT_TRUE(r < screen_rows_ && c < 80) << "a cell outside the screen written: row " << r + 1 << " col " << c + 1;
  }
  // The callers keep r and c inside the grid: csi checks every move and erase, and glyph never
  // advances past the last column.
  const size_t i = static_cast<size_t>(r * cols_ + c);
  // These checks apply while synchronized output is on. Outside it, cells may be rewritten freely.
  if (in_sync_) {
    EXPECT_FALSE(written_[i]) << "row " << r + 1 << " col " << c + 1 << " written twice in one frame";
    EXPECT_FALSE(looks_alike(grid_[i], g)) << "row " << r + 1 << " col " << c + 1
                                           << " written with what the terminal shows already";
    written_[i] = true;
  }
  grid_[i] = g;
}

void TermModel::glyph(char32_t c) {
  ASSERT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F)) << "control character " << static_cast<uint32_t>(c);
  // In this model a cursor move with H is what clears the flag, so after filling the last column
  // the renderer must position the cursor before it writes again.
  ASSERT_FALSE(pending_wrap) << "a glyph relies on the terminal's wrap";
  // With line drawing on, 'q' (0x71) is entry 18 and becomes 0x2500, a horizontal line; characters
  // below 0x5F stay as they are.
  if (line_drawing_ && c >= 0x5F && c <= 0x7E) c = kDecGraphics[c - 0x5F];
  TermGlyph g = pen_;
  g.ch = c;
  put(row, col, g);
  // The cursor stays on the last column with the wrap pending, so col remains a valid index.
  if (col == cols_ - 1) pending_wrap = true;
  else ++col;
}

// Erased cells take the pen's background (and nothing else of it).
void TermModel::erase(int from, int to) {
  // The range is half open and the cursor does not move. Each erased cell passes through put, so
  // within a frame, erasing one that already shows this same blank fails the test.
  TermGlyph g;
  g.bg = pen_.bg;
  g.rgb = pen_.rgb;
  g.bg_rgb = pen_.bg_rgb;
  for (int c = from; c < to; ++c) put(row, c, g);
}

void TermModel::csi(bool priv, const std::vector<int>& params, bool given, char final) {
  // Safe without a size check because feed adds a parameter even when the sequence has none.
  const int n = params[0];
  if (priv) {
    ASSERT_TRUE(final == 'h' || final == 'l') << "unexpected private sequence ending in " << final;
    const bool on = final == 'h';
    if (n == 25) {
      cursor_visible = on;
    } else if (n == 2026) {
      // Each switch must change the state: a frame may not start inside another, nor end when none
      // is open.
      EXPECT_NE(in_sync_, on) << "unbalanced synchronized output";
      in_sync_ = on;
      if (on) written_.assign(written_.size(), false);
    } else {
      ADD_FAILURE() << "unexpected mode " << n;
    }
    return;
  }
  switch (final) {
    case 'H': {
      // ESC[5;10H puts the cursor at row 4, col 9. A missing column counts as 1, but a missing row
      // arrives as 0 and fails the range check.
      const int r = n, c = params.size() > 1 ? params[1] : 1;
      ASSERT_TRUE(r >= 1 && r <= rows_ && c >= 1 && c <= cols_) << "move to " << r << ";" << c;
      row = r - 1;
      col = c - 1;
      pending_wrap = false;
      return;
    }
    case 'J':
      ASSERT_EQ(n, 2) << "only the whole screen is cleared";
      // Bypasses put, so no cell is marked as written: after a clear, each can still be drawn once
      // in the same frame.
      for (TermGlyph& g : grid_) g = TermGlyph{};
      return;
    case 'K':
      ASSERT_FALSE(given) << "EL only to the end of the row";
      // While a wrap is pending, col still names the cell just written, and erasing from there
      // would wipe it.
      ASSERT_FALSE(pending_wrap) << "EL where the cursor waits to wrap";
      erase(col, cols_);
      return;
    case 'X':
      ASSERT_TRUE(given && n >= 1) << "ECH without its count";
      ASSERT_FALSE(pending_wrap) << "ECH where the cursor waits to wrap";
      ASSERT_LE(col + n, cols_) << "ECH past the end of the row";
      erase(col, col + n);
      return;
    case 'C': {
      const int k = given ? n : 1;
      ASSERT_GE(k, 1) << "CUF by nothing";
      ASSERT_FALSE(pending_wrap) << "CUF where the cursor waits to wrap";
      // Stricter than the check for X: from column 70 of 80, ten cells can be erased, but the
      // cursor can move at most nine, since it must land on a cell.
      ASSERT_LT(col + k, cols_) << "CUF past the end of the row";
      col += k;
      return;
    }
    case 'm': sgr(params); return;
    default: ADD_FAILURE() << "unexpected sequence ending in " << final;
  }
}

// Each call needs whole sequences and characters, and must end with synchronized output and line
// drawing off. A sequence split over two calls fails.
void TermModel::feed(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == 0x1B) {
      ASSERT_LT(i + 1, s.size());
      if (s[i + 1] == '(') {
        ASSERT_LT(i + 2, s.size());
        ASSERT_TRUE(s[i + 2] == '0' || s[i + 2] == 'B') << "unexpected character set " << s[i + 2];
        line_drawing_ = s[i + 2] == '0';
        i += 3;
        continue;
      }
      ASSERT_EQ(s[i + 1], '[') << "only CSI sequences and the character set choice are expected";
      size_t j = i + 2;
      const bool priv = j < s.size() && s[j] == '?';
      if (priv) ++j;
      std::vector<int> params;
      // -1 means no digit seen yet, so that an empty parameter is stored as 0: "5;;7" gives 5, 0,
      // 7.
      int n = -1;
      bool given = false;
      while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
        if (s[j] == ';') {
          params.push_back(n < 0 ? 0 : n);
          n = -1;
        } else {
          n = (n < 0 ? 0 : n * 10) + (s[j] - '0');
          given = true;
        }
        ++j;
      }
      // The last parameter has no semicolon after it, so it is stored here; this also keeps the
      // list from being empty.
      params.push_back(n < 0 ? 0 : n);
      ASSERT_LT(j, s.size()) << "sequence cut short";
      csi(priv, params, given, s[j]);
      // HasFatalFailure covers the whole running test, so a fatal failure from before this call
      // also stops the parsing here.
      if (::testing::Test::HasFatalFailure()) return;
      i = j + 1;
      continue;
    }
    char32_t c = b;
    int more = 0;
    if (!utf8_) {
      ASSERT_LT(b, 0x80) << "a byte above 127 to a terminal without UTF-8";
    }
    // The lead byte gives the length and the top bits, and each further byte adds six: E2 94 80
    // becomes 2, then 0x94, then 0x2500.
    if (b >= 0xF0) c = b & 0x07, more = 3;
    else if (b >= 0xE0) c = b & 0x0F, more = 2;
    else if (b >= 0xC0) c = b & 0x1F, more = 1;
    else ASSERT_LT(b, 0x80) << "stray UTF-8 byte";
    ASSERT_LT(i + static_cast<size_t>(more), s.size()) << "UTF-8 cut short";
    for (size_t k = 1; k <= static_cast<size_t>(more); ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    glyph(c);
    if (::testing::Test::HasFatalFailure()) return;
    i += static_cast<size_t>(more) + 1;
  }
  EXPECT_FALSE(in_sync_) << "frame left synchronized output on";
  EXPECT_FALSE(line_drawing_) << "frame left the line-drawing set on";
}

std::string TermModel::row_text(int r) const {
  std::string s;
  for (int c = 0; c < cols_; ++c) platform::append_utf8(s, at(r, c).ch);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int attr_of(const TermGlyph& g, ColourMode mode) {
  int fg = 0, bg = 0;
  // No colour mode is expected to send reverse video; highlights must arrive as real colours.
  if (g.reverse) return -1;
  if (mode == ColourMode::TrueColour) {
    fg = bg = -1;
    for (int i = 0; i < 16; ++i) {
      if (kPalette[i] == g.fg_rgb && fg < 0) fg = i;
      // Backgrounds come from the first eight colours, because the attribute has three bits for
      // them and the top bit is blink.
      if (i < 8 && kPalette[i] == g.bg_rgb && bg < 0) bg = i;
    }
    if (!g.rgb || fg < 0 || bg < 0) return -1;
  } else {
    if (g.fg < 0 || g.bg < 0) return -1;
    // Foreground 12 (code 94) has low bits 4, which is PC 1, and adding 8 gives 9, bright blue.
    fg = kPcOfAnsi[g.fg & 7] + (g.fg >= 8 ? 8 : 0);
    if (mode == ColourMode::Ansi8Bold) {
      if (g.fg >= 8) return -1;  // no bright colour numbers on an 8-colour terminal
      if (g.bold) fg += 8;
    } else if (g.bold) {
      return -1;
    }
    bg = kPcOfAnsi[g.bg];
  }
  // Blinking bright white on blue is 15 | 1 << 4 | 0x80, or 0x9F.
  return fg | bg << 4 | (g.blink ? 0x80 : 0);
}

std::string mono_look_of(const TermGlyph& g) {
  if (g.fg >= 0 || g.bg >= 0 || g.rgb) return "colour";
  // The order bold, reverse, blink must match the text that expect_shows builds, as the two are
  // compared as strings.
  std::string s = "plain";
  if (g.bold) s += " bold";
  if (g.reverse) s += " reverse";
  if (g.blink) s += " blink";
  return s;
}

void expect_shows(const TermModel& t, const platform::Frame& f, const platform::Output& o, int shown_rows) {
  for (int r = 0; r < shown_rows; ++r) {
    for (int c = 0; c < platform::kScreenCols; ++c) {
      const TermGlyph& g = t.at(r, c);
      const platform::Cell& cell = f.cells[r][c];
      char32_t want = platform::cp437_to_unicode(cell.ch);
      if (o.charset == platform::Charset::Ascii) {
        const platform::NarrowForm n = platform::cp437_narrow(cell.ch);
        want = n.line_drawing ? kDecGraphics[n.ch - 0x5F] : static_cast<char32_t>(n.ch);
      }
      ASSERT_EQ(static_cast<uint32_t>(g.ch), static_cast<uint32_t>(want)) << "glyph at row " << r + 1 << " col " << c + 1;
      const bool blank = want == U' ';
      if (o.colours == ColourMode::None) {
        const bool bold = platform::attr_foreground(cell.attr) >= 8;
        // Without colour, a highlight and any background other than black both come down to
        // reverse video.
        const bool reverse = cell.highlight || platform::attr_background(cell.attr) != 0;
        const bool blink = platform::attr_blink(cell.attr);
        std::string look = blank ? (reverse ? "plain reverse" : "plain") : "plain";
        if (!blank) {
          if (bold) look += " bold";
          if (reverse) look += " reverse";
          if (blink) look += " blink";
        }
        TermGlyph shown = g;
        // Bold and blink cannot be seen on a blank, so whatever the pen left there is dropped
        // before comparing.
        if (blank) shown.bold = shown.blink = false;
        ASSERT_EQ(mono_look_of(shown), look) << "look at row " << r + 1 << " col " << c + 1;
      } else if (blank) {
        // A blank shows its background only.
        TermGlyph bg_only = g;
        // The foreground of a blank is free, so it is replaced by light grey in both colour forms;
        // otherwise attr_of could return -1 for a colour nobody sees.
        bg_only.fg = 7;
        bg_only.fg_rgb = 0xAAAAAA;
        bg_only.bold = bg_only.blink = false;
        const int want_attr = 0x07 | (cell.attr & 0x70);
        ASSERT_EQ(attr_of(bg_only, o.colours) & 0x70, want_attr & 0x70) << "background at row " << r + 1 << " col " << c + 1;
        // Needed beside the check above: -1 & 0x70 is 0x70, so an impossible colour would pass
        // there for a light grey background.
        ASSERT_NE(attr_of(bg_only, o.colours), -1) << "background at row " << r + 1 << " col " << c + 1;
      } else {
        ASSERT_EQ(attr_of(g, o.colours), cell.attr) << "colour at row " << r + 1 << " col " << c + 1;
      }
    }
  }
  // The frame counts rows and columns from 1. A cursor below the rows shown is expected to be
  // hidden.
  const bool cursor = f.cursor_visible && f.row <= shown_rows;
  ASSERT_EQ(t.cursor_visible, cursor);
  if (cursor) {
    ASSERT_EQ(t.row + 1, f.row);
    ASSERT_EQ(t.col + 1, f.col);
    ASSERT_FALSE(t.pending_wrap);
  }
}

TermModel render_video(const platform::Output& o) {
  TermModel t(80, 25, o.charset == platform::Charset::Utf8);
  // A fresh state matches the fresh model: neither remembers an earlier frame, so nothing can be
  // skipped as already shown.
  platform::RenderState state;
  t.feed(platform::render_frame(state, platform::frame_of(platform::video()), {80, 25}, o));
  return t;
}

}  // namespace gvtest
