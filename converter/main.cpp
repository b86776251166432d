// gvconv: carries the update file's records into the game's own data files.
#include "converter/game_file.h"
#include "editor/check_files.h"
#include "platform/program.h"
#include "platform/world_lock.h"
#include "terminal/session.h"

namespace {

// The world's lock is taken before start_up looks at the files, so the check and the passes run
// under one hold. Taking it later would let another program that uses the lock change a file
// between its check and its rewriting.
int run_converter(const platform::Arguments&) {
  platform::hold_world("", "gvconv");
  // A failed check leaves here, before run_passes, so no record is converted when files are
  // missing.
  if (!editor::start_up(editor::kConverterName, editor::CheckFor::Converter)) return editor::kExitFilesMissing;
  converter::run_passes();
  // run_passes hands back no result, so a run that gets this far ends with 0 even if a pass gave a
  // warning, as the exit status text below says.
  terminal::restore_cursor();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // These texts are plain strings that nothing ties to the code: a change to the exit codes, the
  // file names or the order of work in run_converter has to be made here by hand as well.
  const platform::ProgramInfo info{
      .name = "gvconv",
      .summary = "carries the update file's records into the game's data files",
      .usage = "gvconv",
      .about = "Checks the world's files in the current directory as gvedit does, then\n"
               "rewrites every live record of the six game data files (items, monsters,\n"
               "spells, races, classes, shops) from the update file's record of the same\n"
               "number, page by page in place. All six are checked before anything is\n"
               "written; each keeps its date and time and is flushed to the disk. It ends\n"
               "with \"Saved: \" and the number of records written.\n",
      .files = "  QFHUPDAT.DAT               the update file (read only)\n"
               "  ZKT07-1.SRT, ZKT07-2.SRT   name lists, made by gvsort\n"
               "  ZKT07-1.INF                the field layouts\n"
               "  ZKT07.IDX                  the type index: built when it is missing\n"
               "  QFHITEMS.dat, QFHKNMSR.dat, QFHSPELS.dat, QFHRACE.dat, QFHclass.dat,\n"
               "  QFHShopS.dat               the game data files (written in place)\n"
               "  the folder, QFHUPDAT.DAT   locked (flock) for the run: the world's lock\n"
               "  ZKT07.JNL                  the journal: the pages each run overwrote, and\n"
               "                             the files' dates (gvhistory takes a run back)\n"
               "  FILE.gvdate                FILE's date and time while FILE is rewritten,\n"
               "                             where there is no journal; one a killed run\n"
               "                             left is set back at start\n"
               "  ZKT07.IDX.gvnew-PID-N      the type index being built, then renamed\n",
      .exit_status = "  0         the records are written; also when a file's pages reached it\n"
                     "            but its date could not be set (warned, the others converted)\n"
                     "  1         files it needs are missing (named on stderr)\n"
                     "  73        another program writes the world (it is named on stderr)\n"
                     "  77        the world's lock cannot be taken (why, and what to do, on\n"
                     "            stderr): nothing was changed\n",
  };
  // run_converter is handed over, not called here, so its return value becomes the exit status
  // only through run_program.
  return platform::run_program(info, argc, argv, run_converter);
}
