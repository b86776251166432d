// Field values on the editor's screens: the value entry and the field edit,
// and the display forms with the open editor's character base (the forms
// themselves are in field_forms.h). Also the editor program's own state, kept
// in one place: the character base of the open editor and the cancel flag of
// the last value entry.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "fields/field_forms.h"
#include "fields/layout.h"

namespace editor {

struct EditorState {
  int character_base = 0;  // 32 while the texts editor is open, else 0
  int record_type = 0;     // the open editor's type: 1-10, 11 for players
  bool cancelled = false;  // the last value entry was answered with an empty line
  bool show_names = false; // F6: names beside reference values, for the rest of the run
  bool ask_to_save = false;  // --ask: a changed working copy is marked, and leaving it asks
};
EditorState& editor_state();

constexpr uint8_t kEsc = 27;

// One key as the editors read it: key_input with "@NOECHO"; an extended key
// is the 0 and the scan code of the second read.
struct Key {
  bool extended = false;
  uint8_t code = 0;
};
Key read_editor_key();
uint8_t upper_letter(uint8_t c);
// "Wait for any key": an extended key is taken whole, so that its scan code
// is not read afterwards as a key of its own.
void wait_any_key();

// The forms of field_forms.h with the open editor's character base.
std::string display_form(updfile::BlockView block, const fields::Descriptor& d);
std::string edit_form(updfile::BlockView block, const fields::Descriptor& d);
int32_t field_number(updfile::BlockView block, const fields::Descriptor& d);

enum PromptKind { kPromptNewValue = 1, kPromptGoto = 2, kPromptExtract = 3 };
// The prompt on row 23 and an answer box of width characters on row 24.
std::string value_entry(int width, int prompt_kind);

// The field edit behind F2, F4 and Space: LookUp picks the value by name
// where the field's name asks for it (F2, Space), AskValue always asks for a
// value (F4).
enum class EditMode { AskValue, LookUp };
void field_edit(int record_type, updfile::BlockSpan block, const fields::Descriptor& d, EditMode mode);

}  // namespace editor
