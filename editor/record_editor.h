// The record editors: browse and change records field by field. Each returns
// when the user leaves its screen.
#pragma once

namespace editor {

void edit_records(int record_type);  // record types 1-8 and 10 of QFHUPDAT.DAT
void edit_texts();                   // record type 9
void edit_players();                 // QFHUSERS.DAT

}  // namespace editor
