/*
 * Keeps the editor's key table and shows it in two ways: as a paged full-screen display and as
 * plain lines of text. The arrays of key rows are gathered into one list of sections, which both
 * ways walk from top to bottom, so the order there is the order a reader sees. For the screen the
 * sections are first cut into pages, then a loop reads keys and draws a page when one is asked
 * for. Nothing here changes while it runs, so each opening begins on the first page.
 */
#include "editor/help.h"

#include <algorithm>

#include "editor/record_editor.h"
#include "editor/value.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "terminal/pipe.h"
#include "terminal/text.h"

namespace editor {

namespace {

namespace colour = terminal::colour;

// Keys that other screens add go into their screen's section here, marked
// "(where available)" where a screen lacks them.
constexpr KeyLine kMenu[] = {
    {"Up, Down", "move the highlight one entry"},
    {"PgUp, PgDn", "to the first entry, to the last (Quit)"},
    {"Right", "open the entry: an editor, this Help, or Quit"},
    {"/", "search the world: a box lists what it finds"},
    {"Esc", "leave the editor"},
};

// With its title this section takes 17 of a page's 21 lines. A section is not split over pages, so
// one that grew past 20 rows would run down into row 23, where this screen's own keys stand.
constexpr KeyLine kRecordEditors[] = {
    {"Left, Right", "the record before, the next (unsaved changes go)"},
    {"Up, Down", "move through the fields"},
    {"PgUp, PgDn", "move eighteen fields"},
    {"Home, End", "to the first field, to the last"},
    {"F2, Space", "edit the field: the picker, or the value entry"},
    {"F3", "find a record by name"},
    {"F4", "edit the field without the picker (not in texts)"},
    {"F5", "the line editor, on a text field"},
    {"F6", "names beside reference values, on or off"},
    {"F7", "what refers to this record (a box)"},
    {"/", "search the world, as in the menu"},
    {"F8", "save the block to the file (not with --browse)"},
    {"F10", "extract the values to a text file (not players)"},
    {"G", "go to a block"},
    {"F1", "draw the screen again"},
    {"Esc, Q", "back to the menu"},
};

constexpr KeyLine kPicker[] = {
    {"a letter", "to the first name that begins with it"},
    {"Up, Down", "one name"},
    {"PgUp, PgDn", "eight names"},
    {"Home, End", "to the first name, to the last"},
    {"Right", "choose the name under the cursor"},
    {"Left, Esc", "cancel: the field keeps its value"},
};

// A row with an empty key column carries more text for the rows above it. The column is still
// padded with spaces, so draw_page doesn't take such a row for a title.
constexpr KeyLine kValueEntry[] = {
    {"characters", "typed into the box (a paste is typed in as text)"},
    {"Backspace", "delete the last character"},
    {"Enter", "store the answer; alone it keeps the old value"},
    {"a space", "and Enter: empty the field (0, or an empty text)"},
    {"Esc", "cancel: the field keeps its value"},
    {"", "a number is decimal or $ and hex, and must fit the"},
    {"", "field; else row 23 says why and the entry stays open"},
};

constexpr KeyLine kLineEditor[] = {
    {"characters", "written over the text at the cursor"},
    {"Left, Right", "move the cursor"},
    {"Del", "write a space at the cursor"},
    {"Ins", "texts: insert a space at the cursor"},
    {"F7, F8, F9", "write an Esc, a line break, an end mark"},
    {"F2", "store the line into the record"},
    {"Esc", "leave the line as it was"},
};

constexpr KeyLine kFindBoxes[] = {
    {"text", "/: records whose text fields hold it, in any case"},
    {"FIELD = N", "/: a number field of that name holds N; also > and <"},
    {"KIND: ...", "/: that kind only (items: PRICE > 500)"},
    {"Up, Down ...", "in the box (PgUp, PgDn eight lines; Home, End)"},
    {"Right", "open the record; leaving it comes back here"},
    {"Left, Esc", "back, the record's changes as they were"},
};

// The last page is exactly full: 8 lines for the line editor, 7 for the boxes and 4 for this
// section, with two blank lines between, make 21. One more row in any of the three moves this
// section to a fifth page, and the tests expect four.
constexpr KeyLine kGoTo[] = {
    {"a number", "the block, counted from the kind's first (1)"},
    {"Enter", "go there; a block that holds no record of the kind"},
    {"", "searches on as Left and Right do"},
};

// The spans point into the arrays above, which last for the whole run, so what key_sections hands
// out stays valid.
constexpr KeySection kSections[] = {
    {"Main menu", kMenu},
    {"Record editors", kRecordEditors},
    {"Picker (a box of nine names)", kPicker},
    {"Value entry (the box on row 24; also go to and extract)", kValueEntry},
    {"Line editor (F5)", kLineEditor},
    {"Where-used (F7) and search (/)", kFindBoxes},
    {"Go to (G)", kGoTo},
};

constexpr int kFirstRow = 2;  // rows 2-22 hold a page, row 23 the keys of this screen
constexpr int kPageRows = 21;
constexpr int kInnerWidth = platform::kScreenCols - 2;

// The summary's lines cut into pages; a section starts a page when it would
// not fit on the one before.
std::vector<std::vector<std::string>> pages() {
  // Starts with one empty page, so that back() has something to refer to from the first section
  // on.
  std::vector<std::vector<std::string>> out(1);
  for (const KeySection& s : kSections) {
    // The section is put together whole before it is placed, because its full height decides which
    // page it goes on.
    std::vector<std::string> block{std::string(s.title)};
    for (const KeyLine& k : s.lines)
      block.push_back("  " + terminal::pad_to_width(k.keys, kHelpKeysWidth) + " " + k.does);
    std::vector<std::string>& page = out.back();
    // The blank line between two sections counts towards the fit. After the menu's 6 lines the
    // record editors would need 6 + 1 + 17 = 24, more than 21, so they start page 2.
    const size_t gap = page.empty() ? 0 : 1;
    if (page.size() + gap + block.size() > static_cast<size_t>(kPageRows)) out.emplace_back();
    // Taken anew, since adding a page may move the vector's elements and leave the earlier
    // reference dangling.
    std::vector<std::string>& into = out.back();
    if (!into.empty()) into.emplace_back();
    into.insert(into.end(), block.begin(), block.end());
  }
  return out;
}

// Tells titles from key rows by the first character alone: a title must not begin with a space,
// and a key row must. The page number counts from 1.
void draw_page(const std::vector<std::string>& page, int number, int count) {
  platform::clear_screen();
  draw_editor_frame("Help");
  for (size_t i = 0; i < page.size(); ++i) {
    const std::string& line = page[i];
    platform::goto_xy(3, kFirstRow + static_cast<int>(i));
    if (line.empty()) continue;
    if (line[0] != ' ') {
      terminal::pipe_write(colour::kLightCyan + terminal::with_literal_bars(line));
      continue;
    }
    // The first 17 characters (indent 2, keys 14, space 1) are white and the rest cyan. Padding
    // makes each key row at least that long.
    const std::string keys = line.substr(0, 2 + kHelpKeysWidth + 1);
    terminal::pipe_write(colour::kWhite + terminal::with_literal_bars(keys) + colour::kCyan +
                         terminal::with_literal_bars(line.substr(keys.size())));
  }
  const std::string where = "Page " + std::to_string(number) + " of " + std::to_string(count);
  platform::goto_xy(3, 23);
  // The left part is padded to what the page number leaves, so the number ends at the same column
  // however many digits it has.
  terminal::pipe_write(colour::kLightBlue +
                       terminal::pad_to_width("PgUp, PgDn: the other pages   Esc: back to the menu",
                                              static_cast<uint8_t>(kInnerWidth - 2 - where.size())) +
                       where);
}

}  // namespace

std::span<const KeySection> key_sections() { return kSections; }

// Builds its rows in the same form as pages() does, but separately: a change to the layout of one
// must be made in the other too, or the test that looks for these lines on the screen fails.
std::vector<std::string> key_summary_lines() {
  std::vector<std::string> out;
  for (const KeySection& s : kSections) {
    if (!out.empty()) out.emplace_back();
    out.emplace_back(s.title);
    for (const KeyLine& k : s.lines) {
      std::string line = "  " + terminal::pad_to_width(k.keys, kHelpKeysWidth) + " " + k.does;
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out.push_back(line);
    }
  }
  return out;
}

void help_screen() {
  const std::vector<std::vector<std::string>> all = pages();
  const int count = static_cast<int>(all.size());
  int page = 1;
  bool redraw = true;
  // A page is drawn on entry, on a change of page and on F1. Keys that do nothing leave the screen
  // untouched.
  for (;;) {
    if (redraw) draw_page(all[static_cast<size_t>(page - 1)], page, count);
    redraw = false;
    const Key k = read_editor_key();
    if (!k.extended) {
      if (k.code == kEsc) return;
      continue;
    }
    switch (k.code) {
      case platform::scan::PgUp:
        // Compared before the page number moves: PgUp on page 1 then draws nothing, as does PgDn
        // on the last page.
        redraw = page > 1;
        page = std::max(1, page - 1);
        break;
      case platform::scan::PgDn:
        redraw = page < count;
        page = std::min(count, page + 1);
        break;
      case platform::scan::F1: redraw = true; break;
      default: break;
    }
  }
}

}  // namespace editor
