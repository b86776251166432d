/*
 * Runs the Help screen on queued keys and reads back the text and colours it leaves, then checks
 * the key table against its width limits. The keys must be queued before the screen is opened and
 * end with Esc (27), since the call returns on nothing else.
 */
#include "editor/help.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/menu.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "testing/harness.h"

namespace {

namespace scan = platform::scan;

class HelpScreen : public gvtest::PlatformTest {};

TEST_F(HelpScreen, FirstPageInTheEditorsFrameAndColours) {
  gvtest::type_key(27);
  editor::help_screen();
  EXPECT_EQ(gvtest::screen_row(1), "╔═══════════════════════════════ Grimvale Help ────────────────────────────────┐");
  EXPECT_EQ(gvtest::screen_row_trimmed(2),
            "║ Main menu                                                                    │");
  EXPECT_EQ(gvtest::screen_row_trimmed(3),
            "║   Up, Down       move the highlight one entry                                │");
  EXPECT_EQ(gvtest::screen_row_trimmed(23),
            "║ PgUp, PgDn: the other pages   Esc: back to the menu              Page 1 of 4 │");
  EXPECT_EQ(gvtest::screen_row(24), "╙──────────────────────────────────────────────────────────────────────────────┘");
  EXPECT_EQ(gvtest::screen_row_trimmed(25), "");
  EXPECT_EQ(gvtest::cell_fg(1, 1), 9);   // the frame
  EXPECT_EQ(gvtest::cell_fg(3, 2), 11);  // a section's title
  // Key rows start at column 3 with two spaces, so the first key is at column 5. What it does
  // starts at 3 + 17 = 20.
  EXPECT_EQ(gvtest::cell_fg(5, 3), 15);  // keys
  EXPECT_EQ(gvtest::cell_fg(20, 3), 3);  // what they do
  EXPECT_EQ(gvtest::cell_fg(3, 23), 9);  // this screen's keys
}

TEST_F(HelpScreen, PgDnAndPgUpGoThroughThePagesAndStopAtTheEnds) {
  // PgUp on page 1 stays there, and three PgDn then reach page 4.
  for (uint8_t s : {scan::PgUp, scan::PgDn, scan::PgDn, scan::PgDn}) gvtest::type_extended(s);
  gvtest::type_key(27);
  editor::help_screen();
  EXPECT_NE(gvtest::screen_row(23).find("Page 4 of 4"), std::string::npos);
  EXPECT_EQ(gvtest::screen_row_trimmed(2),
            "║ Line editor (F5)                                                             │");
  for (uint8_t s : {scan::PgDn, scan::PgDn, scan::PgUp}) gvtest::type_extended(s);
  gvtest::type_keys("q\r");  // other keys do nothing
  gvtest::type_key(27);
  editor::help_screen();  // each opening starts on page 1
  // From page 1 the keys go 2, 3, 2. Had the screen kept page 4 from the opening before, they
  // would have ended on page 3.
  EXPECT_NE(gvtest::screen_row(23).find("Page 2 of 4"), std::string::npos);
  // The ignored q and Enter were read too, not left waiting for the next screen.
  EXPECT_EQ(platform::keys_waiting(), 0u);
}

TEST_F(HelpScreen, EveryKeyOfTheTableIsOnAPage) {
  std::string shown;
  for (int page = 0; page < 4; ++page) {
    // Each round starts from a fresh platform and steps one page further, so the dumps together
    // hold pages 1 to 4.
    gvtest::reset_platform();
    for (int i = 0; i < page; ++i) gvtest::type_extended(scan::PgDn);
    gvtest::type_key(27);
    editor::help_screen();
    shown += gvtest::screen_dump();
  }
  // The blank lines between sections are found in any text, so they pass without proving anything.
  for (const std::string& line : editor::key_summary_lines()) EXPECT_NE(shown.find(line), std::string::npos) << line;
}

// Needs no screen, so it does without the fixture. The widest line allowed is 2 + 14 + 1 + 54 = 71
// characters.
TEST(HelpTable, FitsTheScreenAndTheManual) {
  for (const editor::KeySection& s : editor::key_sections()) {
    EXPECT_LE(std::string(s.title).size(), 2u + editor::kHelpKeysWidth + 1 + editor::kHelpDoesWidth) << s.title;
    for (const editor::KeyLine& k : s.lines) {
      EXPECT_LE(std::string(k.keys).size(), static_cast<size_t>(editor::kHelpKeysWidth)) << k.keys;
      EXPECT_LE(std::string(k.does).size(), static_cast<size_t>(editor::kHelpDoesWidth)) << k.does;
    }
  }
}

}  // namespace
