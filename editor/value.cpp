#include "editor/value.h"

#include "editor/lookup.h"
#include "platform/video.h"
#include "terminal/input.h"
#include "terminal/pipe.h"
#include "terminal/text.h"

namespace editor {

namespace {

EditorState g_state;

}  // namespace

EditorState& editor_state() { return g_state; }

Key read_editor_key() {
  const uint8_t k = terminal::key_input("@NOECHO");
  if (k != 0) return {false, k};
  return {true, terminal::key_input("@NOECHO")};
}

uint8_t upper_letter(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

void wait_any_key() { read_editor_key(); }

std::string with_literal_bars(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '|' ? std::string("|c") : std::string(1, c);
  return out;
}

std::string display_form(BlockView block, const Descriptor& d) {
  return display_form(block, d, g_state.character_base);
}

std::string edit_form(BlockView block, const Descriptor& d) { return edit_form(block, d, g_state.character_base); }

int32_t field_number(BlockView block, const Descriptor& d) { return field_number(block, d, g_state.character_base); }

std::string value_entry(int width, int prompt_kind) {
  static const char* const kPrompts[] = {
      "|\x0F" "Enter new value, hit Enter to keep old value, or a space to nullify",
      "|\x0F" "Enter block # to goto",
      "|\x0F" "Enter file name to extract to",
  };
  g_state.cancelled = false;
  const uint8_t n = static_cast<uint8_t>(width < 0 ? 0 : (width > 255 ? 255 : width));
  if (prompt_kind >= 1 && prompt_kind <= 3) {
    platform::goto_xy(2, 23);
    terminal::pipe_write(kPrompts[prompt_kind - 1]);
  }
  platform::goto_xy(2, 24);
  // The field between the brackets is highlighted while it is entered.
  terminal::pipe_write("|9\xB4");
  platform::set_highlight(true);
  terminal::pipe_write(terminal::spaces(n));
  platform::set_highlight(false);
  terminal::pipe_write("\xC3|\x0B");
  platform::goto_xy(3, 24);
  platform::set_highlight(true);
  const std::string line = terminal::line_input("", n);
  platform::set_highlight(false);
  if (line.empty()) {
    g_state.cancelled = true;
    return {};
  }
  if (line == " ") return {};  // a single space empties the field
  return line;
}

void field_edit(int record_type, BlockSpan block, const Descriptor& d, EditMode mode) {
  g_state.cancelled = false;
  // A field of an unknown width, or one that does not lie in the block, is
  // never changed.
  if (!field_usable(d)) return;

  if (mode == EditMode::LookUp) {
    const std::vector<int> lists = lookup_kinds(d.name, updfile::record_type(block), record_type);
    if (!lists.empty()) {
      const int32_t present = field_number(block, d);
      PickResult last;
      for (int n : lists) last = name_picker(n, kPickNumber, static_cast<uint16_t>(present));
      // Not chosen: the field keeps its value (a cancelled picker answers the
      // present value, which a 4-byte or text field could not take back
      // through 16 bits).
      if (!last.chosen || g_state.cancelled) return;
      store_picked(block, d, last.answer);
      return;
    }
  }

  const std::string answer = value_entry(entry_width(d), kPromptNewValue);
  if (g_state.cancelled) return;
  store_answer(block, d, answer);
}

}  // namespace editor
