/*
 * Feeds keys to the real menu and checks the screen cells and the entries it opened. The keys are
 * queued before main_menu is called, since it does not return until it has read one that leaves. A
 * fake opener takes the place of the editors and notes each entry number, so no record screen is
 * run. What the menu drew last stays on the screen after it returns, and the checks read it there.
 */
#include "editor/menu.h"

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/video.h"
#include "terminal/pipe.h"
#include "testing/harness.h"
#include "testing/term_model.h"

namespace {

namespace scan = platform::scan;

// A separate copy, not the menu's own table, so that a changed text or order there fails a test.
const char* const kTexts[editor::kMenuEntries] = {
    "Edit Actions", "Edit Classes", "Edit Items", "Edit Messages", "Edit Mobiles", "Edit Races", "Edit Rooms",
    "Edit Shops",   "Edit Spells",  "Edit Texts", "Edit Users",    "Help",         "Quit"};

// Global because an EntryOpener is a plain function pointer and cannot carry a vector with it.
std::vector<int> g_opened;

// Stands in for an editor: draws a screen of its own, as an editor does.
void fake_editor(int entry) {
  g_opened.push_back(entry);
  platform::clear_screen();
  // The literal is split because the "a" that follows is a hex digit and would be read as part of
  // the \x0E escape.
  terminal::pipe_write("|\x0E" "an editor's screen");
}

class MenuTest : public gvtest::PlatformTest {
 protected:
  void SetUp() override {
    gvtest::PlatformTest::SetUp();
    // The list outlives a test, so entries opened by an earlier one must be dropped.
    g_opened.clear();
    editor::set_entry_opener(fake_editor);
  }
  void TearDown() override { editor::set_entry_opener(nullptr); }

  // Runs the menu on the keys, then Esc.
  static void run(const std::vector<uint8_t>& scans, std::string_view ordinary = {}) {
    // The order is ordinary keys, extended keys, then Esc. Without the Esc the menu would run out
    // of keys and end by ProgramEnd.
    gvtest::type_keys(ordinary);
    for (uint8_t s : scans) gvtest::type_extended(s);
    gvtest::type_key(27);
    editor::main_menu();
  }

  // The entry drawn highlighted; 0 when none or more than one is.
  static int highlighted() {
    int found = 0;
    for (int i = 1; i <= editor::kMenuEntries; ++i) {
      // Column 35 lies inside the 20 cells of every entry. The blanks around a text carry the
      // entry's colour too, so this also works for "Quit", which starts at column 38.
      const int fg = gvtest::cell_fg(35, 8 + i);
      // -1 marks that a second highlighted entry was found; the return turns it into 0.
      if (fg == 11) found = found ? -1 : i;
      else if (fg != 3) return 0;
    }
    return found < 0 ? 0 : found;
  }
};

TEST_F(MenuTest, FrameAndEntries) {
  run({});
  EXPECT_EQ(gvtest::screen_text_at(29, 8, 22), "╔══════════──────────┐");
  for (int r = 9; r <= 16; ++r) EXPECT_EQ(gvtest::screen_text_at(29, r, 1) + gvtest::screen_text_at(50, r, 1), "║│") << r;
  for (int r = 17; r <= 21; ++r) EXPECT_EQ(gvtest::screen_text_at(29, r, 1) + gvtest::screen_text_at(50, r, 1), "││") << r;
  EXPECT_EQ(gvtest::screen_text_at(29, 22, 22), "└────────────────────┘");
  for (int c = 29; c <= 50; ++c) {
    EXPECT_EQ(gvtest::cell_fg(c, 8), 9) << c;
    EXPECT_EQ(gvtest::cell_fg(c, 22), 9) << c;
  }
  EXPECT_EQ(gvtest::cell_fg(29, 15), 9);
  EXPECT_EQ(gvtest::cell_fg(50, 20), 9);
  for (int i = 1; i <= editor::kMenuEntries; ++i) {
    const std::string text = kTexts[i - 1];
    // An odd blank goes to the right: "Edit Messages" has 13 characters, so 3 blanks stand before
    // it and 4 after.
    const size_t left = (20 - text.size()) / 2;
    EXPECT_EQ(gvtest::screen_text_at(30, 8 + i, 20), std::string(left, ' ') + text + std::string(20 - left - text.size(), ' '));
    EXPECT_EQ(gvtest::cell_fg(30 + static_cast<int>(left), 8 + i), i == 1 ? 11 : 3) << text;
  }
  for (int r : {1, 7, 23, 24}) EXPECT_EQ(gvtest::screen_row_trimmed(r), "") << r;
}

struct KeysCase {
  const char* what;
  std::vector<uint8_t> scans;
  int selected;
};

class MenuKeysTest : public MenuTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(MenuKeysTest, MovesTheHighlightWithoutWrapping) {
  run(GetParam().scans);
  EXPECT_EQ(highlighted(), GetParam().selected) << gvtest::screen_dump();
  EXPECT_TRUE(g_opened.empty());
}

// The highlight starts on 1, so twelve downs just reach 13, while PgDn and two more downs would
// pass it and must stay there.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeysTest,
    ::testing::Values(
        KeysCase{"nothing", {}, 1}, KeysCase{"down", {scan::Down}, 2},
        KeysCase{"down down up", {scan::Down, scan::Down, scan::Up}, 2}, KeysCase{"up on the first", {scan::Up}, 1},
        KeysCase{"page down", {scan::PgDn}, 13}, KeysCase{"down on the last", {scan::PgDn, scan::Down, scan::Down}, 13},
        KeysCase{"page up", {scan::PgDn, scan::Up, scan::PgUp}, 1},
        KeysCase{"twelve downs", std::vector<uint8_t>(12, scan::Down), 13},
        KeysCase{"other keys", {scan::Down, scan::Left, scan::Home, scan::End, scan::F1, scan::F2, scan::Ins}, 2}),
    [](const auto& param_info) { return gvtest::case_name(param_info.param.what); });

// Without colour (NO_COLOR) the entry the cursor is on is still told from
// the others: in reverse video, as is no other.
TEST_F(MenuTest, WithoutColourTheHighlightIsReverseVideo) {
  for (const platform::Charset charset : {platform::Charset::Utf8, platform::Charset::Ascii}) {
    run({scan::Down, scan::Down});
    const gvtest::TermModel term = gvtest::render_video({platform::ColourMode::None, charset});
    for (int i = 1; i <= editor::kMenuEntries; ++i) {
      // The terminal model counts from 0 and the menu's screen from 1: column 34 here is 35 there,
      // the first letter of "Edit Items".
      const std::string look = gvtest::mono_look_of(term.at(8 + i - 1, 34));
      SCOPED_TRACE(kTexts[i - 1]);
      if (i == 3) {
        EXPECT_EQ(look, "plain bold reverse");
        EXPECT_TRUE(term.at(8 + i - 1, 29).reverse);  // the blanks around the text too
      } else {
        EXPECT_EQ(look, "plain");
        EXPECT_NE(term.row_text(8 + i - 1).find(kTexts[i - 1]), std::string::npos);
      }
    }
  }
}

TEST_F(MenuTest, OrdinaryKeysDoNothing) {
  // Moves to entry 2 first, so that a key which jumped back to the first entry would show.
  gvtest::type_extended(scan::Down);
  run({}, "aZ5 \r\x08q");
  EXPECT_EQ(highlighted(), 2);
  EXPECT_TRUE(g_opened.empty());
}

TEST_F(MenuTest, EscapeLeavesOnAnyEntry) {
  for (int downs = 0; downs < editor::kMenuEntries; ++downs) {
    // Each round starts afresh, so that highlighted() cannot pass on what the round before drew.
    gvtest::reset_platform();
    run(std::vector<uint8_t>(static_cast<size_t>(downs), scan::Down));
    EXPECT_EQ(highlighted(), downs + 1);
    EXPECT_EQ(platform::keys_waiting(), 0u);
  }
}

TEST_F(MenuTest, CursorRightOnQuitLeaves) {
  // Queued by hand, as run() would add an Esc and so hide a menu that ignored Quit.
  gvtest::type_extended(scan::PgDn);
  gvtest::type_extended(scan::Right);
  EXPECT_NO_THROW(editor::main_menu());  // no Esc queued: it left on Quit
  EXPECT_TRUE(g_opened.empty());
}

TEST_F(MenuTest, CursorRightOnHelpOpensTheHelpScreenAndTheMenuComesBack) {
  run({scan::PgDn, scan::Up});
  // Taken after the same moves with nothing opened, as the measure for the whole screen once Help
  // has been opened and left.
  const std::string without = gvtest::screen_dump();
  gvtest::reset_platform();
  run({scan::PgDn, scan::Up, scan::Right});
  EXPECT_EQ(g_opened, std::vector<int>{12});
  EXPECT_EQ(gvtest::screen_dump(), without);  // drawn anew, Help still highlighted
}

TEST_F(MenuTest, EachDataEntryOpensItsEditorAndTheMenuComesBack) {
  std::vector<uint8_t> scans;
  // Right opens entry i and Down goes on to i + 1, so the eleventh pair ends on entry 12.
  for (int i = 1; i <= 11; ++i) {
    scans.push_back(scan::Right);
    scans.push_back(scan::Down);
  }
  run(scans);
  EXPECT_EQ(g_opened, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(highlighted(), 12);
}

TEST_F(MenuTest, AfterAnEditorTheFrameIsDrawnAnewAndTheEntryKept) {
  run({scan::Down, scan::Down, scan::Down, scan::Down, scan::Down, scan::Right});
  EXPECT_EQ(g_opened, std::vector<int>{6});
  EXPECT_EQ(gvtest::screen_row_trimmed(1), "");  // the editor's screen is cleared
  EXPECT_EQ(gvtest::screen_text_at(29, 8, 22), "╔══════════──────────┐");
  EXPECT_EQ(gvtest::screen_text_at(29, 22, 22), "└────────────────────┘");
  EXPECT_EQ(highlighted(), 6);
  EXPECT_EQ(gvtest::cell_fg(29, 8), 9);
}

TEST_F(MenuTest, WithoutKeysTheWaitEndsTheProgram) {
  // Caught by hand rather than with EXPECT_THROW, so that the exit code can be checked too.
  try {
    editor::main_menu();
    FAIL() << "menu returned";
  } catch (const platform::ProgramEnd& e) {
    EXPECT_EQ(e.code, platform::kExitInputEnded);
  }
}

}  // namespace
