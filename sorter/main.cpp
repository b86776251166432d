// gvsort: writes the sorted name lists and their indexes for the editor's
// look-ups, from the update file, the player file and the label tables.
#include "platform/program.h"
#include "platform/world_lock.h"
#include "sorter/sort_run.h"

namespace {
int body(int, char**) {
  platform::hold_world("", "gvsort");
  sorter::sort_run();
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramInfo info{
      "gvsort", "writes the sorted name lists ZKT07-n.SRT and their indexes ZKT07Sn.IDX in the current directory",
      "gvsort"};
  return platform::run_program(info, argc, argv, body);
}
