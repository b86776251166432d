// The start-up frame shared by the editor and the converter: the notice
// lines, the banner, and the check of the files they need.
#pragma once
#include <string>
#include <string_view>

namespace editor {

// The converter neither tests nor loads ZKT07-1A.INF. The browser is the
// editor started with --browse: its block store reads only, and a missing or
// stale type index is built in memory, never written.
enum class CheckFor { Editor, Converter, Browser };

constexpr const char* kEditorName = "Grimvale Editor 98";
constexpr const char* kConverterName = "Grimvale Editor 98 Converter";
constexpr int kExitFilesMissing = 1;

// Tests the needed files, loads or builds the type index, loads the layouts
// and takes the update file's block count. True when a file was missing.
[[nodiscard]] bool check_files(CheckFor who);

void write_notice_lines();  // the four lines at (1,1)
// "Grimvale Editor 98": capitals and digits in light blue, other letters in blue.
std::string two_colour_name(std::string_view name);
void write_banner(std::string_view program_name);  // at (1,10)

// The start of both programs: terminal layer and block store, the opening
// screen and check_files. False when files were missing: the message is on
// the screen, the cursor shape is restored and the program ends with
// kExitFilesMissing.
[[nodiscard]] bool start_up(std::string_view program_name, CheckFor who);
// The editor's end after the main menu: the closing screen and its pause,
// the layout buffer released, the cursor shape restored, the block store
// closed.
void close_down(std::string_view program_name);

// For tests, which run on the fake clock and so cannot watch the screen
// between waits: called each time check_files has written its status field
// or its error line, with the screen as the user would see it then.
using CheckStepHook = void (*)();
void set_check_step_hook(CheckStepHook hook);

}  // namespace editor
