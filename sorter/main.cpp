// gvsort: writes the sorted name lists and their indexes for the editor's
// look-ups, from the update file, the player file and the label tables.
#include "platform/program.h"
#include "platform/world_lock.h"
#include "sorter/sort_run.h"

namespace {
// Runs under the world's lock from start to end. The arguments are not used, and the returned 0 is
// the exit status for written lists.
int body(const platform::Arguments&) {
  // Must come before sort_run: when the lock cannot be had, hold_world leaves by an exception and
  // no list is touched. The empty folder means the current directory. Nothing here gives the lock
  // back; a lock taken with flock ends with the process.
  platform::hold_world("", "gvsort");
  sorter::sort_run();
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  // These texts are written by hand, so a change to the files written, the list numbers or the
  // lock's exit codes has to be repeated here.
  const platform::ProgramInfo info{
      .name = "gvsort",
      .summary = "writes the sorted name lists that gvedit picks names from",
      .usage = "gvsort",
      .about = "Reads the whole update file in the current directory and writes one sorted\n"
               "name list ZKT07-n.SRT and its letter index ZKT07Sn.IDX per run of records\n"
               "(list n for record type n), list 11 from the players of QFHUSERS.DAT when\n"
               "that file exists, and the five label lists 12 to 16. Run it before the\n"
               "first gvedit in a world and again whenever names have changed.\n"
               "gvsort > log keeps its final screen.\n",
      .files = "  QFHUPDAT.DAT               the update file (read only)\n"
               "  QFHUSERS.DAT               the player file, for list 11 (read only)\n"
               "  ZKT07-n.SRT, ZKT07Sn.IDX   written whole, n = 1 to 16\n"
               "  the folder, QFHUPDAT.DAT   locked (flock) for the run: the world's lock\n"
               "  FILE.gvnew-PID-N           a list being written, renamed over FILE when\n"
               "                             whole: a failed run leaves the old list\n"
               "  FILE.gvdate                left by a killed gvedit or gvconv: FILE's\n"
               "                             date is set back at start\n",
      .exit_status = "  0         the lists are written\n"
                     "  73        another program writes the world (it is named on stderr)\n"
                     "  77        the world's lock cannot be taken (why, and what to do, on\n"
                     "            stderr): nothing was changed\n",
  };
  // The work is handed over as a function, to be run by run_program.
  return platform::run_program(info, argc, argv, body);
}
