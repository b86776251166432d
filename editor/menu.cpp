/*
 * Draws a framed list of entries, moves a highlight over it by keys and starts the screen behind
 * the chosen entry. main_menu holds the loop and the selected number; the entry table gives each
 * number its text and what it opens. A screen opened from here draws over the menu and returns,
 * after which the frame is drawn again with the same entry selected. Entry numbers start at 1, so
 * table lookups subtract 1.
 */
#include "editor/menu.h"

#include <cstdint>
#include <string>

#include "editor/find.h"
#include "editor/help.h"
#include "editor/record_editor.h"
#include "editor/value.h"
#include "platform/glyphs.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "terminal/input.h"
#include "terminal/pipe.h"
#include "terminal/text.h"

namespace editor {

namespace {

namespace colour = terminal::colour;

// main_menu acts on Leave itself, before an opener is called; open_editor maps the others to their
// screens.
enum class Opens { Records, Texts, Players, Help, Leave };

struct MenuEntry {
  const char* text;
  Opens opens;
  int record_type;  // for Opens::Records
};

// An entry's place here is its number: it sets the row the entry is drawn on and the value passed
// to the opener, so moving a line renumbers the entries.
constexpr MenuEntry kEntries[kMenuEntries] = {
    {"Edit Actions", Opens::Records, 10},
    {"Edit Classes", Opens::Records, 2},
    {"Edit Items", Opens::Records, 5},
    {"Edit Messages", Opens::Records, 8},
    {"Edit Mobiles", Opens::Records, 7},
    {"Edit Races", Opens::Records, 1},
    {"Edit Rooms", Opens::Records, 3},
    {"Edit Shops", Opens::Records, 4},
    {"Edit Spells", Opens::Records, 6},
    {"Edit Texts", Opens::Texts, 9},
    {"Edit Users", Opens::Players, 0},
    {"Help", Opens::Help, 0},
    {"Quit", Opens::Leave, 0},
};

constexpr int kFrameCol = 29;
constexpr int kFrameTop = 8;

EntryOpener g_opener = nullptr;

void draw_frame() {
  namespace glyph = platform::glyph;
  platform::clear_screen();
  platform::goto_xy(kFrameCol, kFrameTop);
  terminal::pipe_write(colour::kLightBlue + std::string(1, glyph::kDoubleDownRight) +
                       std::string(10, glyph::kDoubleHorizontal) + std::string(10, glyph::kHorizontal) +
                       glyph::kDownLeft);
  // The 13 here and the 14 below must grow with kMenuEntries, or the last entries would be drawn
  // over the bottom line and past it.
  for (int row = kFrameTop + 1; row <= kFrameTop + 13; ++row) {
    platform::goto_xy(kFrameCol, row);
    const char left = row <= kFrameTop + 8 ? glyph::kDoubleVertical : glyph::kVertical;
    terminal::pipe_write(left + terminal::spaces(20) + glyph::kVertical);
  }
  platform::goto_xy(kFrameCol, kFrameTop + 14);
  terminal::pipe_write(glyph::kUpRight + std::string(20, glyph::kHorizontal) + glyph::kUpLeft);
}

void draw_entries(int selected) {
  // All entries are redrawn each time, which also takes the highlight off the entry just left.
  for (int i = 1; i <= kMenuEntries; ++i) {
    platform::goto_xy(kFrameCol + 1, kFrameTop + i);
    platform::set_highlight(i == selected);
    terminal::pipe_write((i == selected ? colour::kLightCyan : colour::kCyan) +
                         terminal::centre(kEntries[i - 1].text, 20));
  }
  platform::set_highlight(false);
}

// A key of the menu; a paste is never read as keys here.
uint8_t read_menu_key(uint8_t& scan_code) {
  const Key k = read_editor_key();
  // An extended key gives 0 and puts its code in scan_code; an ordinary key gives its code and
  // leaves scan_code 0.
  scan_code = k.extended ? k.code : 0;
  return k.extended ? 0 : k.code;
}

}  // namespace

void open_editor(int entry) {
  if (entry < 1 || entry > kMenuEntries) return;
  const MenuEntry& e = kEntries[entry - 1];
  switch (e.opens) {
    case Opens::Records: edit_records(e.record_type); break;
    case Opens::Texts: edit_texts(); break;
    case Opens::Players: edit_players(); break;
    case Opens::Help: help_screen(); break;
    case Opens::Leave: break;
  }
}

void set_entry_opener(EntryOpener opener) { g_opener = opener; }

void main_menu() {
  int selected = 1;
  bool redraw = true;
  bool leave = false;
  while (!leave) {
    if (redraw) {
      draw_frame();
      redraw = false;
    }
    draw_entries(selected);

    uint8_t scan_code = 0;
    uint8_t key = read_menu_key(scan_code);
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 32);
    if (key == 27) {
      leave = true;
    } else if (key == '/') {
      // search is given a way to draw the menu, as it is also called from the record screens,
      // which pass their own.
      search([selected] {
        draw_frame();
        draw_entries(selected);
      });
      redraw = true;
    } else if (key == 0) {
      switch (scan_code) {
        // Up on entry 1 gives 0 and Down on 13 gives 14; the checks after the switch bring both
        // back before the number is used as an index again.
        case platform::scan::Up: --selected; break;
        case platform::scan::Down: ++selected; break;
        case platform::scan::PgUp: selected = 1; break;
        case platform::scan::PgDn: selected = kMenuEntries; break;
        case platform::scan::Right:
          switch (kEntries[selected - 1].opens) {
            case Opens::Leave: leave = true; break;
            default:
              (g_opener ? g_opener : open_editor)(selected);
              redraw = true;  // the editor has drawn its own screen
              break;
          }
          break;
        default: break;
      }
      // No wrap-around.
      if (selected > kMenuEntries) selected = kMenuEntries;
      if (selected < 1) selected = 1;
    }
  }
}

}  // namespace editor
