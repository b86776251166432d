#include "editor/line_editor.h"

#include <algorithm>
#include <string>

#include "platform/glyphs.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "terminal/pipe.h"
#include "terminal/session.h"
#include "terminal/text.h"

namespace editor {

namespace {

namespace colour = terminal::colour;
namespace glyph = platform::glyph;

constexpr int kMaxView = 77;  // columns 3-79 of row 24

void write_line(const std::string& line, int first, int view) {
  std::string out = colour::kLightCyan;
  for (int i = 0; i < view; ++i) {
    const int pos = first + i;
    const uint8_t c =
        pos <= static_cast<int>(line.size()) ? static_cast<uint8_t>(line[static_cast<size_t>(pos - 1)]) : ' ';
    if (c == 0 || c == fields::kEndMarkShown)
      out += colour::kLightBlue + (glyph::kSquare + std::string(colour::kLightCyan));
    else if (c == fields::kLineBreakShown)
      out += colour::kLightRed + (glyph::kMiddleDot + std::string(colour::kLightCyan));
    else if (c == '|') out += "|c";  // the bar itself, not a colour code, so the line stays in step
    else out += static_cast<char>(c);
  }
  platform::goto_xy(3, 24);
  terminal::pipe_write(out);
}

}  // namespace

bool is_texts_record(updfile::BlockView block) { return fields::is_texts_record(block, editor_state().record_type); }

bool insert_space(updfile::BlockSpan block, const fields::Descriptor& d, int k) {
  if (!fields::field_in_block(d) || k < 1) return false;
  const int q = d.position;
  int z = 0;  // the end of the text: the first zero from the field on
  for (int pos = q; pos <= updfile::kBlockSize; ++pos) {
    if (block[static_cast<size_t>(pos - 1)] == 0) {
      z = pos;
      break;
    }
  }
  // No end, or an end in the block's last byte: the text cannot grow.
  if (z == 0 || z >= updfile::kBlockSize) return false;
  const int t = q + k - 1;
  if (t > z) return false;  // past the end of the text
  // A field before the text that ends on the byte before it: the shift would
  // put its zero on the text's first byte and so empty the text.
  if (z + 1 == fields::kTextStart) return false;
  for (int pos = z; pos >= t; --pos) block[static_cast<size_t>(pos)] = block[static_cast<size_t>(pos - 1)];
  block[static_cast<size_t>(t - 1)] = ' ';
  // The zero the shift moved ends the text, wherever an earlier zero may lie.
  // A gap opened before the text leaves the text, and so its layout, alone.
  if (z + 1 > fields::kTextStart) editor_state().text_end = z + 1;
  return true;
}

void line_editor(updfile::BlockSpan block, const fields::Descriptor& d) {
  if (!fields::field_usable(d) || !fields::is_text_width(d.width)) return;
  const int w = d.width;
  const int view = std::min(w + 1, kMaxView);
  std::string line = edit_form(block, d);
  int cursor = 1;
  int first = 1;

  platform::goto_xy(2, 23);
  terminal::pipe_write(std::string(colour::kWhite) + "Use the line editor to modify this string");
  platform::goto_xy(2, 24);
  terminal::pipe_write(colour::kLightBlue + (glyph::kVerticalLeft + terminal::spaces(static_cast<uint8_t>(view))) +
                       glyph::kVerticalRight);

  for (;;) {
    if (w > view) {
      platform::goto_xy(2, 24);
      terminal::pipe_write(colour::kLightBlue + std::string(1, first > 1 ? glyph::kPointerLeft : glyph::kVerticalLeft));
      platform::goto_xy(80, 24);
      terminal::pipe_write(std::string(1, first + view - 1 < w ? glyph::kPointerRight : glyph::kVerticalRight));
    }
    write_line(line, first, view);
    platform::goto_xy(cursor - first + 3, 24);
    terminal::restore_cursor();
    const Key k = read_editor_key(Pastes::Taken);
    terminal::hide_cursor();

    auto put = [&](uint8_t c) { line[static_cast<size_t>(cursor - 1)] = static_cast<char>(c); };
    if (k.pasted) {
      // Typed over from the cursor as far as the field goes; the rest is cut.
      for (size_t i = 0; i < k.text.size(); ++i) {
        put(static_cast<uint8_t>(k.text[i]));
        if (cursor == w) break;
        ++cursor;
      }
    } else if (!k.extended) {
      if (k.code == kEsc) return;
      put(k.code);
      if (cursor < w) ++cursor;
    } else {
      switch (k.code) {
        case platform::scan::F2:
          fields::store_line(block, d, line, editor_state().character_base, editor_state().record_type);
          return;
        case platform::scan::F7: put(kEsc); break;
        case platform::scan::F8: put(fields::kLineBreakShown); break;
        case platform::scan::F9: put(fields::kEndMarkShown); break;
        case platform::scan::Left:
          if (cursor > 1) --cursor;
          break;
        case platform::scan::Right:
          if (cursor < w) ++cursor;
          break;
        case platform::scan::Ins:
          if (is_texts_record(block)) insert_space(block, d, cursor);
          line = edit_form(block, d);
          break;
        case platform::scan::Del: put(' '); break;
        default: break;
      }
    }
    if (cursor < first) first = cursor;
    if (cursor > first + view - 1) first = cursor - view + 1;  // follow the cursor to the right
  }
}

}  // namespace editor
