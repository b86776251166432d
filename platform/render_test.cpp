#include "platform/render.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

using platform::ColourMode;
using platform::Frame;
using platform::RenderState;
using platform::TermSize;

// A small terminal that understands exactly what the renderer may send and
// fails the test on anything else: a raw control byte, a C1 character, an
// unknown sequence, a move outside the screen, a write that relies on wrap.
struct Term {
  struct Glyph {
    char32_t ch = U' ';
    int fg = 7, bg = 0;  // ANSI colour numbers; fg 8-15 are the bright ones (90-97)
    bool bold = false, blink = false, rgb = false;
    uint32_t fg_rgb = 0, bg_rgb = 0;
  };
  int cols, rows;
  std::vector<Glyph> grid;
  int row = 0, col = 0;
  bool pending_wrap = false;
  bool cursor_visible = true;
  bool in_sync = false;
  Glyph pen;

  Term(int c, int r) : cols(c), rows(r), grid(static_cast<size_t>(c * r)) {}
  Glyph& at(int r, int c) { return grid[static_cast<size_t>(r * cols + c)]; }

  void sgr(const std::vector<int>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
      const int n = p[i];
      if (n == 0) pen = Glyph{};
      else if (n == 1) pen.bold = true;
      else if (n == 5) pen.blink = true;
      else if (n >= 30 && n <= 37) pen.fg = n - 30;
      else if (n >= 90 && n <= 97) pen.fg = n - 90 + 8;
      else if (n >= 40 && n <= 47) pen.bg = n - 40;
      else if ((n == 38 || n == 48) && i + 4 < p.size() && p[i + 1] == 2) {
        const uint32_t rgb = static_cast<uint32_t>(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
        pen.rgb = true;
        (n == 38 ? pen.fg_rgb : pen.bg_rgb) = rgb;
        i += 4;
      } else {
        ADD_FAILURE() << "unexpected SGR parameter " << n;
      }
    }
  }

  void glyph(char32_t c) {
    ASSERT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F)) << "control character " << static_cast<uint32_t>(c);
    ASSERT_FALSE(pending_wrap) << "a glyph relies on the terminal's wrap";
    Glyph g = pen;
    g.ch = c;
    at(row, col) = g;
    if (col == cols - 1) pending_wrap = true;
    else ++col;
  }

  void feed(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
      const unsigned char b = static_cast<unsigned char>(s[i]);
      if (b == 0x1B) {
        ASSERT_LT(i + 1, s.size());
        ASSERT_EQ(s[i + 1], '[') << "only CSI sequences are expected";
        size_t j = i + 2;
        const bool priv = j < s.size() && s[j] == '?';
        if (priv) ++j;
        std::vector<int> params;
        int n = -1;
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
          if (s[j] == ';') {
            params.push_back(n < 0 ? 0 : n);
            n = -1;
          } else {
            n = (n < 0 ? 0 : n * 10) + (s[j] - '0');
          }
          ++j;
        }
        params.push_back(n < 0 ? 0 : n);
        ASSERT_LT(j, s.size()) << "sequence cut short";
        const char final = s[j];
        if (priv && (final == 'h' || final == 'l')) {
          const bool on = final == 'h';
          if (params[0] == 25) cursor_visible = on;
          else if (params[0] == 2026) {
            EXPECT_NE(in_sync, on) << "unbalanced synchronized output";
            in_sync = on;
          } else ADD_FAILURE() << "unexpected mode " << params[0];
        } else if (!priv && final == 'H') {
          const int r = params[0], c = params.size() > 1 ? params[1] : 1;
          ASSERT_TRUE(r >= 1 && r <= rows && c >= 1 && c <= cols) << "move to " << r << ";" << c;
          row = r - 1;
          col = c - 1;
          pending_wrap = false;
        } else if (!priv && final == 'J' && params[0] == 2) {
          for (Glyph& g : grid) g = Glyph{};
        } else if (!priv && final == 'm') {
          sgr(params);
        } else {
          ADD_FAILURE() << "unexpected sequence ending in " << final;
        }
        i = j + 1;
        continue;
      }
      // UTF-8.
      char32_t c = b;
      int more = 0;
      if (b >= 0xF0) c = b & 0x07, more = 3;
      else if (b >= 0xE0) c = b & 0x0F, more = 2;
      else if (b >= 0xC0) c = b & 0x1F, more = 1;
      else ASSERT_LT(b, 0x80) << "stray UTF-8 byte";
      ASSERT_LT(i + static_cast<size_t>(more), s.size()) << "UTF-8 cut short";
      for (int k = 1; k <= more; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      glyph(c);
      if (::testing::Test::HasFatalFailure()) return;
      i += static_cast<size_t>(more) + 1;
    }
    EXPECT_FALSE(in_sync) << "frame left synchronized output on";
  }
};

constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint32_t kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                   0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The PC attribute a glyph of the terminal shows, in the given mode.
int attr_of(const Term::Glyph& g, ColourMode mode) {
  int fg = 0, bg = 0;
  if (mode == ColourMode::TrueColour) {
    fg = bg = -1;
    for (int i = 0; i < 16; ++i) {
      if (kPalette[i] == g.fg_rgb && fg < 0) fg = i;
      if (i < 8 && kPalette[i] == g.bg_rgb && bg < 0) bg = i;
    }
    if (!g.rgb || fg < 0 || bg < 0) return -1;
  } else {
    fg = kPcOfAnsi[g.fg & 7] + (g.fg >= 8 ? 8 : 0);
    if (mode == ColourMode::Ansi8Bold) {
      if (g.fg >= 8) return -1;  // no bright colour numbers on an 8-colour terminal
      if (g.bold) fg += 8;
    } else if (g.bold) {
      return -1;
    }
    bg = kPcOfAnsi[g.bg];
  }
  return fg | bg << 4 | (g.blink ? 0x80 : 0);
}

// The terminal shows the frame: every shown cell, and the cursor.
void expect_shows(Term& t, const Frame& f, ColourMode mode, int shown_rows) {
  for (int r = 0; r < shown_rows; ++r) {
    for (int c = 0; c < platform::kScreenCols; ++c) {
      const Term::Glyph& g = t.at(r, c);
      const platform::Cell& cell = f.cells[r][c];
      ASSERT_EQ(static_cast<uint32_t>(g.ch), static_cast<uint32_t>(platform::cp437_to_unicode(cell.ch)))
          << "glyph at row " << r + 1 << " col " << c + 1;
      ASSERT_EQ(attr_of(g, mode), cell.attr) << "colour at row " << r + 1 << " col " << c + 1;
    }
  }
  const bool cursor = f.cursor_visible && f.row <= shown_rows;
  ASSERT_EQ(t.cursor_visible, cursor);
  if (cursor) {
    ASSERT_EQ(t.row + 1, f.row);
    ASSERT_EQ(t.col + 1, f.col);
    ASSERT_FALSE(t.pending_wrap);
  }
}

Frame blank_frame() {
  Frame f;
  f.cursor_visible = false;
  return f;
}

TEST(Render, RandomFramesAreShownExactly) {
  const ColourMode modes[] = {ColourMode::Ansi16, ColourMode::Ansi8Bold, ColourMode::TrueColour};
  const TermSize sizes[] = {{80, 25}, {80, 24}, {132, 43}};
  std::mt19937 rng(12345);
  for (ColourMode mode : modes) {
    for (TermSize size : sizes) {
      SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << " size " << size.cols << "x" << size.rows);
      const int shown = platform::rows_shown(size);
      Term term(size.cols, size.rows);
      RenderState state;
      Frame f;
      for (int step = 0; step < 150; ++step) {
        // A few cells, a run along a row, sometimes a whole new screen.
        const int kind = static_cast<int>(rng() % 10);
        const int changes = kind == 0 ? 2000 : static_cast<int>(rng() % 12);
        for (int k = 0; k < changes; ++k) {
          platform::Cell& cell = f.cells[rng() % platform::kScreenRows][rng() % platform::kScreenCols];
          cell.ch = static_cast<uint8_t>(rng());
          cell.attr = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : 0x07);
        }
        if (kind == 1) {
          const int r = static_cast<int>(rng() % platform::kScreenRows);
          for (int c = 70; c < platform::kScreenCols; ++c) f.cells[r][c] = {static_cast<uint8_t>('a' + c % 26), 0x1E};
        }
        if (rng() % 3 == 0) {
          f.col = 1 + static_cast<int>(rng() % platform::kScreenCols);
          f.row = 1 + static_cast<int>(rng() % platform::kScreenRows);
        }
        if (rng() % 5 == 0) f.cursor_visible = !f.cursor_visible;
        term.feed(platform::render_frame(state, f, size, mode));
        ASSERT_FALSE(::testing::Test::HasFailure()) << "step " << step;
        expect_shows(term, f, mode, shown);
        ASSERT_FALSE(::testing::Test::HasFailure()) << "step " << step;
        EXPECT_EQ(platform::render_frame(state, f, size, mode), "") << "an unchanged frame sends nothing";
      }
    }
  }
}

TEST(Render, EveryByteIsDrawnAsItsGlyph) {
  Frame f = blank_frame();
  for (int b = 0; b < 256; ++b) f.cells[b / 80][b % 80] = {static_cast<uint8_t>(b), 0x07};
  RenderState state;
  Term term(80, 25);
  term.feed(platform::render_frame(state, f, {80, 25}, ColourMode::Ansi16));
  expect_shows(term, f, ColourMode::Ansi16, 25);
  EXPECT_EQ(static_cast<uint32_t>(term.at(0, 27).ch), 0x2190u);  // byte 27: an arrow, never an escape
  EXPECT_EQ(static_cast<uint32_t>(term.at(0, 13).ch), 0x266Au);
  EXPECT_EQ(static_cast<uint32_t>(term.at(0, 0).ch), 0x20u);
}

// Small frames against the bytes they must produce.
class RenderSmall : public ::testing::Test {
 protected:
  void SetUp() override { platform::render_frame(state_, frame_, {80, 25}, ColourMode::Ansi16); }
  std::string render() { return platform::render_frame(state_, frame_, {80, 25}, ColourMode::Ansi16); }
  RenderState state_;
  Frame frame_ = blank_frame();
};

TEST_F(RenderSmall, OneCellIsOneMoveOneColourOneGlyph) {
  frame_.cells[2][4] = {'X', 0x4F};
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[3;5H\x1b[0;97;41mX\x1b[?2026l");
}

TEST_F(RenderSmall, NothingChangedSendsNothing) { EXPECT_EQ(render(), ""); }

TEST_F(RenderSmall, AShortGapIsDrawnAgainInsteadOfAMove) {
  frame_.cells[0][0] = {'a', 0x07};
  frame_.cells[0][3] = {'b', 0x07};
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[1;1H\x1b[0;37;40ma  b\x1b[?2026l");
}

TEST_F(RenderSmall, ALongGapIsAMove) {
  frame_.cells[0][0] = {'a', 0x07};
  frame_.cells[0][20] = {'b', 0x07};
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[1;1H\x1b[0;37;40ma\x1b[1;21Hb\x1b[?2026l");
}

TEST_F(RenderSmall, AfterTheLastColumnTheNextCellIsMovedTo) {
  frame_.cells[0][79] = {'a', 0x07};
  frame_.cells[1][0] = {'b', 0x07};
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[1;80H\x1b[0;37;40ma\x1b[2;1Hb\x1b[?2026l");
}

TEST_F(RenderSmall, CursorShownMovedAndHidden) {
  frame_.cursor_visible = true;
  frame_.col = 20;
  frame_.row = 10;
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[10;20H\x1b[?25h\x1b[?2026l");
  frame_.col = 21;
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[10;21H\x1b[?2026l");
  frame_.cursor_visible = false;
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[?25l\x1b[?2026l");
}

TEST_F(RenderSmall, ACellDrawnPutsTheCursorBack) {
  frame_.cursor_visible = true;
  render();
  frame_.cells[4][4] = {'z', 0x07};
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[5;5H\x1b[0;37;40mz\x1b[1;1H\x1b[?2026l");
}

TEST(Render, FirstFrameClearsAndDrawsEverything) {
  RenderState state;
  Frame f = blank_frame();
  const std::string out = platform::render_frame(state, f, {80, 25}, ColourMode::Ansi16);
  EXPECT_EQ(out.rfind("\x1b[?2026h\x1b[0m\x1b[2J\x1b[1;1H\x1b[0;37;40m", 0), 0u);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
}

TEST(Render, TwentyFourRowsLeaveTheLastRowOut) {
  RenderState state;
  Frame f = blank_frame();
  f.cells[24][0] = {'Z', 0x07};
  f.cursor_visible = true;
  f.row = 25;
  Term term(80, 24);
  term.feed(platform::render_frame(state, f, {80, 24}, ColourMode::Ansi16));
  expect_shows(term, f, ColourMode::Ansi16, 24);
  EXPECT_FALSE(term.cursor_visible);  // the cursor is on the row not shown
}

TEST(Render, TooSmallShowsANoticeUntilResized) {
  RenderState state;
  Frame f = blank_frame();
  f.cells[0][0] = {'Q', 0x07};
  platform::render_frame(state, f, {80, 25}, ColourMode::Ansi16);

  const std::string notice = platform::render_frame(state, f, {60, 20}, ColourMode::Ansi16);
  EXPECT_NE(notice.find("Terminal too small:"), std::string::npos);
  EXPECT_NE(notice.find("needs 80x24, is 60x20."), std::string::npos);
  EXPECT_EQ(notice.find('Q'), std::string::npos);
  EXPECT_EQ(platform::render_frame(state, f, {60, 20}, ColourMode::Ansi16), "");
  EXPECT_NE(platform::render_frame(state, f, {79, 30}, ColourMode::Ansi16).find("is 79x30."), std::string::npos);

  // Large enough again: the whole screen comes back.
  Term term(80, 25);
  term.feed(platform::render_frame(state, f, {80, 25}, ColourMode::Ansi16));
  expect_shows(term, f, ColourMode::Ansi16, 25);
}

TEST(Render, NoticeFitsATinyTerminal) {
  RenderState state;
  Term term(10, 1);
  term.feed(platform::render_frame(state, blank_frame(), {10, 1}, ColourMode::Ansi16));
  EXPECT_EQ(static_cast<uint32_t>(term.at(0, 0).ch), static_cast<uint32_t>('T'));
}

TEST(Render, InvalidateDrawsWhole) {
  RenderState state;
  Frame f = blank_frame();
  platform::render_frame(state, f, {80, 25}, ColourMode::Ansi16);
  platform::invalidate(state);
  const std::string out = platform::render_frame(state, f, {80, 25}, ColourMode::Ansi16);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
}

TEST(Render, ColoursPerMode) {
  struct Case {
    uint8_t attr;
    ColourMode mode;
    const char* sgr;
  } cases[] = {
      {0x07, ColourMode::Ansi16, "\x1b[0;37;40m"},
      {0x1E, ColourMode::Ansi16, "\x1b[0;93;44m"},   // yellow on blue
      {0x8C, ColourMode::Ansi16, "\x1b[0;91;40;5m"}, // blinking light red
      {0x73, ColourMode::Ansi16, "\x1b[0;36;47m"},   // cyan on light grey
      {0x06, ColourMode::Ansi16, "\x1b[0;33;40m"},   // brown
      {0x08, ColourMode::Ansi16, "\x1b[0;90;40m"},   // dark grey
      {0x1E, ColourMode::Ansi8Bold, "\x1b[0;1;33;44m"},
      {0x08, ColourMode::Ansi8Bold, "\x1b[0;1;30;40m"},
      {0x07, ColourMode::Ansi8Bold, "\x1b[0;37;40m"},
      {0x9F, ColourMode::Ansi8Bold, "\x1b[0;1;37;44;5m"},
      {0x1E, ColourMode::TrueColour, "\x1b[0;38;2;255;255;85;48;2;0;0;170m"},
      {0x06, ColourMode::TrueColour, "\x1b[0;38;2;170;85;0;48;2;0;0;0m"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::sgr_for(c.attr, c.mode), c.sgr) << static_cast<int>(c.attr) << " " << static_cast<int>(c.mode);
}

TEST(Render, ColourModeFromTheEnvironment) {
  struct Case {
    const char* term;
    const char* colorterm;
    ColourMode mode;
  } cases[] = {
      {"xterm-256color", nullptr, ColourMode::Ansi16},
      {"xterm-256color", "truecolor", ColourMode::TrueColour},
      {"tmux-256color", "24bit", ColourMode::TrueColour},
      {"screen", "", ColourMode::Ansi16},
      {"linux", nullptr, ColourMode::Ansi8Bold},
      {"vt220", nullptr, ColourMode::Ansi8Bold},
      {"xterm-color", nullptr, ColourMode::Ansi8Bold},
      {"linux", "truecolor", ColourMode::TrueColour},
      {nullptr, nullptr, ColourMode::Ansi16},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::colour_mode_for(c.term, c.colorterm), c.mode) << (c.term ? c.term : "(none)");
}

TEST(Render, RowsShownBySize) {
  EXPECT_EQ(platform::rows_shown({80, 25}), 25);
  EXPECT_EQ(platform::rows_shown({200, 60}), 25);
  EXPECT_EQ(platform::rows_shown({80, 24}), 24);
  EXPECT_EQ(platform::rows_shown({79, 25}), 0);
  EXPECT_EQ(platform::rows_shown({80, 23}), 0);
}

TEST(Render, FrameOfVideoTakesCellsAndCursor) {
  platform::Video v;
  v.cells[3][7] = {'k', 0x2A};
  v.col = 9;
  v.row = 4;
  v.cursor_start = 0x20;
  const Frame f = platform::frame_of(v);
  EXPECT_EQ(f.cells[3][7].ch, 'k');
  EXPECT_EQ(f.cells[3][7].attr, 0x2A);
  EXPECT_EQ(f.col, 9);
  EXPECT_EQ(f.row, 4);
  EXPECT_FALSE(f.cursor_visible);
  v.cursor_start = 6;
  EXPECT_TRUE(platform::frame_of(v).cursor_visible);
}

}  // namespace
