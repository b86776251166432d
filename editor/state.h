// The editor program's own state, kept in one place: what the open record
// editor is (its character base, its record type, the layout its texts are
// fitted to), the answer of the last value entry, and F6's names.
#pragma once
#include "fields/layout.h"

namespace editor {

struct EditorState {
  int character_base = 0;   // 32 while the texts editor is open, else 0
  int record_type = 0;      // the open editor's type: 1-10, 11 for players
  bool cancelled = false;   // the last value entry was answered with an empty line
  bool show_names = false;  // F6: names beside reference values, for the rest of the run
  bool ask_to_save = false;  // --ask: a changed working copy is marked, and leaving it asks
  bool browse = false;      // --browse: nothing is written, F8 and F10 say so
  // The texts editor's layout: the text layout rule fitted to the text's
  // terminating zero at this position, set when a texts record is shown and
  // when a space inserted into it moves that zero on. 0: none yet.
  int text_end = 0;
};
EditorState& editor_state();

// The layout the open editor lists its record's fields with: the texts
// layout fitted to text_end in the texts editor, the table as loaded in the
// others (table: the open editor's, updfile::kPlayerKind for players).
fields::RecordLayout open_layout(int table);

}  // namespace editor
