#include "editor/record_editor.h"

namespace editor {

// Until the record editors are built, each entry returns at once.
void edit_records(int) {}
void edit_texts() {}
void edit_players() {}

}  // namespace editor
