/*
 * Checks what render_frame sends to a terminal in two ways: small changes against exact byte
 * strings, and larger ones by feeding the bytes to a TermModel and comparing it with the frame.
 * RenderState carries what the terminal is taken to show from one call to the next, so a state
 * must stay paired with one terminal: its first render draws the whole screen, later ones send
 * differences. Tests that want only the differences therefore render once before they change the
 * frame. The other tests cover the choices underneath: colour sequences, charset, erase support,
 * rows shown and the frame taken from video memory.
 */
#include "platform/render.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "testing/term_model.h"

namespace {

using platform::Charset;
using platform::ColourMode;
using platform::Frame;
using platform::Output;
using platform::RenderState;
using platform::TermSize;

using gvtest::TermModel;

const Output kAnsi16{};

Output output(ColourMode mode, Charset charset = Charset::Utf8, bool erase = true) { return Output{mode, charset, erase}; }

// The cursor is hidden so that the expected bytes of an update hold no cursor move or show
// sequence unless a test asks for one.
Frame blank_frame() {
  Frame f;
  f.cursor_visible = false;
  return f;
}

struct RandomCase {
  const char* name;
  Output out;
};

class RenderRandom : public ::testing::TestWithParam<RandomCase> {};

// Random changes, frame after frame, on terminals of three sizes: the model
// shows each frame exactly, and was never sent a cell it showed already.
TEST_P(RenderRandom, FramesAreShownExactly) {
  const Output o = GetParam().out;
  // An exact fit, one row too few (the last row is left out), and a terminal larger than the
  // screen, where the row's end is not the terminal's edge.
  const TermSize sizes[] = {{80, 25}, {80, 24}, {132, 43}};
  // The fixed seed makes a failing step repeatable. The three sizes draw from one sequence in
  // turn, so changing the sizes or the draws changes the later frames too.
  std::mt19937 rng(12345);
  // Mostly blanks (of three kinds) and frame lines, some of every byte.
  auto random_byte = [&] {
    const uint8_t common[] = {' ', ' ', ' ', 0, 0xFF, 0xC4, 0xCD, 0xBA, 'a', 'Z'};
    return rng() % 3 == 0 ? static_cast<uint8_t>(rng()) : common[rng() % sizeof common];
  };
  auto random_attr = [&] {
    const uint8_t common[] = {0x07, 0x03, 0x0B, 0x17, 0x1E};
    return rng() % 4 == 0 ? static_cast<uint8_t>(rng()) : common[rng() % sizeof common];
  };
  for (TermSize size : sizes) {
    SCOPED_TRACE(testing::Message() << "size " << size.cols << "x" << size.rows);
    const int shown = platform::rows_shown(size);
    TermModel term(size.cols, size.rows, o.charset == Charset::Utf8, shown);
    // State, model and frame start together for a size and live through its 120 steps. Only the
    // first render is a whole draw; an error in a later update stays on the model and is caught.
    RenderState state;
    Frame f;
    for (int step = 0; step < 120; ++step) {
      // A few cells, a run along a row, a run of blanks, sometimes a whole new screen.
      const int kind = static_cast<int>(rng() % 10);
      // 2000 picks equal the number of cells on an 80x25 screen, but picks repeat, so roughly 63
      // in 100 cells are touched and some old ones remain between the new.
      const int changes = kind == 0 ? 2000 : static_cast<int>(rng() % 12);
      for (int k = 0; k < changes; ++k) {
        platform::Cell& cell = f.cells[rng() % platform::kScreenRows][rng() % platform::kScreenCols];
        // A braced list is evaluated left to right, so the byte, attribute and highlight draws
        // come in a fixed order whatever the compiler.
        cell = {random_byte(), random_attr(), rng() % 8 == 0};
      }
      const int r = static_cast<int>(rng() % platform::kScreenRows);
      if (kind == 1) {
        // Ten letters in columns 70 to 79 (s to z, then a and b) reach the last column, where an
        // 80-column terminal holds back its wrap until the next glyph.
        for (int c = 70; c < platform::kScreenCols; ++c) f.cells[r][c] = {static_cast<uint8_t>('a' + c % 26), 0x1E};
      } else if (kind == 2 || kind == 3) {
        const int from = static_cast<int>(rng() % platform::kScreenCols);
        // Kind 2 runs to the row's end, kind 3 over 0 to 29 cells cut off at the edge, so both
        // ways of erasing and the empty run come up.
        const int to = kind == 2 ? platform::kScreenCols : std::min(platform::kScreenCols, from + static_cast<int>(rng() % 30));
        const platform::Cell blank{rng() % 2 ? uint8_t{' '} : uint8_t{0}, random_attr(), rng() % 4 == 0};
        for (int c = from; c < to; ++c) f.cells[r][c] = blank;
      }
      if (rng() % 3 == 0) {
        // The cursor counts from 1 while cells count from 0. Row 25 can come up on the 24-row
        // terminal, where the cursor has no place to be shown.
        f.col = 1 + static_cast<int>(rng() % platform::kScreenCols);
        f.row = 1 + static_cast<int>(rng() % platform::kScreenRows);
      }
      if (rng() % 5 == 0) f.cursor_visible = !f.cursor_visible;
      term.feed(platform::render_frame(state, f, size, o));
      // Checked apart from the comparison below, so a failure noted while the bytes are fed stops
      // the run at its own step, before later frames pile up on a wrong screen.
      ASSERT_FALSE(::testing::Test::HasFailure()) << "step " << step;
      gvtest::expect_shows(term, f, o, shown);
      ASSERT_FALSE(::testing::Test::HasFailure()) << "step " << step;
      // The first call has already moved the state on to this frame, so a second call with the
      // same frame must find no difference, the cursor included.
      EXPECT_EQ(platform::render_frame(state, f, size, o), "") << "an unchanged frame sends nothing";
    }
  }
}

const RandomCase kRandomCases[] = {
    {"ansi16", output(ColourMode::Ansi16)},
    {"ansi8_bold", output(ColourMode::Ansi8Bold)},
    {"true_colour", output(ColourMode::TrueColour)},
    {"no_colour", output(ColourMode::None)},
    {"ansi16_ascii", output(ColourMode::Ansi16, Charset::Ascii)},
    {"no_colour_ascii", output(ColourMode::None, Charset::Ascii)},
    {"ansi16_no_erase", output(ColourMode::Ansi16, Charset::Utf8, false)},
    {"true_colour_ascii_no_erase", output(ColourMode::TrueColour, Charset::Ascii, false)},
};

// The case's name becomes part of the test's name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Outputs, RenderRandom, ::testing::ValuesIn(kRandomCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Render, EveryByteIsDrawnAsItsGlyph) {
  Frame f = blank_frame();
  // Laid out 80 to a row: byte 200 lands in row 2, column 40, and byte 255 in row 3, column 15.
  for (int b = 0; b < 256; ++b) f.cells[b / 80][b % 80] = {static_cast<uint8_t>(b), 0x07};
  RenderState state;
  TermModel term(80, 25);
  term.feed(platform::render_frame(state, f, {80, 25}, kAnsi16));
  gvtest::expect_shows(term, f, kAnsi16, 25);
  EXPECT_EQ(static_cast<uint32_t>(term.at(0, 27).ch), 0x2190u);  // byte 27: an arrow, never an escape
  // Byte 13 would be a carriage return if it were sent as it is; its glyph is a music note. Byte 0
  // below shows as a space.
  EXPECT_EQ(static_cast<uint32_t>(term.at(0, 13).ch), 0x266Au);
  EXPECT_EQ(static_cast<uint32_t>(term.at(0, 0).ch), 0x20u);
}

// Small frames against the bytes they must produce.
class RenderSmall : public ::testing::Test {
 protected:
  // Uses up the clear and the whole first draw, so that render() in the tests returns only what
  // changed since.
  void SetUp() override { platform::render_frame(state_, frame_, {80, 25}, kAnsi16); }
  std::string render() { return platform::render_frame(state_, frame_, {80, 25}, kAnsi16); }
  RenderState state_;
  Frame frame_ = blank_frame();
};

TEST_F(RenderSmall, OneCellIsOneMoveOneColourOneGlyph) {
  frame_.cells[2][4] = {'X', 0x4F};
  // Cell [2][4] is row 3, column 5 for the terminal. In 0x4F the low digit F is bright white (97)
  // and the 4 is red, which ANSI numbers 1, hence 41.
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[3;5H\x1b[0;97;41mX\x1b[?2026l");
}

TEST_F(RenderSmall, NothingChangedSendsNothing) { EXPECT_EQ(render(), ""); }

// The cells between two changes are shown already: the cursor steps over
// them (CUF) or jumps (CUP), whichever is shorter, and never draws them again.
TEST_F(RenderSmall, AGapIsSteppedOverNeverDrawnAgain) {
  frame_.cells[0][0] = {'a', 0x07};
  frame_.cells[0][2] = {'b', 0x07};
  frame_.cells[0][5] = {'c', 0x07};
  frame_.cells[0][40] = {'d', 0x07};
  frame_.cells[3][1] = {'e', 0x07};
  // Drawing a glyph moves the cursor on by one: after 'c' in column 5 it stands in column 6, so 34
  // steps reach column 40. That step takes 5 bytes against 7 for a jump. The colour is sent once,
  // as it stays the same.
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[1;1H\x1b[0;37;40ma\x1b[Cb\x1b[2Cc\x1b[34Cd\x1b[4;2He\x1b[?2026l");
}

TEST_F(RenderSmall, ACellOfTheSameLookIsNotSent) {
  // A blank shows only its background: another foreground changes nothing.
  frame_.cells[5][5] = {' ', 0x0E};
  // 0x8F adds blinking and a bright foreground to a black background; on a blank neither can be
  // seen.
  frame_.cells[5][6] = {0, 0x8F};
  EXPECT_EQ(render(), "");
  frame_.cells[5][5] = {' ', 0x1E};
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[6;6H\x1b[0;93;44m \x1b[?2026l");
}

struct BlankCase {
  const char* name;
  int from, to;  // the run of blanks on row 3, columns from-to (0-based, to excluded)
  TermSize size;
  bool erase;
  // What must come between the sequences that open and close a frame; the test adds those two
  // itself.
  const char* bytes;
};

class RenderBlanks : public ::testing::TestWithParam<BlankCase> {};

// A run of blanks on blue over a plain screen: an erase with the background
// set first when that is shorter, spaces when not.
TEST_P(RenderBlanks, RunsAreErasedWithTheBackgroundSetFirst) {
  const BlankCase& c = GetParam();
  const Output o{ColourMode::Ansi16, Charset::Utf8, c.erase};
  RenderState state;
  Frame f = blank_frame();
  platform::render_frame(state, f, c.size, o);
  for (int col = c.from; col < c.to; ++col) f.cells[2][col] = {' ', 0x1F};  // the foreground shows nothing
  const std::string out = platform::render_frame(state, f, c.size, o);
  EXPECT_EQ(out, std::string("\x1b[?2026h") + c.bytes + "\x1b[?2026l");
  TermModel term(c.size.cols, c.size.rows);
  // The new model never saw the first render above, so the state is reset and both frames are sent
  // again. Feeding it the difference alone would leave the state ahead of the model.
  term.feed(platform::render_frame(state = {}, blank_frame(), c.size, o));
  term.feed(platform::render_frame(state, f, c.size, o));
  gvtest::expect_shows(term, f, o, 25);
}

// At the row's end an erase takes 3 bytes, so four blanks are erased and three, a tie, go as
// spaces. On the 100-column terminal an erase to the end would also colour columns 80 to 99, so
// exactly 30 cells are erased. Seven blanks inside a row go as spaces: a counted erase is shorter
// but leaves the cursor at the run's start.
const BlankCase kBlankCases[] = {
    {"to_the_row_end", 50, 80, {80, 25}, true, "\x1b[3;51H\x1b[0;97;44m\x1b[K"},
    {"whole_row", 0, 80, {80, 25}, true, "\x1b[3;1H\x1b[0;97;44m\x1b[K"},
    {"four_at_the_end", 76, 80, {80, 25}, true, "\x1b[3;77H\x1b[0;97;44m\x1b[K"},
    {"three_at_the_end", 77, 80, {80, 25}, true, "\x1b[3;78H\x1b[0;97;44m   "},
    {"row_end_of_a_wider_terminal", 50, 80, {100, 30}, true, "\x1b[3;51H\x1b[0;97;44m\x1b[30X"},
    {"within_the_row", 10, 30, {80, 25}, true, "\x1b[3;11H\x1b[0;97;44m\x1b[20X"},
    {"short_within_the_row", 10, 17, {80, 25}, true, "\x1b[3;11H\x1b[0;97;44m       "},
    {"no_erase_on_this_terminal", 10, 30, {80, 25}, false, "\x1b[3;11H\x1b[0;97;44m                    "},
};

INSTANTIATE_TEST_SUITE_P(Runs, RenderBlanks, ::testing::ValuesIn(kBlankCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Render, AWholeFrameErasesItsBlankRows) {
  RenderState state;
  Frame f = blank_frame();
  f.cells[0][0] = {'A', 0x0F};
  const std::string out = platform::render_frame(state, f, {80, 25}, kAnsi16);
  // A, then each of the 25 rows' blanks erased to its end.
  EXPECT_EQ(out.find("\x1b[1;1H\x1b[0;97;40mA\x1b[K\x1b[2;1H\x1b[K"), std::string("\x1b[?2026h\x1b[0m\x1b[2J").size());
  // A move and an erase for a row take 9 or 10 bytes, which makes about 280 for the frame. Sending
  // the blanks as spaces would take nearly 2000.
  EXPECT_LT(out.size(), 300u);
}

// Without colour: no colour sequence at all; bright foregrounds bold, a
// highlight and a coloured background in reverse video. After the clear a
// plain blank is shown already.
TEST(Render, WithoutColourHighlightsAreReverseVideo) {
  const Output o{ColourMode::None};
  EXPECT_EQ(platform::sgr_for(0x07, ColourMode::None), "\x1b[0m");
  EXPECT_EQ(platform::sgr_for(0x0B, ColourMode::None), "\x1b[0;1m");
  // The third argument is the cell's highlight. Without it 0x03 is plain text here, as the row of
  // \"Edit\" below shows.
  EXPECT_EQ(platform::sgr_for(0x03, ColourMode::None, true), "\x1b[0;7m");
  EXPECT_EQ(platform::sgr_for(0x1E, ColourMode::None), "\x1b[0;1;7m");
  EXPECT_EQ(platform::sgr_for(0x8C, ColourMode::None, true), "\x1b[0;1;7;5m");

  RenderState state;
  Frame f = blank_frame();
  const std::string text = "Edit Items";
  for (size_t i = 0; i < text.size(); ++i) {
    f.cells[9][30 + i] = {static_cast<uint8_t>(text[i]), 0x03, false};
    f.cells[10][30 + i] = {static_cast<uint8_t>(text[i]), 0x0B, true};
  }
  // A highlighted blank is visible in reverse video, so it must be sent. The plain space inside
  // \"Edit Items\" one row up is stepped over instead.
  f.cells[10][29] = {' ', 0x0B, true};
  const std::string out = platform::render_frame(state, f, {80, 25}, o);
  EXPECT_EQ(out,
            "\x1b[?2026h\x1b[0m\x1b[2J\x1b[10;31H\x1b[0mEdit\x1b[CItems\x1b[11;30H\x1b[0;1;7m Edit Items\x1b[?25l\x1b[?2026l");
  TermModel term(80, 25);
  term.feed(out);
  gvtest::expect_shows(term, f, o, 25);
  EXPECT_NE(gvtest::mono_look_of(term.at(10, 30)), gvtest::mono_look_of(term.at(9, 30)));
}

// A locale without UTF-8: ASCII, frames in the line-drawing set (double lines
// drawn single), '?' for the rest, and never a byte above 127.
TEST(Render, WithoutUtf8FramesAreLineDrawingAndTheRestAscii) {
  const Output o{ColourMode::Ansi16, Charset::Ascii};
  RenderState state;
  Frame f = blank_frame();
  const uint8_t row[] = {0xC9, 0xCD, 0xCD, 0xBB, 'a', 0x82, 0xB3, 0x18, 0xDB, 0xFE};
  for (size_t i = 0; i < sizeof row; ++i) f.cells[0][i] = {row[i], 0x07};
  const std::string out = platform::render_frame(state, f, {80, 25}, o);
  // The double corners and line become l, q and k, the single bar x. The set is switched only
  // where frame and text meet: once before the four frame bytes, not before every one. The arrow
  // becomes ^ and the full block #.
  EXPECT_NE(out.find("\x1b[0;37;40m\x1b(0lqqk\x1b(Ba?\x1b(0x\x1b(B^#?"), std::string::npos) << out;
  // The cast matters: where char is signed, a byte above 127 would be negative and pass the
  // comparison.
  for (const char b : out) ASSERT_LT(static_cast<unsigned char>(b), 0x80);
  TermModel term(80, 25, false);
  term.feed(out);
  gvtest::expect_shows(term, f, o, 25);
  EXPECT_EQ(static_cast<uint32_t>(term.at(0, 0).ch), 0x250Cu);  // ┌ for ╔
  EXPECT_EQ(static_cast<uint32_t>(term.at(0, 1).ch), 0x2500u);  // ─ for ═
  EXPECT_EQ(static_cast<uint32_t>(term.at(0, 6).ch), 0x2502u);  // │
  // Two bytes of the same form look the same: nothing to send.
  f.cells[0][5] = {0x8A, 0x07};  // è for é, both '?'
  EXPECT_EQ(platform::render_frame(state, f, {80, 25}, o), "");
}

// The first of LC_ALL, LC_CTYPE and LANG that is set decides alone, so a POSIX LC_ALL beats a
// UTF-8 LANG. The charset's spelling may vary in case and hyphen, and a locale that names none
// gets ASCII.
TEST(Render, EnvironmentChoosesCharsetAndErase) {
  struct Case {
    const char *lc_all, *lc_ctype, *lang;
    Charset charset;
  } cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", Charset::Utf8},
      {nullptr, nullptr, "C.utf8", Charset::Utf8},
      {nullptr, nullptr, "de_DE.utf-8@euro", Charset::Utf8},
      {nullptr, nullptr, "C", Charset::Ascii},
      {"POSIX", nullptr, "en_US.UTF-8", Charset::Ascii},
      {nullptr, "en_US.ISO-8859-1", "en_US.UTF-8", Charset::Ascii},
      {"", "", "C.UTF-8", Charset::Utf8},
      {"en_GB", nullptr, nullptr, Charset::Ascii},
      {nullptr, nullptr, nullptr, Charset::Ascii},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::charset_for(c.lc_all, c.lc_ctype, c.lang), c.charset)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
  EXPECT_TRUE(platform::erase_works_for("xterm-256color", nullptr));
  EXPECT_TRUE(platform::erase_works_for("screen", nullptr));  // tmux
  EXPECT_TRUE(platform::erase_works_for("vt220", nullptr));
  EXPECT_FALSE(platform::erase_works_for("vt100", nullptr));
  // The second argument is STY, which GNU screen sets for the programs it runs. TERM alone cannot
  // tell it from tmux, as both may use a name starting with screen.
  EXPECT_FALSE(platform::erase_works_for("screen.xterm-256color", "1234.pts-0.host"));
}

TEST_F(RenderSmall, AfterTheLastColumnTheNextCellIsMovedTo) {
  frame_.cells[0][79] = {'a', 0x07};
  frame_.cells[1][0] = {'b', 0x07};
  // After a glyph in column 80 terminals keep the cursor there, with the wrap pending. The next
  // cell therefore gets a full jump, though it follows directly in the frame.
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[1;80H\x1b[0;37;40ma\x1b[2;1Hb\x1b[?2026l");
}

TEST_F(RenderSmall, CursorShownMovedAndHidden) {
  frame_.cursor_visible = true;
  frame_.col = 20;
  frame_.row = 10;
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[10;20H\x1b[?25h\x1b[?2026l");
  frame_.col = 21;
  // The cursor is shown already, so a move alone is sent; hiding it below needs no move.
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[10;21H\x1b[?2026l");
  frame_.cursor_visible = false;
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[?25l\x1b[?2026l");
}

TEST_F(RenderSmall, ACellDrawnPutsTheCursorBack) {
  frame_.cursor_visible = true;
  // Shows the cursor at its starting place, row 1, column 1, so that the next render holds only
  // the cell and the way back.
  render();
  frame_.cells[4][4] = {'z', 0x07};
  EXPECT_EQ(render(), "\x1b[?2026h\x1b[5;5H\x1b[0;37;40mz\x1b[1;1H\x1b[?2026l");
}

TEST(Render, FirstFrameClearsAndDrawsEverything) {
  RenderState state;
  Frame f = blank_frame();
  const std::string out = platform::render_frame(state, f, {80, 25}, kAnsi16);
  // Searching backwards from position 0 can match only at the start, so this tests how the output
  // begins.
  EXPECT_EQ(out.rfind("\x1b[?2026h\x1b[0m\x1b[2J\x1b[1;1H\x1b[0;37;40m", 0), 0u);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
}

TEST(Render, TwentyFourRowsLeaveTheLastRowOut) {
  RenderState state;
  Frame f = blank_frame();
  f.cells[24][0] = {'Z', 0x07};
  f.cursor_visible = true;
  f.row = 25;
  TermModel term(80, 24);
  term.feed(platform::render_frame(state, f, {80, 24}, kAnsi16));
  gvtest::expect_shows(term, f, kAnsi16, 24);
  EXPECT_FALSE(term.cursor_visible);  // the cursor is on the row not shown
}

TEST(Render, TooSmallShowsANoticeUntilResized) {
  RenderState state;
  Frame f = blank_frame();
  f.cells[0][0] = {'Q', 0x07};
  // No invalidate follows this: the changed size passed to the next call must be enough to bring
  // up the notice.
  platform::render_frame(state, f, {80, 25}, kAnsi16);

  TermModel small(60, 20);
  small.feed(platform::render_frame(state, f, {60, 20}, kAnsi16));
  EXPECT_EQ(small.row_text(0), "Terminal too small:");
  EXPECT_EQ(small.row_text(1), "needs 80x24, is 60x20.");
  EXPECT_EQ(small.row_text(2), "Keys typed meanwhile are ignored.");
  EXPECT_EQ(platform::render_frame(state, f, {60, 20}, kAnsi16), "");
  TermModel other(79, 30);
  // High enough but one column too narrow. The notice is drawn again because the size it names has
  // changed.
  other.feed(platform::render_frame(state, f, {79, 30}, kAnsi16));
  EXPECT_EQ(other.row_text(1), "needs 80x24, is 79x30.");

  // Large enough again: the whole screen comes back.
  TermModel term(80, 25);
  term.feed(platform::render_frame(state, f, {80, 25}, kAnsi16));
  gvtest::expect_shows(term, f, kAnsi16, 25);
}

TEST(Render, NoticeFitsATinyTerminal) {
  RenderState state;
  TermModel term(10, 1);
  term.feed(platform::render_frame(state, blank_frame(), {10, 1}, kAnsi16));
  EXPECT_EQ(static_cast<uint32_t>(term.at(0, 0).ch), static_cast<uint32_t>('T'));
}

TEST(Render, InvalidateDrawsWhole) {
  RenderState state;
  Frame f = blank_frame();
  platform::render_frame(state, f, {80, 25}, kAnsi16);
  // Without this call the same frame would send nothing, as the state holds it as shown.
  platform::invalidate(state);
  const std::string out = platform::render_frame(state, f, {80, 25}, kAnsi16);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
}

// An attribute holds the foreground in its low four bits, the background in the next three and
// blinking in the top one: 0x8C is light red (91) on black (40), blinking (5). The leading 0
// clears what the last cell had set. With eight colours a bright foreground is bold plus its dark
// colour, so 0x1E gives 1;33;44.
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

// COLORTERM outranks TERM, even for the linux console; a TERM that is not set gets sixteen
// colours.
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
  // NO_COLOR of any value but empty turns colour off, whatever else says.
  EXPECT_EQ(platform::colour_mode_for("xterm-256color", "truecolor", "1"), ColourMode::None);
  EXPECT_EQ(platform::colour_mode_for("linux", nullptr, "0"), ColourMode::None);
  EXPECT_EQ(platform::colour_mode_for("xterm-256color", nullptr, ""), ColourMode::Ansi16);
}

// Anything below 80x24 gives 0, which stands for too small, and a larger terminal never gets more
// than the screen's 25 rows.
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
  // Bit 5 of the start line turns the cursor off, as on PC video hardware; a start line of 6 below
  // leaves it on.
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
