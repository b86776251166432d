// gvedit: the editor. Start-up checks, the main menu, the closing screen.
#include <string>

#include "editor/check_files.h"
#include "editor/hints.h"
#include "editor/menu.h"
#include "editor/value.h"
#include "platform/program.h"
#include "platform/world_lock.h"

namespace {

// Ours, off unless given; the defaults may sit in GVEDIT.
constexpr platform::Option kOptions[] = {
    {.name = "ask", .help = "a changed record is marked; leaving it asks whether to save it"},
    {.name = "no-ask", .help = "leaving a changed record drops the changes (the default)"},
    {.name = "names", .help = "names beside reference values from the start, as F6 shows them"},
    {.name = "no-names", .help = "no names at the start (the default; F6 shows them)"},
};

// The last of each pair given wins: GVEDIT's words come first.
void take_options(const platform::Arguments& args) {
  for (const platform::Arguments::Given& g : args.given) {
    const std::string name = g.option->name;
    if (name == "ask" || name == "no-ask") editor::editor_state().ask_to_save = name == "ask";
    if (name == "names" || name == "no-names") editor::editor_state().show_names = name == "names";
  }
}

int run_editor(const platform::Arguments& args) {
  take_options(args);
  platform::hold_world("", "gvedit");
  const editor::ExitHints hints;
  if (!editor::start_up(editor::kEditorName, editor::CheckFor::Editor)) return editor::kExitFilesMissing;
  editor::main_menu();
  editor::close_down(editor::kEditorName);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramInfo info{
      .name = "gvedit",
      .summary = "the Grimvale world editor (works in the current directory)",
      .usage = "gvedit [--ask] [--names]",
      .options = kOptions,
      .defaults_variable = "GVEDIT",
      .about =
          "Checks the world's files in the current directory, then shows a main menu\n"
          "from which every kind of record (actions, classes, items, messages, mobiles,\n"
          "races, rooms, shops, spells, texts, users) is browsed record by record and\n"
          "changed field by field. A field that holds another record's number is\n"
          "filled by picking that record by name. F8 saves the record's block; the\n"
          "file keeps its date and time. Run gvsort first, and again after names\n"
          "change; then gvconv carries the changes into the game's data files.\n"
          "U and R undo and redo changes to the record before F8; gvhistory takes\n"
          "back a save. GVEDIT may hold default options: GVEDIT=\"--ask --names\".\n",
      .files =
          "  QFHUPDAT.DAT               the update file (read, and written by F8)\n"
          "  ZKT07-1.SRT, ZKT07-2.SRT   name lists, made by gvsort (also the other\n"
          "                             ZKT07-n.SRT and ZKT07Sn.IDX for the pickers)\n"
          "  ZKT07-1.INF, ZKT07-1A.INF  the field layouts of records and players\n"
          "  ZKT07.IDX                  the type index: built when it is missing\n"
          "  QFHUSERS.DAT               the player file, for Edit Users (F8 writes it)\n"
          "  extract files              written by F10 under the name typed\n"
          "  the folder, QFHUPDAT.DAT   locked (flock) for the run: the world's lock\n"
          "  ZKT07.JNL                  the journal: what each F8 overwrote, and the\n"
          "                             file's date (gvhistory takes a save back)\n"
          "  FILE.gvdate                FILE's date and time while F8 rewrites FILE,\n"
          "                             where there is no journal; one a killed run\n"
          "                             left is set back at start\n"
          "  FILE.gvnew-PID-N           ZKT07.IDX or an extract being made, renamed\n"
          "                             over FILE when whole (a link at ZKT07.IDX is\n"
          "                             replaced; an extract onto a link is refused)\n",
      .exit_status =
          "  0         normal end (also the end by the time limit); also when a saved\n"
          "            block reached the disk but its date could not be set (warned)\n"
          "  1         files it needs are missing (named on stderr)\n"
          "  73        another program writes the world (it is named on stderr)\n"
          "  77        the world's lock cannot be taken (why, and what to do, on\n"
          "            stderr): nothing was changed\n"
          "  75        headless: standard input ended while a key was wanted\n",
      .pastes = true,
  };
  return platform::run_program(info, argc, argv, run_editor);
}
