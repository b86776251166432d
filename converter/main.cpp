// gvconv: carries the update file's records into the game's own data files.
#include "converter/game_file.h"
#include "editor/check_files.h"
#include "platform/program.h"
#include "platform/world_lock.h"
#include "terminal/session.h"

namespace {

int run_converter(int, char**) {
  platform::hold_world("", "gvconv");
  if (!editor::start_up(editor::kConverterName, editor::CheckFor::Converter)) return editor::kExitFilesMissing;
  converter::run_passes();
  terminal::restore_cursor();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramInfo info{"gvconv", "the Grimvale converter: the update file's records into the game data files (current directory)", "gvconv"};
  return platform::run_program(info, argc, argv, run_converter);
}
