// A small terminal that understands exactly what the renderer may send and
// fails the test on anything else: a raw control byte, a C1 character, a byte
// above 127 where the terminal has no UTF-8, an unknown sequence, a move or an
// erase outside the screen, a write that relies on the wrap. Within a frame it
// also fails a cell written twice, or written with what it shows already.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render.h"

namespace gvtest {

struct TermGlyph {
  char32_t ch = U' ';
  int fg = -1, bg = -1;  // ANSI colour numbers, -1 the terminal's default; fg 8-15 are 90-97
  bool bold = false, blink = false, reverse = false, rgb = false;
  uint32_t fg_rgb = 0, bg_rgb = 0;
};

class TermModel {
 public:
  // The renderer's screen is the top left 80 columns and screen_rows rows.
  TermModel(int cols, int rows, bool utf8 = true, int screen_rows = 25);
  void feed(const std::string& bytes);
  const TermGlyph& at(int r, int c) const { return grid_[static_cast<size_t>(r * cols_ + c)]; }
  // Row r (0-based) as UTF-8, trailing blanks removed.
  std::string row_text(int r) const;

  int row = 0, col = 0;  // 0-based
  bool pending_wrap = false;
  bool cursor_visible = true;

 private:
  TermGlyph& cell(int r, int c) { return grid_[static_cast<size_t>(r * cols_ + c)]; }
  void sgr(const std::vector<int>& p);
  void put(int r, int c, const TermGlyph& g);
  void glyph(char32_t c);
  void erase(int from, int to);
  void csi(bool priv, const std::vector<int>& params, bool given, char final);

  int cols_, rows_, screen_rows_;
  bool utf8_;
  std::vector<TermGlyph> grid_;
  std::vector<bool> written_;  // in this frame
  bool in_sync_ = false;
  bool line_drawing_ = false;
  TermGlyph pen_;
};

// The attribute byte a glyph of the model shows in a colour mode (-1: none
// that the mode can send), for the checks below.
int attr_of(const TermGlyph& g, platform::ColourMode mode);

// Words for what a glyph shows without colour ("bold reverse"), or "colour"
// when it has any colour at all.
std::string mono_look_of(const TermGlyph& g);

// Asserts that the model shows the frame as drawn with this output: each cell's
// glyph and look (a blank's look is its background, or reverse video without
// colour), and the cursor.
void expect_shows(const TermModel& t, const platform::Frame& f, const platform::Output& o, int shown_rows);

// Video memory as it is now, drawn whole on a fresh 80x25 model.
TermModel render_video(const platform::Output& o);

}  // namespace gvtest
