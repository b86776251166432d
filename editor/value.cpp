#include "editor/value.h"

#include <algorithm>

#include "editor/lookup.h"
#include "platform/glyphs.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "terminal/input.h"
#include "terminal/pipe.h"
#include "terminal/session.h"
#include "terminal/text.h"

namespace editor {

namespace {

namespace colour = terminal::colour;
namespace glyph = platform::glyph;

// A value entry's box shows at most this many characters (columns 3-79 of
// row 24, between the box's ends at columns 2 and 80); a wider answer is shown
// through a window that follows the cursor, with the line editor's marks.
constexpr int kEntryView = 77;
int g_entry_width = 0;  // the answer's most characters, while a window is shown

// The left end of the box, in the box's colour.
std::string box_left_end() { return colour::kLightBlue + std::string(1, glyph::kVerticalLeft); }

void show_entry_window(const std::string& line) {
  const int length = static_cast<int>(line.size());
  const int first = std::max(1, length + 2 - kEntryView);  // the cursor, after the last character, in view
  platform::set_highlight(false);
  platform::goto_xy(2, 24);
  terminal::pipe_write(colour::kLightBlue + std::string(1, first > 1 ? glyph::kPointerLeft : glyph::kVerticalLeft));
  platform::goto_xy(80, 24);
  terminal::pipe_write(
      std::string(1, first + kEntryView - 1 < g_entry_width ? glyph::kPointerRight : glyph::kVerticalRight));
  platform::set_highlight(true);
  std::string view;
  for (int pos = first; pos < first + kEntryView; ++pos)
    view += pos <= length ? line[static_cast<size_t>(pos - 1)] : ' ';
  platform::goto_xy(3, 24);
  terminal::pipe_write(colour::kLightCyan + terminal::with_literal_bars(view));
  platform::goto_xy(3 + length + 1 - first, 24);
}

// A number field takes only a number that fits it; a single space nullifies
// it; a text field takes any answer (cut to its width).
std::string refusal_of_answer(const std::string& line, const void* context) {
  const fields::Descriptor& d = *static_cast<const fields::Descriptor*>(context);
  if (d.width != 1 && d.width != 2 && d.width != 4) return {};
  if (line == " ") return {};
  const fields::NumberFit fit = fields::fit_number(line, d.width);
  return fit.fits() ? std::string() : fields::fit_refusal(fit, line, d.name);
}

}  // namespace

Key read_editor_key(Pastes pastes) {
  for (;;) {
    const uint8_t k = terminal::key_input("@NOECHO");
    Key key;
    if (k != 0) {
      key.code = k;
      return key;
    }
    key.extended = true;
    key.code = terminal::key_input("@NOECHO");
    if (key.code != platform::scan::PasteBegin) return key;
    Key paste;
    paste.pasted = true;
    for (;;) {
      const uint8_t c = terminal::key_input("@NOECHO");
      if (c != 0) {
        paste.text += static_cast<char>(c);
      } else if (terminal::key_input("@NOECHO") == platform::scan::PasteEnd) {
        break;
      }
    }
    if (pastes == Pastes::Taken) return paste;
  }
}

uint8_t upper_letter(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

void wait_any_key() { read_editor_key(); }

std::string display_form(updfile::BlockView block, const fields::Descriptor& d) {
  return fields::display_form(block, d, editor_state().character_base);
}

std::string edit_form(updfile::BlockView block, const fields::Descriptor& d) {
  return fields::edit_form(block, d, editor_state().character_base);
}

int32_t field_number(updfile::BlockView block, const fields::Descriptor& d) {
  return fields::field_number(block, d, editor_state().character_base);
}

std::string value_entry(int width, int prompt_kind, AnswerCheck check, const void* context) {
  static const char* const kPrompts[] = {
      "Enter new value, hit Enter to keep old value, or a space to nullify",
      "Enter block # to goto",
      "Enter file name to extract to",
  };
  editor_state().cancelled = false;
  const uint8_t n = static_cast<uint8_t>(width < 0 ? 0 : (width > 255 ? 255 : width));
  if (prompt_kind >= 1 && prompt_kind <= 3) {
    platform::goto_xy(2, 23);
    terminal::pipe_write(colour::kWhite + std::string(kPrompts[prompt_kind - 1]));
  }
  std::string line;
  for (;;) {
    platform::goto_xy(2, 24);
    // The field between the brackets is highlighted while it is entered; the
    // terminal's cursor shows where the typing goes.
    const std::string kept = line;
    if (n <= kEntryView) {
      terminal::pipe_write(box_left_end());
      platform::set_highlight(true);
      terminal::pipe_write(terminal::spaces(n));
      platform::set_highlight(false);
      terminal::pipe_write(glyph::kVerticalRight + std::string(colour::kLightCyan));
      platform::goto_xy(3, 24);
      platform::set_highlight(true);
      terminal::restore_cursor();
      line = terminal::line_input("", n, nullptr, kept);
    } else {
      // The box of n spaces would run past row 24 and scroll the screen.
      terminal::pipe_write(box_left_end());
      platform::set_highlight(true);
      terminal::pipe_write(terminal::spaces(kEntryView));
      g_entry_width = n;
      terminal::restore_cursor();
      line = terminal::line_input("", n, show_entry_window, kept);
    }
    terminal::hide_cursor();
    platform::set_highlight(false);
    if (line.empty()) {
      editor_state().cancelled = true;
      return {};
    }
    const std::string refused = check ? check(line, context) : std::string();
    if (refused.empty()) break;
    platform::goto_xy(2, 23);
    terminal::pipe_write(colour::kLightRed +
                         terminal::with_literal_bars(terminal::pad_to_width(refused, kEntryView + 1)));
  }
  if (line == " ") return {};  // a single space empties the field
  return line;
}

void field_edit(int record_type, updfile::BlockSpan block, const fields::Descriptor& d, EditMode mode) {
  editor_state().cancelled = false;
  // A field of an unknown width, or one that does not lie in the block, is
  // never changed.
  if (!fields::field_usable(d)) return;

  if (mode == EditMode::LookUp) {
    const std::vector<int> lists = fields::lookup_kinds(d.name, updfile::record_type(block), record_type);
    if (!lists.empty()) {
      const int32_t present = field_number(block, d);
      PickResult last;
      for (int n : lists) last = name_picker(n, kPickNumber, static_cast<uint16_t>(present));
      // Not chosen: the field keeps its value (a cancelled picker answers the
      // present value, which a 4-byte or text field could not take back
      // through 16 bits).
      if (!last.chosen || editor_state().cancelled) return;
      fields::store_picked(block, d, last.answer);
      return;
    }
  }

  const std::string answer = value_entry(fields::entry_width(d), kPromptNewValue, refusal_of_answer, &d);
  if (editor_state().cancelled) return;
  fields::store_answer(block, d, answer);
}

}  // namespace editor
