/*
 * Drives the global screen through its public functions and checks the cells, cursor and counters
 * that result. One table of teletype cases serves two tests: the first compares each case with its
 * expected cursor and rows, the second writes the same bytes singly and in bulk and compares the
 * two screens. The remaining tests cover the bell, scrolling, attributes, clearing, clamping and
 * the cursor shape.
 */
#include "platform/video.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/harness.h"

namespace {

using gvtest::screen_row_trimmed;

class VideoTest : public gvtest::PlatformTest {};

// Bytes written from a start position: where the cursor ends and what the
// first rows then hold.
struct TeletypeCase {
  const char* name;
  int col, row;
  std::string bytes;
  // Read by TeletypeRules alone; the cases added in the bulk test leave the expected values at
  // zero and empty.
  int end_col, end_row;
  std::string row1;
  std::string row2;
};

// In the column 80 case X lands in 79 and Y in 80, which wraps at once, so Z opens row 2 and the
// cursor ends at column 2.
const TeletypeCase kTeletype[] = {
    {"plain", 1, 1, "AB", 3, 1, "AB", ""},
    {"backspace moves left, erases nothing", 1, 1, "AB\b", 2, 1, "AB", ""},
    {"backspace then overwrite", 1, 1, "AB\bC", 3, 1, "AC", ""},
    {"backspace stops at the first column", 1, 1, "A\b\b\bB", 2, 1, "B", ""},
    {"carriage return", 1, 1, "ABC\rX", 2, 1, "XBC", ""},
    {"line feed keeps the column", 1, 1, "AB\nC", 4, 2, "AB", "  C"},
    {"bell writes nothing", 5, 1, "\a", 5, 1, "", ""},
    {"column 80 wraps", 79, 1, "XYZ", 2, 2, std::string(78, ' ') + "XY", "Z"},
    {"CR LF", 1, 1, "A\r\nB", 2, 2, "A", "B"},
};

TEST_F(VideoTest, TeletypeRules) {
  for (const TeletypeCase& c : kTeletype) {
    SCOPED_TRACE(c.name);
    // The screen is global, so each case has to start from a reset one.
    platform::video_reset();
    platform::goto_xy(c.col, c.row);
    platform::write_bytes(c.bytes);
    EXPECT_EQ(platform::where_x(), c.end_col);
    EXPECT_EQ(platform::where_y(), c.end_row);
    EXPECT_EQ(screen_row_trimmed(1), c.row1);
    EXPECT_EQ(screen_row_trimmed(2), c.row2);
  }
}

// A bulk write leaves the screen as the same bytes written one by one: the
// teletype cases, and runs that end just before, on and past the last
// column, on the last row too.
TEST_F(VideoTest, APlainRunWritesAsItsBytesDo) {
  std::vector<TeletypeCase> cases(std::begin(kTeletype), std::end(kTeletype));
  // Fills columns 70 to 79 and leaves the cursor on 80, with no wrap yet.
  cases.push_back({"ends on column 79", 70, 3, "0123456789", 0, 0, "", ""});
  cases.push_back({"ends on column 80", 71, 3, "0123456789", 0, 0, "", ""});
  // Six bytes fill columns 75 to 80, the screen scrolls, and the other four go to the start of row
  // 25.
  cases.push_back({"last row, past the end", 75, 25, "0123456789", 0, 0, "", ""});
  cases.push_back({"empty", 10, 4, "", 0, 0, "", ""});
  // The explicit length keeps the zero byte, which would otherwise end the string; 255 is negative
  // where char is signed, so it exercises the cast to uint8_t.
  cases.push_back({"byte 0 and 255", 1, 1, std::string("a\0\xFF", 3), 0, 0, "", ""});
  for (const TeletypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::video_reset();
    // Values other than the defaults, so a cell written without its attribute or highlight would
    // show up as a difference.
    platform::set_foreground(14, true);
    platform::set_highlight(true);
    platform::goto_xy(c.col, c.row);
    platform::write_bytes(c.bytes);
    // Has to be a copy: video() returns the one global screen, which the next reset wipes.
    const platform::Video one_by_one = platform::video();
    platform::video_reset();
    platform::set_foreground(14, true);
    platform::set_highlight(true);
    platform::goto_xy(c.col, c.row);
    platform::write_plain(c.bytes.data(), c.bytes.size());
    const platform::Video& bulk = platform::video();
    EXPECT_EQ(bulk.col, one_by_one.col);
    EXPECT_EQ(bulk.row, one_by_one.row);
    EXPECT_EQ(bulk.bells, one_by_one.bells);
    EXPECT_EQ(bulk.changes, one_by_one.changes);
    for (int r = 0; r < platform::kScreenRows; ++r)
      for (int col = 0; col < platform::kScreenCols; ++col) {
        EXPECT_EQ(bulk.cells[r][col].ch, one_by_one.cells[r][col].ch) << r + 1 << "," << col + 1;
        EXPECT_EQ(bulk.cells[r][col].attr, one_by_one.cells[r][col].attr) << r + 1 << "," << col + 1;
        EXPECT_EQ(bulk.cells[r][col].highlight, one_by_one.cells[r][col].highlight) << r + 1 << "," << col + 1;
      }
  }
}

TEST_F(VideoTest, BellRingsAndLeavesTheCell) {
  // The backspace puts the cursor back on the A, so a bell that wrote a cell would replace it.
  platform::write_bytes("A\b\a");
  EXPECT_EQ(platform::video().bells, 1u);
  EXPECT_EQ(gvtest::cell_char(1, 1), 'A');
  EXPECT_EQ(platform::where_x(), 1);
}

TEST_F(VideoTest, LineFeedOnTheLastRowScrolls) {
  platform::goto_xy(1, 1);
  platform::write_bytes("top");
  platform::goto_xy(3, 25);
  // The text fills columns 3 to 5 and the cursor moves to 6; the line feed then scrolls the text
  // to row 24 and keeps the column.
  platform::write_bytes("end\n");
  EXPECT_EQ(platform::where_x(), 6);
  EXPECT_EQ(platform::where_y(), 25);
  EXPECT_EQ(screen_row_trimmed(1), "");  // "top" scrolled away
  EXPECT_EQ(screen_row_trimmed(24), "  end");
  EXPECT_EQ(screen_row_trimmed(25), "");
}

TEST_F(VideoTest, LastCellOfTheScreenScrolls) {
  platform::goto_xy(80, 25);
  platform::write_byte('Z');
  EXPECT_EQ(platform::where_x(), 1);
  EXPECT_EQ(platform::where_y(), 25);
  // The wrap scrolls within the same write, so the Z is already one row up.
  EXPECT_EQ(gvtest::cell_char(80, 24), 'Z');
  EXPECT_EQ(screen_row_trimmed(25), "");
}

TEST_F(VideoTest, CellsTakeTheCurrentAttribute) {
  platform::set_foreground(12, true);
  platform::set_background(1);
  platform::write_byte('a');
  EXPECT_EQ(gvtest::cell_fg(1, 1), 12);
  EXPECT_EQ(gvtest::cell_bg(1, 1), 1);
  EXPECT_TRUE(gvtest::cell_blink(1, 1));

  platform::set_background(6);  // keeps foreground and blink
  platform::write_byte('b');
  // 0x80 | 0x60 | 12 is 0xEC: blink, background 6, foreground 12.
  EXPECT_EQ(gvtest::cell_attr(2, 1), 0x80 | 0x60 | 12);

  platform::set_foreground(3, false);  // ends blinking, keeps background
  platform::write_byte('c');
  EXPECT_EQ(gvtest::cell_attr(3, 1), 0x60 | 3);
}

TEST_F(VideoTest, ClearScreenFillsWithTheAttributeAndHomesTheCursor) {
  platform::write_bytes("junk");
  platform::set_background(4);
  platform::goto_xy(10, 10);
  platform::clear_screen();
  EXPECT_EQ(platform::where_x(), 1);
  EXPECT_EQ(platform::where_y(), 1);
  // The corner cells stand for the whole screen, first and last row and column.
  for (int r : {1, 25})
    for (int c : {1, 80}) {
      EXPECT_EQ(gvtest::cell_char(c, r), ' ');
      EXPECT_EQ(gvtest::cell_bg(c, r), 4);
    }
}

TEST_F(VideoTest, GotoClampsToTheScreen) {
  const struct {
    int col, row, want_col, want_row;
  } cases[] = {{0, 0, 1, 1}, {81, 26, 80, 25}, {-5, 30, 1, 25}, {40, 12, 40, 12}};
  for (const auto& c : cases) {
    platform::goto_xy(c.col, c.row);
    EXPECT_EQ(platform::where_x(), c.want_col) << c.col << "," << c.row;
    EXPECT_EQ(platform::where_y(), c.want_row) << c.col << "," << c.row;
  }
}

TEST_F(VideoTest, CursorShapeReadsBackAndHidesWithBitFive) {
  uint8_t start = 0, end = 0;
  platform::get_cursor_shape(start, end);
  // The default start line is 6, which has bit 5 clear.
  EXPECT_TRUE(platform::cursor_shown());

  platform::set_cursor_shape(0, 13);
  platform::get_cursor_shape(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 13);
  EXPECT_TRUE(platform::cursor_shown());

  // 255 has bit 5 set among the others, 0x20 has it alone.
  for (uint8_t hidden : {uint8_t{255}, uint8_t{0x20}}) {
    platform::set_cursor_shape(hidden, hidden);
    EXPECT_FALSE(platform::cursor_shown()) << int{hidden};
  }
}

}  // namespace
