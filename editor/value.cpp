#include "editor/value.h"

#include <algorithm>

#include "editor/lookup.h"
#include "platform/video.h"
#include "terminal/input.h"
#include "terminal/pipe.h"
#include "terminal/text.h"

namespace editor {

namespace {

EditorState g_state;

// Field bytes as a view; callers have checked field_in_block.
size_t first_byte(const Descriptor& d) { return static_cast<size_t>(d.position) - 1; }

bool is_number_width(uint8_t w) { return w == 1 || w == 2 || w == 4; }

// One stored text byte as the character shown. Only a byte above the base
// holds a character code, so only there is code 10 a line break; a byte from
// 1 up to the base is the character of that code, a 10 among them too.
uint8_t shown_char(uint8_t b, int base) {
  if (b <= base) return b;
  const uint8_t code = static_cast<uint8_t>(b - base);
  return code == 10 ? kLineBreakShown : code;
}

// A value entry's box shows at most this many characters (columns 3-79 of
// row 24, between the box's ends at columns 2 and 80); a wider answer is shown
// through a window that follows the cursor, with the line editor's marks.
constexpr int kEntryView = 77;
int g_entry_width = 0;  // the answer's most characters, while a window is shown

void show_entry_window(const std::string& line) {
  const int length = static_cast<int>(line.size());
  const int first = std::max(1, length + 2 - kEntryView);  // the cursor, after the last character, in view
  platform::goto_xy(2, 24);
  terminal::pipe_write(first > 1 ? "|9\x11" : "|9\xB4");
  platform::goto_xy(80, 24);
  terminal::pipe_write(first + kEntryView - 1 < g_entry_width ? "\x10" : "\xC3");
  std::string out = "|\x0B";
  for (int pos = first; pos < first + kEntryView; ++pos) {
    const char c = pos <= length ? line[pos - 1] : ' ';
    out += c == '|' ? std::string("|c") : std::string(1, c);
  }
  platform::goto_xy(3, 24);
  terminal::pipe_write(out);
  platform::goto_xy(3 + length + 1 - first, 24);
}

void store_bytes(BlockSpan block, const Descriptor& d, const std::string& bytes) {
  const size_t q = first_byte(d);
  for (size_t i = 0; i < bytes.size() && i < d.width; ++i) block[q + i] = static_cast<uint8_t>(bytes[i]);
}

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
  if (!field_usable(d)) return {};
  const size_t q = first_byte(d);
  switch (d.width) {
    case 1: return terminal::number_to_text(platform::get_u8(block, q));
    case 2: return terminal::number_to_text(platform::get_i16(block, q));
    case 4: return terminal::number_to_text(platform::get_i32(block, q));
    default: break;
  }
  std::string out;
  for (size_t i = 0; i < d.width; ++i) {
    const uint8_t b = block[q + i];
    if (b == 0) break;
    out += static_cast<char>(shown_char(b, g_state.character_base));
  }
  return out;
}

std::string edit_form(BlockView block, const Descriptor& d) {
  if (!field_usable(d) || is_number_width(d.width)) return {};
  const size_t q = first_byte(d);
  std::string out;
  for (size_t i = 0; i < d.width; ++i) {
    const uint8_t b = block[q + i];
    out += static_cast<char>(b == 0 ? kEndMarkShown : shown_char(b, g_state.character_base));
  }
  return out;
}

int32_t field_number(BlockView block, const Descriptor& d) { return terminal::text_to_number(display_form(block, d)); }

void store_number(BlockSpan block, const Descriptor& d, int32_t n) {
  if (!field_usable(d)) return;
  const size_t q = first_byte(d);
  switch (d.width) {
    case 1: platform::put_u8(block, q, static_cast<uint8_t>(n)); break;
    case 2: platform::put_u16(block, q, static_cast<uint16_t>(n)); break;
    case 4: platform::put_i32(block, q, n); break;
    default: break;
  }
}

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
  std::string line;
  if (n <= kEntryView) {
    terminal::pipe_write("|9\xB4" + terminal::spaces(n) + "\xC3|\x0B");
    platform::goto_xy(3, 24);
    line = terminal::line_input("", n);
  } else {
    // The box of n spaces would run past row 24 and scroll the screen.
    terminal::pipe_write("|9\xB4" + terminal::spaces(kEntryView));
    g_entry_width = n;
    line = terminal::line_input("", n, show_entry_window);
  }
  if (line.empty()) {
    g_state.cancelled = true;
    return {};
  }
  if (line == " ") return {};  // a single space empties the field
  return line;
}

void field_edit(int record_type, BlockSpan block, const Descriptor& d, int mode) {
  g_state.cancelled = false;
  // A field of an unknown width, or one that does not lie in the block, is
  // never changed.
  if (!field_usable(d)) return;

  if (mode == 1) {
    const std::vector<int> lists = lookup_kinds(d.name, updfile::record_type(block), record_type);
    if (!lists.empty()) {
      const int32_t present = field_number(block, d);
      PickResult last;
      for (int n : lists) last = name_picker(n, kPickNumber, static_cast<uint16_t>(present));
      // Not chosen: the field keeps its value (a cancelled picker answers the
      // present value, which a 4-byte or text field could not take back
      // through 16 bits).
      if (!last.chosen || g_state.cancelled) return;
      const int32_t number = static_cast<int16_t>(last.answer);
      if (is_number_width(d.width)) store_number(block, d, number);
      else platform::put_u16(block, first_byte(d), last.answer);
      return;
    }
  }

  std::string answer;
  switch (d.width) {
    case 1: answer = value_entry(3, kPromptNewValue); break;
    case 2: answer = value_entry(5, kPromptNewValue); break;
    case 4: answer = value_entry(10, kPromptNewValue); break;
    default: answer = value_entry(d.width - 1, kPromptNewValue); break;
  }
  if (g_state.cancelled) return;
  if (is_number_width(d.width)) store_number(block, d, terminal::text_to_number(answer));
  else store_bytes(block, d, terminal::fixed_field(answer, d.width));
}

}  // namespace editor
