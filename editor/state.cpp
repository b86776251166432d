/*
 * Holds the editors' one shared state and picks the texts layout once text_end is set.
 */
#include "editor/state.h"

namespace editor {

namespace {

EditorState g_state;

}  // namespace

EditorState& editor_state() { return g_state; }

fields::RecordLayout open_layout(int table) {
  if (table == fields::kTextsType && g_state.text_end != 0) return fields::texts_layout(g_state.text_end);
  return {table, 0};
}

}  // namespace editor
