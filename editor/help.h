// The Help screen of the main menu, and the one table of the editor's keys
// that it shows; gvedit(1)'s KEY SUMMARY is made from the same table when the
// manual is built (man_keys), so the two always say the same.
#pragma once
#include <span>
#include <string>
#include <vector>

namespace editor {

struct KeyLine {
  const char* keys;  // at most kHelpKeysWidth characters
  const char* does;  // at most kHelpDoesWidth characters
};

struct KeySection {
  const char* title;
  std::span<const KeyLine> lines;
};

constexpr int kHelpKeysWidth = 14;
constexpr int kHelpDoesWidth = 54;

// The keys of every screen, screen by screen.
std::span<const KeySection> key_sections();

// The table as lines of text, 2 + 14 + 1 + 54 columns at most: a section's
// title, then its keys indented, a blank line between sections. The screen
// pages these lines; the manual prints them as they are.
std::vector<std::string> key_summary_lines();

// 80x25 in the record editors' frame; PgUp/PgDn go through the pages, Esc
// goes back (F1 draws the screen again).
void help_screen();

}  // namespace editor
