/*
 * Runs line_input and key_input on keys queued beforehand and checks what comes back against what
 * the terminal is left with: the text of row 1, the cursor column and the number of keys still
 * waiting. Most behaviour sits in two case tables, each walked by one loop that resets the
 * platform before a case, since the screen and the key queue are shared by all of them. A read
 * that asks for more keys than were queued ends in platform::ProgramEnd: the loops turn that into
 * a failure of the case, while the tests of a read that has to wait expect it.
 */
#include "terminal/input.h"

#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/video.h"
#include "terminal/session.h"
#include "testing/harness.h"

namespace {

using gvtest::screen_row_trimmed;
using gvtest::type_keys;
using namespace std::string_literals;

class InputTest : public gvtest::PlatformTest {};

// Runs a read that must end with the keys typed; a read that wants more keys
// is reported as a failure of the case rather than ending the whole test.
template <class Read>
auto read_or_fail(Read read) -> decltype(read()) {
  try {
    return read();
  } catch (const platform::ProgramEnd& e) {
    // ADD_FAILURE doesn't stop the test, so the loop goes on to its next case. The value returned
    // after it is an empty string or 0, which some cases expect, so this recorded failure is what
    // marks the case as failed.
    ADD_FAILURE() << "waited for another key (end " << e.code << ")";
    return {};
  }
}

// line_input(control, max) with the keys typed beforehand: the line it
// returns, what row 1 shows, and where the cursor stays.
struct LineCase {
  const char* name;
  std::string control;
  uint8_t max;
  // A std::string because a key can be 0, the first half of an extended key. Literals holding one
  // need the s suffix: without it the text would end at the 0 and the scan code would never be
  // queued.
  std::string keys;
  std::string line;
  std::string row1;
  // Columns count from 1, so five letters shown from the start leave the cursor at 6.
  int end_col;
};

// Two cases worth tracing: in "@UP@RKEYPERC" only @RKEY is found, and taking it out leaves
// "@UPPERC" as plain content, 7 characters for a maximum of 7, so the read ends with no key. With
// "abcdef" and a maximum of 3, Backspace shortens the line to "abcde" but row 1 keeps all six
// letters and the cursor stays at 7.
const LineCase kLineCases[] = {
    {"six letters keep five", "", 5, "abcdef\r", "abcde", "abcde", 6},
    {"backspace on an empty line", "", 5, "\b\r", "", "", 1},
    {"enter on an empty line", "", 5, "\r", "", "", 1},
    {"backspace edits", "", 5, "ab\bc\r", "ac", "ac", 3},
    {"backspace after a dropped key", "", 3, "abcd\b\r", "ab", "ab", 3},
    {"a bar is stored and shown", "", 5, "a|b\r", "a|b", "a|b", 4},
    {"key 7 becomes 250", "", 5, "\a\r", "\xFA", "\u00B7", 2},
    // A typed line: the cursor and function keys have no place in it, and Esc
    // backs out of it (the answer is the empty line, as Enter alone gives).
    {"an extended key is never part of a typed line", "", 5, "a\0Hb\r"s, "ab", "ab", 3},
    {"an extended key on a full line goes whole", "", 3, "ab\0Kc\r"s, "abc", "abc", 4},
    {"Esc cancels a typed line", "", 5, "ab\x1b", "", "ab", 3},
    {"Esc cancels a full line", "", 2, "abc\x1b", "", "ab", 3},
    {"Esc cancels initial content too", "xy", 5, "\x1b", "", "xy", 3},
    {"Esc under @RKEY is a key", "@RKEY", 1, "\x1b", "\x1b", "\u2190", 2},
    {"maximum 0 takes nothing", "", 0, "ab\r", "", "", 1},
    {"initial content is shown and kept", "abc", 10, "d\r", "abcd", "abcd", 5},
    {"a bar in the initial content shows", "a|", 10, "\r", "a|", "a|", 3},
    {"@ATRSK stars the initial content too", "abc@ATRSK", 10, "d\r", "abcd", "****", 5},
    {"@ATRSK backspace", "@ATRSK", 5, "ab\b\r", "a", "*", 2},
    {"@UPPERC stores and shows capitals", "@UPPERC", 5, "aB1\r", "AB1", "AB1", 4},
    {"@UPPERC shows initial content in capitals, stores it as it is", "ab@UPPERC", 5, "c\r", "abC", "ABC", 4},
    {"@NOECHO", "@NOECHO", 5, "abc\r", "abc", "", 1},
    {"@NOECHO in any case", "@nOeChO", 5, "abc\r", "abc", "", 1},
    {"@NOECHO still shows initial content and the erase", "xy@NOECHO", 5, "\b\r", "x", "x", 2},
    {"@RKEY ends at the maximum without Enter", "@RKEY", 3, "abc", "abc", "abc", 4},
    {"@RKEY with a full initial line ends at once", "ab@RKEY", 2, "", "ab", "ab", 3},
    {"@rkey in lower case is content", "@rkey", 10, "x\r", "@rkeyx", "@rkeyx", 7},
    {"@upperc in lower case is content", "@upperc", 10, "x\r",
     "@upperc"
     "x",
     "@upperc"
     "x",
     9},
    {"words are found before any is removed", "@UP@RKEYPERC", 7, "", "@UPPERC", "@UPPERC", 8},
    {"a second occurrence stays", "@NOECHO@NOECHO", 20, "\r", "@NOECHO", "@NOECHO", 8},
    {"@CS without @RKEY has no effect", "@CS", 5, "ab\bc\r", "ac", "ac", 3},
    {"@CS with @RKEY stores Backspace and Enter", "@CS@RKEY", 3, "a\b\r", "a\b\r", "a", 1},
    {"@CS keeps the key 7", "@CS@RKEY", 1, "\a", "\a", "", 1},
    {"@CS on a full line ends without the key", "ab@CS@RKEY", 2, "\r", "ab", "ab", 3},
    {"@CS on a line over the maximum ends", "abc@CS@RKEY", 2, "x", "abc", "abc", 4},
    {"backspace on a line over the maximum writes no erase", "abcdef", 3, "\b\r", "abcde", "abcdef", 7},
    {"keys on a line over the maximum are ignored", "abcd", 2, "x\r", "abcd", "abcd", 5},
};

TEST_F(InputTest, LineInput) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    // The echo starts wherever the cursor is, and the expected row and column hold only for a read
    // that starts at column 1 of an empty row 1.
    gvtest::reset_platform();
    type_keys(c.keys);
    EXPECT_EQ(read_or_fail([&] { return terminal::line_input(c.control, c.max); }), c.line);
    EXPECT_EQ(screen_row_trimmed(1), c.row1);
    EXPECT_EQ(platform::where_x(), c.end_col);
    // Shows that the read took all its keys, a dropped one and the scan code of an ignored
    // extended key included.
    EXPECT_EQ(platform::keys_waiting(), 0u);
  }
}

TEST_F(InputTest, LineInputShowsStarsBeforeTheFirstKey) {
  // No key comes: the harness ends the wait, after the initial content is drawn.
  EXPECT_THROW(terminal::line_input("abc@ATRSK", 10), platform::ProgramEnd);
  EXPECT_EQ(screen_row_trimmed(1), "***");
}

TEST_F(InputTest, EveryKeyTakenResetsTheInactivityCount) {
  // Starts away from 0 so that the 0 expected below can only come from a reset during the read.
  terminal::session().inactivity_count = 7;
  type_keys("a\r");
  terminal::line_input("", 5);
  EXPECT_EQ(terminal::session().inactivity_count, 0);
}

// key_input(control) with the keys typed beforehand.
struct KeyCase {
  const char* name;
  std::string control;
  std::string keys;
  // The key as typed, so 'n' and 'N' are different answers; a default taken by Enter is a capital.
  uint8_t answer;
  std::string row1;
  // Also tells apart what the trimmed row hides: @WENTER redraws "No " with its blank and stops at
  // 4, while the plain read writes "No" and stops at 3.
  int end_col;
};

// With both defaults "YesNo " is drawn and the cursor stands at 7. Enter steps back three cells to
// 4, where the answer N and its "o" are written: "YesNo", cursor at 6.
const KeyCase kKeyCases[] = {
    {"@NOECHO keeps lower case", "@NOECHO", "a", 'a', "", 1},
    {"@NOECHO Esc", "@NOECHO", "\x1B", 27, "", 1},
    {"@NOECHO key 7 is 250", "@NOECHO", "\a", 250, "", 1},
    {"@NOECHO ignores Backspace", "@NOECHO", "\bx", 'x', "", 1},
    {"@noecho in lower case", "@noecho", "a", 'a', "", 1},
    {"a plain key is echoed", "", "a", 'a', "a", 2},
    {"@YESNO@DEFY Enter", "@YESNO@DEFY", "\r", 'Y', "Yes", 4},
    {"@YESNO@DEFY lower n stays alone", "@YESNO@DEFY", "n", 'n', "n", 2},
    {"@YESNO@DEFY upper N is completed", "@YESNO@DEFY", "N", 'N', "No", 3},
    {"@YESNO@DEFY lower y stays alone", "@YESNO@DEFY", "y", 'y', "y", 2},
    {"@YESNO@DEFN Enter", "@YESNO@DEFN", "\r", 'N', "No", 3},
    {"@CAPYN in lower case", "@yesno@defy@capyn", "\r", 'Y', "YES", 4},
    {"@CAPYN after N", "@YESNO@DEFY@CAPYN", "N", 'N', "NO", 3},
    {"mixed-case words", "@YesNo@DefY", "\r", 'Y', "Yes", 4},
    {"both defaults answer N", "@YESNO@DEFY@DEFN", "\r", 'N', "YesNo", 6},
    {"@DEFY without @YESNO", "@DEFY", "\r", 'Y', "Y", 2},
    {"@NOECHO shows the field but returns the key", "@YESNO@DEFY@NOECHO", "n", 'n', "Yes", 4},
    {"@NOWAIT with a key waiting", "@NOWAIT", "x", 'x', "x", 2},
    {"@WENTER answers the last key", "@WENTER", "ab\r", 'b', "", 1},
    {"@wenter in lower case", "@wenter", "ab\r", 'b', "", 1},
    {"@WENTER@YESNO redraws No", "@WENTER@YESNO@DEFY", "n\r", 'n', "No", 4},
    {"@WENTER@YESNO redraws Yes", "@WENTER@YESNO@DEFN", "y\r", 'y', "Yes", 4},
    {"@WENTER default", "@WENTER@DEFY", "\r", 'Y', "Yes", 4},
    {"@WENTER takes out a given @RKEY", "@WENTER@RKEY", "ab\r", 'b', "", 1},
    {"@UPPERC reaches the line", "@UPPERC@NOECHO", "a", 'A', "", 1},
    {"@ATRSK echo is replaced by the answer", "@ATRSK", "a", 'a', "a", 2},
    {"@CS reaches the line: Backspace is a key", "@CS@NOECHO", "\b", 8, "", 1},
    {"@CS reaches the line: 7 stays 7", "@CS@NOECHO", "\a", 7, "", 1},
};

TEST_F(InputTest, KeyInput) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    // The words parsed from the last control text outlive this reset, being kept in a static
    // inside input.cpp. Neighbouring cases with the same control text therefore read them from
    // there, and a different text replaces them.
    gvtest::reset_platform();
    type_keys(c.keys);
    EXPECT_EQ(read_or_fail([&] { return terminal::key_input(c.control); }), c.answer);
    EXPECT_EQ(screen_row_trimmed(1), c.row1);
    EXPECT_EQ(platform::where_x(), c.end_col);
    EXPECT_EQ(platform::keys_waiting(), 0u);
  }
}

TEST_F(InputTest, ExtendedKeyIsZeroThenItsScanCode) {
  gvtest::type_extended(platform::scan::Up);
  EXPECT_EQ(terminal::key_input("@NOECHO"), 0);
  // key_input reads lines of at most one character under @RKEY, so the 0 fills the line and ends
  // the read with the scan code still queued. The next call takes that code as an ordinary key.
  EXPECT_EQ(platform::keys_waiting(), 1u);
  EXPECT_EQ(terminal::key_input("@NOECHO"), platform::scan::Up);
  EXPECT_EQ(screen_row_trimmed(1), "");
}

TEST_F(InputTest, NoWaitWithoutAKeyReturnsZeroAndDrawsNothing) {
  for (const char* control : {"@NOWAIT", "@nowait@YESNO@DEFY"}) {
    SCOPED_TRACE(control);
    gvtest::reset_platform();
    // Taken after the reset, which may itself touch the screen. The second control text would draw
    // "Yes" if the check for a waiting key came after the drawing of the default.
    const uint64_t changes = platform::video().changes;
    EXPECT_EQ(terminal::key_input(control), 0);
    EXPECT_EQ(platform::video().changes, changes);
  }
}

TEST_F(InputTest, LocalCancelsNoWait) {
  // It waits for a key; none comes, so the harness ends the wait.
  try {
    terminal::key_input("@NOWAIT@LOCAL");
    FAIL() << "returned without a key";
  } catch (const platform::ProgramEnd& e) {
    // The code tells running out of input from any other end of the program.
    EXPECT_EQ(e.code, platform::kExitInputEnded);
  }
}

}  // namespace
