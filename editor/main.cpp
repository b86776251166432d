// gvedit: the editor. Start-up checks, the main menu, the closing screen.
#include "editor/check_files.h"
#include "editor/hints.h"
#include "editor/menu.h"
#include "editor/options.h"
#include "editor/value.h"
#include "platform/program.h"
#include "platform/world_lock.h"

namespace {

// Fills the shared state, takes the world's lock unless browsing, checks the files, then stays in
// the menu until the user leaves. The result is 0, or kExitFilesMissing when the checks fail.
int run_editor(const platform::Arguments& args) {
  // Read first, because a wrong word in GVEDIT throws from here, before the lock is taken.
  const editor::Options options = editor::read_options(args);
  // The record screens are handed no options: they read these three switches from the shared
  // state, so the switches must be set before the menu can open a screen.
  editor::editor_state().browse = options.browse;
  editor::editor_state().ask_to_save = options.ask;
  // This sets the flag alone. The names themselves are read from the update file when the first
  // record screen opens.
  editor::editor_state().show_names = options.names;
  // Browsing takes no lock: it writes nothing a writer could trip on.
  if (!options.browse) platform::hold_world("", "gvedit");
  // Must stay a named object: it lives until run_editor returns, by the early return below too,
  // whereas an unnamed temporary would be destroyed at the end of its own line.
  const editor::ExitHints hints;
  const editor::CheckFor who = options.browse ? editor::CheckFor::Browser : editor::CheckFor::Editor;
  // A failed check ends the run before the menu is drawn, and close_down is skipped as well.
  if (!editor::start_up(editor::kEditorName, who)) return editor::kExitFilesMissing;
  // Returns on Esc or Quit. When the input ends instead, ProgramEnd passes through here as an
  // exception and close_down does not run.
  editor::main_menu();
  editor::close_down(editor::kEditorName);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The designated initialisers must keep the order in which ProgramInfo declares its fields. The
  // option table is the one read_options parses GVEDIT with, so the command line and the variable
  // know the same words.
  const platform::ProgramInfo info{
      .name = "gvedit",
      .summary = "the Grimvale world editor (works in the current directory)",
      .usage = "gvedit [--browse] [--ask] [--names]",
      .options = editor::option_table(),
      .about = "Checks the world's files in the current directory, then shows a main menu\n"
               "from which every kind of record (actions, classes, items, messages, mobiles,\n"
               "races, rooms, shops, spells, texts, users) is browsed record by record and\n"
               "changed field by field. A field that holds another record's number is\n"
               "filled by picking that record by name. F8 saves the record's block; the\n"
               "file keeps its date and time. Run gvsort first, and again after names\n"
               "change; then gvconv carries the changes into the game's data files.\n"
               "F7 in a record lists what refers to it; / finds records by a text or by\n"
               "FIELD = N, FIELD > N, FIELD < N (led by a kind: items: PRICE > 500).\n"
               "\n"
               "--browse: every file is read only, no lock is taken and nothing is made\n"
               "or written (F8 and F10 say so), so gvsort, gvconv and gvload can run\n"
               "meanwhile, and a read-only world or another user's can be browsed. The\n"
               "GVEDIT environment variable holds default options: GVEDIT=--browse.\n"
               "\n"
               "--ask: a changed record is marked, and leaving it asks to save it.\n"
               "--names: F6's names from the start. U and R undo and redo changes to the\n"
               "record before F8; gvhistory takes back a save.\n",
      .files = "  QFHUPDAT.DAT               the update file (read, and written by F8)\n"
               "  ZKT07-1.SRT, ZKT07-2.SRT   name lists, made by gvsort (also the other\n"
               "                             ZKT07-n.SRT and ZKT07Sn.IDX for the pickers)\n"
               "  ZKT07-1.INF, ZKT07-1A.INF  the field layouts of records and players\n"
               "  ZKT07.IDX                  the type index: built when it is missing\n"
               "  QFHUSERS.DAT               the player file, for Edit Users (F8 writes it)\n"
               "  extract files              written by F10 under the name typed\n"
               "  the folder, QFHUPDAT.DAT   locked (flock) for the run: the world's lock\n"
               "                             (not with --browse)\n"
               "  ZKT07.JNL                  the journal: what each F8 overwrote, and the\n"
               "                             file's date (gvhistory takes a save back)\n"
               "  FILE.gvdate                FILE's date and time while F8 rewrites FILE,\n"
               "                             where there is no journal; one a killed run\n"
               "                             left is set back at start\n"
               "  FILE.gvnew-PID-N           ZKT07.IDX or an extract being made, renamed\n"
               "                             over FILE when whole (a link at ZKT07.IDX is\n"
               "                             replaced; an extract onto a link is refused)\n",
      .exit_status = "  0         normal end (also the end by the time limit); also when a saved\n"
                     "            block reached the disk but its date could not be set (warned)\n"
                     "  1         files it needs are missing (named on stderr)\n"
                     "  73        another program writes the world (it is named on stderr)\n"
                     "  77        the world's lock cannot be taken (why, and what to do, on\n"
                     "            stderr): nothing was changed\n"
                     "  75        headless: standard input ended while a key was wanted\n",
      .pastes = true,
  };
  // run_editor is handed over rather than called here, as it needs the arguments already parsed.
  // What run_program returns becomes the exit status.
  return platform::run_program(info, argc, argv, run_editor);
}
