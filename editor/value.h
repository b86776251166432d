// Field values: bytes of a field to text (display and edit forms) and text
// back to bytes (value entry, field edit, the stores by width). Also the
// editor program's own state, kept in one place: the character base of the
// open editor and the cancel flag of the last value entry.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "editor/layout.h"
#include "updfile/framing.h"

namespace editor {

using BlockView = std::span<const uint8_t, updfile::kBlockSize>;
using BlockSpan = std::span<uint8_t, updfile::kBlockSize>;

struct EditorState {
  int character_base = 0;  // 32 while the texts editor is open, else 0
  int record_type = 0;     // the open editor's type: 1-10, 11 for players
  bool cancelled = false;  // the last value entry was answered with an empty line
};
EditorState& editor_state();

// Character codes the line editor and the display forms use.
constexpr uint8_t kLineBreakShown = 250;  // "·"
constexpr uint8_t kEndMarkShown = 254;    // "■"
constexpr uint8_t kEsc = 27;

// One key as the editors read it: key_input with "@NOECHO"; an extended key
// is the 0 and the scan code of the second read.
struct Key {
  bool extended = false;
  uint8_t code = 0;
};
Key read_editor_key();
uint8_t upper_letter(uint8_t c);
// A text to be shown as it is: every bar doubled into the literal-bar code.
std::string with_literal_bars(std::string_view text);
// "Wait for any key": an extended key is taken whole, so that its scan code
// is not read afterwards as a key of its own.
void wait_any_key();

// Value kinds by width: 1, 2, 4 numbers, 5 or more text; a field that is not
// usable (other widths, outside the block) shows empty and is never changed.
std::string display_form(BlockView block, const Descriptor& d);
// Text fields: w characters, a zero byte shown as the end mark.
std::string edit_form(BlockView block, const Descriptor& d);
// The field's value as a number (its display form read as a number).
int32_t field_number(BlockView block, const Descriptor& d);

// Stores n in the field's own width: 1 byte its low 8 bits, 2 bytes its low
// 16 bits, 4 bytes all 32 bits. Text and unusable fields are left alone.
void store_number(BlockSpan block, const Descriptor& d, int32_t n);

enum PromptKind { kPromptNewValue = 1, kPromptGoto = 2, kPromptExtract = 3 };
// The prompt on row 23 and an answer box of width characters on row 24.
std::string value_entry(int width, int prompt_kind);

// The field edit behind F2, F4 and Space: LookUp picks the value by name
// where the field's name asks for it (F2, Space), AskValue always asks for a
// value (F4).
enum class EditMode { AskValue, LookUp };
void field_edit(int record_type, BlockSpan block, const Descriptor& d, EditMode mode);

}  // namespace editor
