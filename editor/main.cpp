// gvedit: the editor. Start-up checks, the main menu, the closing screen.
#include "editor/check_files.h"
#include "editor/menu.h"
#include "platform/program.h"
#include "platform/world_lock.h"

namespace {

int run_editor(int, char**) {
  platform::hold_world("", "gvedit");
  if (!editor::start_up(editor::kEditorName, editor::CheckFor::Editor)) return editor::kExitFilesMissing;
  editor::main_menu();
  editor::close_down(editor::kEditorName);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramInfo info{"gvedit", "the Grimvale world editor (works in the current directory)", "gvedit"};
  return platform::run_program(info, argc, argv, run_editor);
}
