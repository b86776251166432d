// Field values on the editor's screens: the value entry and the field edit,
// and the display forms with the open editor's character base (the forms
// themselves are in field_forms.h; the editor's state in editor/state.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/state.h"
#include "fields/field_forms.h"
#include "fields/layout.h"

namespace editor {

constexpr uint8_t kEsc = 27;

// One key as the editors read it: key_input with "@NOECHO"; an extended key
// is the 0 and the scan code of the second read. A terminal's paste is no
// key: read_editor_key reads it to its end and leaves it out, unless the
// caller takes pastes (a typed line), which then get the pasted characters
// (printable ones only) as one Key with pasted set.
struct Key {
  bool extended = false;
  uint8_t code = 0;
  bool pasted = false;
  std::string text;  // what was pasted
};
enum class Pastes { Ignored, Taken };
Key read_editor_key(Pastes pastes = Pastes::Ignored);
uint8_t upper_letter(uint8_t c);
// "Wait for any key": an extended key is taken whole, so that its scan code
// is not read afterwards as a key of its own.
void wait_any_key();

// The forms of field_forms.h with the open editor's character base.
std::string display_form(updfile::BlockView block, const fields::Descriptor& d);
std::string edit_form(updfile::BlockView block, const fields::Descriptor& d);
int32_t field_number(updfile::BlockView block, const fields::Descriptor& d);

enum PromptKind { kPromptNone = 0, kPromptNewValue = 1, kPromptGoto = 2, kPromptExtract = 3 };
// Why an answer cannot be taken, or empty when it can; given the line as
// typed (a single space, the nullify answer, included).
using AnswerCheck = std::string (*)(const std::string& line, const void* context);
// The prompt on row 23 (none for kPromptNone: the caller writes its own) and
// an answer box of width characters on row 24, the
// terminal's cursor shown where the typing goes. With a check, an answer it
// refuses keeps the entry open: the reason on row 23 in place of the prompt,
// the typed text in the box to be corrected (Esc still cancels).
std::string value_entry(int width, int prompt_kind, AnswerCheck check = nullptr, const void* context = nullptr);

// The field edit behind F2, F4 and Space: LookUp picks the value by name
// where the field's name asks for it (F2, Space), AskValue always asks for a
// value (F4).
enum class EditMode { AskValue, LookUp };
void field_edit(int record_type, updfile::BlockSpan block, const fields::Descriptor& d, EditMode mode);

}  // namespace editor
