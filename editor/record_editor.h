// The record editors: browse and change records field by field. Each returns
// when the user leaves its screen.
#pragma once
#include <cstdint>
#include <string>

namespace editor {

void edit_records(int record_type);  // record types 1-8 and 10 of QFHUPDAT.DAT
void edit_texts();                   // record type 9
void edit_players();                 // QFHUSERS.DAT

// Opens the record that block `block` starts, of kind 1-11, in its kind's
// editor as the menu opens it, with the cursor on field `field`; returns
// when the user leaves it, the editor it was opened from getting back its
// character base and texts layout. "" when it was opened; otherwise why not
// (the block holds no such record now, too many are open), for the screen.
std::string open_record(int kind, int32_t block, int field);

// The record editors' frame, the title in its top line: what the other
// full screens of the editor (Help) are drawn in too.
void draw_editor_frame(const char* title);

}  // namespace editor
