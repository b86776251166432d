/*
 * Sends texts through pipe_write and reads the outcome back from the platform's screen: row text,
 * cell attributes, the attribute in force and the cursor. A table takes short texts one by one,
 * all from the same starting state. The tests after it cover what a table row can't show: escaped
 * bars, attributes cell by cell, a colour carried from one call to the next, and scrolling.
 */
#include "terminal/pipe.h"

#include <gtest/gtest.h>

#include "platform/video.h"
#include "testing/harness.h"

namespace {

using gvtest::cell_attr;
using gvtest::screen_row_trimmed;

// The attribute every case starts with: light grey on red, not blinking.
constexpr uint8_t kStart = 0x47;

// Blink is bit 7, the background bits 4 to 6, the foreground bits 0 to 3: attr(10, 4, true) is
// 0xCA. Nothing is masked, so keep fg within 0-15 and bg within 0-7.
uint8_t attr(int fg, int bg, bool blink = false) { return static_cast<uint8_t>((blink ? 0x80 : 0) | (bg << 4) | fg); }

// A text written at (1,1): the two rows it leaves, the attribute in force
// after it, and where the cursor ends.
struct PipeCase {
  const char* name;
  // Made from a literal, it would end at a zero byte, so black is reached through the digit 0.
  std::string text;
  const char* row1;
  const char* row2;
  uint8_t attr_after;
  int end_col, end_row;
};

// pipe_write sets a final bar aside first. "|||" leaves "||", a bar whose code byte is itself a
// bar and does nothing; then the one set aside is written.
const PipeCase kCases[] = {
    {"empty text", "", "", "", kStart, 1, 1},
    {"one bar", "|", "|", "", kStart, 2, 1},
    {"letters and a bar", "ab|", "ab|", "", kStart, 4, 1},
    {"code c is a bar", "|c", "|", "", kStart, 2, 1},
    {"two bars at the end", "ab||", "ab|", "", kStart, 4, 1},
    {"three bars", "|||", "|", "", kStart, 2, 1},
    {"digit 9 is light blue", "|9", "", "", attr(9, 4), 1, 1},
    {"byte 9 is light blue", "|\x09", "", "", attr(9, 4), 1, 1},
    {"digit 1 is swallowed", "|1ab", "ab", "", kStart, 3, 1},
    {"E is blinking light green", "|E", "", "", attr(10, 4, true), 1, 1},
    {"a is light green", "|a", "", "", attr(10, 4), 1, 1},
    {"d is light magenta", "|d", "", "", attr(13, 4), 1, 1},
    {"digit 0 is black on the background", "|0", "", "", attr(0, 4), 1, 1},
    {"byte 8 is dark grey", "|8", "", "", attr(8, 4), 1, 1},
    {"16 to 31 blink", "|\x1F", "", "", attr(15, 4, true), 1, 1},
    {"space is a black background", "| ", "", "", attr(7, 0), 1, 1},
    {"apostrophe is light grey background", "|'", "", "", attr(7, 7), 1, 1},
    {"hyphen shows bar and hyphen", "|-", "|-", "", kStart, 3, 1},
    {"every byte 40 to 47 shows the bar", "|(|)|*|+|,|-|.|/", "|(|)|*|+|,|-|.|/", "", kStart, 17, 1},
    {"a bar before 40 to 47 then a code", "|(|9", "|(", "", attr(9, 4), 3, 1},
    {"unknown codes are swallowed", "|b|z|\x80|\xFFx", "x", "", kStart, 2, 1},
    {"e starts a new line", "a|eb", "a", "b", kStart, 2, 2},
    {"time expired", "|\x0CTime expired!|e", "Time expired!", "", attr(12, 4), 1, 2},
    {"last byte is a code byte", "ab|\x0C", "ab", "", attr(12, 4), 3, 1},
    {"teletype bytes pass through", "abc\b\bX", "aXc", "", kStart, 3, 1},
};

class PipeTest : public gvtest::PlatformTest {};

TEST_F(PipeTest, Cases) {
  for (const PipeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The cases share one screen, so text and cursor must not carry over.
    platform::video_reset();
    platform::video().attr = kStart;
    terminal::pipe_write(c.text);
    EXPECT_EQ(screen_row_trimmed(1), c.row1);
    EXPECT_EQ(screen_row_trimmed(2), c.row2);
    EXPECT_EQ(platform::video().attr, c.attr_after);
    EXPECT_EQ(platform::where_x(), c.end_col);
    EXPECT_EQ(platform::where_y(), c.end_row);
  }
}

// A text shown as it is keeps every bar and every code byte after one.
TEST_F(PipeTest, ATextWithLiteralBarsShowsAsItIs) {
  platform::video().attr = kStart;
  // The escaped text is "a|c1b|c|c9|cc|c"; unescaped, "|1" would vanish.
  terminal::pipe_write(terminal::with_literal_bars("a|1b||9|c|"));
  EXPECT_EQ(screen_row_trimmed(1), "a|1b||9|c|");
  EXPECT_EQ(platform::video().attr, kStart);
}

TEST_F(PipeTest, CellsGetTheColoursInForce) {
  platform::video().attr = kStart;
  // Codes fill no cells: Red starts at column 1, Still at 4, Blink at 9, Black at 14, Green at 19.
  terminal::pipe_write("|\x0CRed|1Still|\x1A"
                       "Blink| Black|\x02Green");
  EXPECT_EQ(screen_row_trimmed(1), "RedStillBlinkBlackGreen");
  EXPECT_EQ(cell_attr(1, 1), attr(12, 4));         // R
  EXPECT_EQ(cell_attr(4, 1), attr(12, 4));         // S: |1 changed nothing
  EXPECT_EQ(cell_attr(9, 1), attr(10, 4, true));   // B
  EXPECT_EQ(cell_attr(14, 1), attr(10, 0, true));  // B of Black: background kept the blink
  EXPECT_EQ(cell_attr(19, 1), attr(2, 0));         // G: a foreground code ends blinking
}

TEST_F(PipeTest, ColourStaysForTheNextText) {
  terminal::pipe_write("|\x0E");
  // pipe_write keeps no colour itself; yellow persists in the platform's attribute.
  terminal::pipe_write("x");
  EXPECT_EQ(gvtest::cell_fg(1, 1), 14);
}

TEST_F(PipeTest, NewLineOnTheLastRowScrolls) {
  // The text starts in column 5 of the last row, so once scrolled up it keeps four leading blanks.
  platform::goto_xy(5, 25);
  terminal::pipe_write("end|enext");
  EXPECT_EQ(screen_row_trimmed(24), "    end");
  EXPECT_EQ(screen_row_trimmed(25), "next");
}

}  // namespace
