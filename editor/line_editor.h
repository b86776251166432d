// The line editor of text fields (F5): character by character on row 24,
// with the special bytes of the game's texts, and insert space in texts.
#pragma once
#include "editor/value.h"
#include "fields/layout.h"

namespace editor {

// Edits the field in place; only F2 (store) and Ins (insert space, texts)
// change the block. Esc leaves it as it was.
void line_editor(updfile::BlockSpan block, const fields::Descriptor& d);

// Texts records: opens a space at cursor k (1-based in the field), moving the
// rest of the text up by one, and fits the texts layout to the new end (the
// editor state's text_end). False, and the block unchanged, when the text has
// no room left in the block, the cursor is not within the text, or the shift
// of a field before the text would overwrite the text's first byte.
bool insert_space(updfile::BlockSpan block, const fields::Descriptor& d, int k);

// Whether the block is a texts record of the open texts editor.
bool is_texts_record(updfile::BlockView block);

}  // namespace editor
