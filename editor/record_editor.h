// The record editors: browse and change records field by field. Each returns
// when the user leaves its screen.
#pragma once

namespace editor {

void edit_records(int record_type);  // record types 1-8 and 10 of QFHUPDAT.DAT
void edit_texts();                   // record type 9
void edit_players();                 // QFHUSERS.DAT

// The record editors' frame, the title in its top line: what the other
// full screens of the editor (Help) are drawn in too.
void draw_editor_frame(const char* title);

}  // namespace editor
