// The start-up frame shared by the editor and the converter: the notice
// lines, the banner, and the check of the files they need.
#pragma once
#include <string>
#include <string_view>

namespace editor {

enum class CheckFor { Editor, Converter };  // the converter neither tests nor loads ZKT07-1A.INF

// Tests the needed files, loads or builds the type index, loads the layouts
// and takes the update file's block count. True when a file was missing.
bool check_files(CheckFor who);

void write_notice_lines();  // the four lines at (1,1)
// "Grimvale Editor 98": capitals and digits in "|9", other letters in "|{1}".
std::string two_colour_name(std::string_view name);
void write_banner(std::string_view program_name);  // at (1,10)

}  // namespace editor
