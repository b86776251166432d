/*
 * Shows a sorted name list in a box of nine rows and lets the user choose an entry with the keys.
 * A list and its letter index are opened first; a loop then draws the visible rows, reads one key,
 * moves the cursor and the window, and brings the window back into range before the next drawing.
 * Entries are read from the list again for each drawing, so a read error can come up in the middle
 * of picking. Such errors all end in one handler, which shows them and answers with the starting
 * value.
 */
#include "editor/lookup.h"

#include <algorithm>
#include <string>

#include "editor/value.h"
#include "platform/glyphs.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/video.h"
#include "sorter/name_list.h"
#include "terminal/pipe.h"
#include "terminal/text.h"

namespace editor {

namespace {

namespace colour = terminal::colour;

constexpr int kRows = 9;
constexpr int kBoxCol = 15;
constexpr int kBoxTop = 10;
constexpr int kNameWidth = 40;

void draw_box() {
  namespace glyph = platform::glyph;
  platform::goto_xy(kBoxCol, kBoxTop);
  terminal::pipe_write(colour::kLightBlue + std::string(1, glyph::kDownSingleRightDouble) +
                       std::string(kNameWidth, glyph::kDoubleHorizontal) + glyph::kDownSingleLeftDouble);
  for (int r = 0; r < kRows; ++r) {
    platform::goto_xy(kBoxCol, kBoxTop + 1 + r);
    terminal::pipe_write(glyph::kVertical + terminal::spaces(kNameWidth) + glyph::kVertical);
  }
  platform::goto_xy(kBoxCol, kBoxTop + 1 + kRows);
  terminal::pipe_write(glyph::kUpRight + std::string(kNameWidth, glyph::kHorizontal) + glyph::kUpLeft);
}

// The list could not be read: say so in the box and wait for a key.
void show_list_error(int n, const platform::RunError& e) {
  draw_box();
  platform::goto_xy(kBoxCol + 2, kBoxTop + 2);
  terminal::pipe_write(colour::kLightRed +
                       terminal::pad_to_width("Name list " + std::to_string(n) + " cannot be read:", 38));
  platform::goto_xy(kBoxCol + 2, kBoxTop + 4);
  terminal::pipe_write(colour::kWhite + terminal::pad_to_width(platform::dos_error_text(e.code), 38));
  platform::goto_xy(kBoxCol + 2, kBoxTop + 5);
  // The file's name and what failed, cut to the box.
  terminal::pipe_write(colour::kLightCyan + terminal::pad_to_width(terminal::with_literal_bars(e.what), 38));
  platform::goto_xy(kBoxCol + 2, kBoxTop + 8);
  terminal::pipe_write(std::string(colour::kLightCyan) + "Press any key");
  wait_any_key();
}

// Both cursor and window are positions counted from 0; window is the entry in the top row. For an
// empty list both stay 0, although there is no entry 0.
struct Picker {
  sorter::ListReader list;
  sorter::LetterSlots slots{};
  int32_t count = 0;
  int32_t cursor = 0;
  int32_t window = 0;
};

// The order matters for lists shorter than the box: with 3 entries the first step gives 3 - 9 = -6
// and the second lifts it to 0.
void clamp_window(Picker& p) {
  p.window = std::min(p.window, p.count - kRows);
  p.window = std::max(p.window, 0);
}

// A position in the list, or 0 for an empty one.
int32_t in_list(const Picker& p, int32_t pos) { return std::clamp(pos, 0, std::max(p.count - 1, 0)); }

void draw_entries(Picker& p) {
  for (int r = 0; r < kRows; ++r) {
    const int32_t pos = p.window + r;
    platform::goto_xy(kBoxCol + 1, kBoxTop + 1 + r);
    // Rows past the end are overwritten with spaces, so that names from an earlier drawing do not
    // stay there.
    if (pos >= p.count) {
      terminal::pipe_write(terminal::spaces(kNameWidth));
      continue;
    }
    const sorter::ListEntry e = sorter::read_entry(p.list, pos);
    platform::set_highlight(pos == p.cursor);
    terminal::pipe_write((pos == p.cursor ? colour::kLightRed : colour::kLightCyan) +
                         terminal::pad_to_width(e.name, kNameWidth));
    platform::set_highlight(false);
  }
}

PickResult run_picker(Picker& p, int selector, uint16_t start) {
  p.count = p.list.count;
  for (int32_t pos = 0; pos < p.count; ++pos) {
    // Compared as 16 bits, so a record number of -1 matches a start of 0xFFFF. The first match
    // wins; without one the cursor stays on the first entry.
    if (static_cast<uint16_t>(sorter::read_entry(p.list, pos).number) == start) {
      p.cursor = pos;
      p.window = pos;
      break;
    }
  }
  clamp_window(p);
  draw_box();
  for (;;) {
    draw_entries(p);
    const Key k = read_editor_key();
    // A scan code can have the same value as a letter, so it is not changed to upper case, and the
    // letter test below leaves extended keys out.
    const uint8_t c = k.extended ? k.code : upper_letter(k.code);
    if (!k.extended && c >= 'A' && c <= 'Z') {
      // The slot comes from a separate index file and may point past the list, so it is limited to
      // the last entry.
      p.cursor = in_list(p, p.slots[c - 'A']);
      p.window = p.cursor;
    } else if (!k.extended && c == kEsc) {
      return {start, false};
    } else if (k.extended) {
      switch (c) {
        case platform::scan::Home:
          p.cursor = 0;
          p.window = 0;
          break;
        case platform::scan::Up:
          if (p.cursor > 0) {
            --p.cursor;
            if (p.cursor < p.window) --p.window;
          }
          break;
        case platform::scan::PgUp:
          if (p.cursor >= 8) {
            p.cursor -= 8;
            // This can go below 0: from cursor 12 with window 5 the cursor lands on 4 and the
            // window on -3, which the clamp after the switch turns into 0.
            if (p.cursor < p.window) p.window -= 8;
          } else {
            p.cursor = 0;
            p.window = 0;
          }
          break;
        case platform::scan::End:
          p.cursor = in_list(p, p.count - 1);
          p.window = p.count - kRows;
          break;
        case platform::scan::Down:
          if (p.cursor < p.count - 1) {
            ++p.cursor;
            if (p.cursor > p.window + kRows - 1) ++p.window;
          }
          break;
        case platform::scan::PgDn:
          if (p.cursor < p.count - 8) {
            p.cursor += 8;
            if (p.cursor > p.window + kRows - 1) p.window += 8;
          } else {
            p.cursor = in_list(p, p.count - 1);
            p.window = p.count - kRows;
          }
          break;
        case platform::scan::Right:
          // An empty list has nothing to choose.
          if (p.count > 0) {
            const sorter::ListEntry e = sorter::read_entry(p.list, p.cursor);
            // The cast keeps the bits of a negative record number, so -1 is answered as 0xFFFF.
            return {selector == kPickBlock ? e.block : static_cast<uint16_t>(e.number), true};
          }
          break;
        case platform::scan::Left: return {start, false};
        default: break;
      }
    }
    clamp_window(p);
  }
}

}  // namespace

PickResult name_picker(int n, int selector, uint16_t start) {
  // Whatever goes wrong with the list (missing, short, unreadable), the
  // editor stays: ending the program would lose the unsaved working copy.
  try {
    Picker p;
    p.slots = sorter::read_index(n);
    p.list = sorter::open_list(n);
    return run_picker(p, selector, start);
  } catch (const platform::RunError& e) {
    show_list_error(n, e);
    return {start, false};
  }
}

}  // namespace editor
