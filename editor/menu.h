// The main menu: thirteen entries in a frame, a highlight moved by the cursor
// and paging keys, cursor right opens the entry, Esc or "Quit" leaves.
#pragma once

namespace editor {

constexpr int kMenuEntries = 13;

// Returns when the user leaves the menu.
void main_menu();

// Opens the editor of a data entry (1-11); returns when the user leaves it.
void open_editor(int entry);

// Tests put their own opener in to see the menu alone; nullptr: open_editor.
using EntryOpener = void (*)(int entry);
void set_entry_opener(EntryOpener opener);

}  // namespace editor
