// gvload: applies an edited dump back to the world (docs/dump.md). Checks the
// whole text first; writes nothing unless every line is right.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "dumper/dump_json.h"
#include "dumper/dump_reader.h"
#include "dumper/loader.h"
#include "fields/layout.h"
#include "platform/dosfile.h"
#include "platform/program.h"
#include "platform/words.h"
#include "platform/world_lock.h"
#include "updfile/framing.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "gvload [--dry-run] [--strict] [--format F] [DIR] [TEXT]";
// Covers both refusals in run: errors in the text, and warnings under --strict.
constexpr int kExitRefused = 1;

// The names must match the strings run passes to args.has and args.value. A new format has to be
// added to the choices here, to the test on format in run and to the json flag that picks the
// reader.
constexpr platform::Option kOptions[] = {
    {.name = "dry-run", .help = "print each change and write nothing"},
    {.name = "strict", .help = "refuse the load when it warns of a reference to nothing"},
    {.name = "format",
     .value = "FORMAT",
     .help = "text (the default) or json: gvdump's JSON Lines",
     .choices = "text json"},
};

// The text's file, open for reading; standard input for "-".
int open_text(const std::string& path) {
  // Descriptor 0 was not opened here, which is why run closes the text only when its descriptor is
  // not 0.
  if (path == "-") return 0;
  std::error_code ec;
  // Tested before the open, because opening a FIFO for reading would wait until something writes
  // to it. With ec a failed lookup gives false instead of throwing, so a missing path lands here
  // too and file_exists picks the code.
  if (!fs::is_regular_file(path, ec))
    platform::run_error(platform::file_exists(path) ? platform::dos::kAccessDenied : platform::dos::kFileNotFound,
                        path + ": cannot read the text");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    platform::run_error(platform::dos_code_for_errno(errno, platform::dos::kDiskRead), path + ": cannot read the text");
  return fd;
}

// Written by length, so a NUL byte inside a value does not cut the line short; the + 1 counts the
// newline.
void say(const std::string& line) { std::fwrite((line + "\n").data(), 1, line.size() + 1, stdout); }

void report(const dumper::LoadPlan& plan, bool dry_run) {
  // One line for each changed field, such as: QFHUPDAT.DAT block 87: item 1 "Rusted Sword": PRICE:
  // 15 -> 77.
  if (dry_run)
    for (const dumper::Change& c : plan.changes)
      say(c.file + " block " + std::to_string(c.block) + ": " + c.record + ": " + c.field + ": " + c.old_value +
          " -> " + c.new_value);
  // Returns early, so a dry run that finds no difference prints neither the dry-run line nor the
  // gvsort hint.
  if (plan.writes.empty()) {
    say("Nothing to change: the world holds what the text says.");
    return;
  }
  // The fixed list sets the order of the lines. A file without an entry in the plan counts as 0
  // blocks and gets no line. Three fields changed in one record give "Wrote 3 fields in 1 block of
  // QFHUPDAT.DAT."
  for (const char* file : {updfile::kUpdateFile, updfile::kPlayerFile}) {
    const auto written = plan.writes.find(file);
    const size_t blocks = written == plan.writes.end() ? 0 : written->second.size();
    const auto changed = plan.fields_changed.find(file);
    const size_t fields = changed == plan.fields_changed.end() ? 0 : changed->second;
    if (blocks)
      say(std::string(dry_run ? "Would write " : "Wrote ") + platform::plural(static_cast<int64_t>(fields), "field", "fields") + " in " +
          platform::plural(static_cast<int64_t>(blocks), "block", "blocks") + " of " + file + ".");
  }
  if (dry_run) say("Dry run: nothing written.");
  // Said after a dry run as well; the name lists are not rebuilt here.
  if (plan.names_changed) say("Names or numbers changed: run gvsort to bring the name lists up to date.");
}

int run(const platform::Arguments& args) {
  const bool dry_run = args.has("dry-run");
  const bool strict = args.has("strict");
  const std::string format = args.value("format", "text");
  // Below this test whatever is not json is read as text, so another word must be turned away
  // first.
  if (format != "text" && format != "json") platform::bad_value("format", format, "text json");
  const bool json = format == "json";
  const std::vector<std::string>& positional = args.operands;
  std::string dir = ".", text_path = "-";
  std::error_code ec;
  // Two operands are DIR and TEXT. A single one is DIR if it names a folder, with the text from
  // standard input; otherwise it is TEXT for the world in the current directory. A mistyped folder
  // is therefore reported by open_text as a text that cannot be read.
  if (positional.size() == 2) {
    dir = positional[0];
    text_path = positional[1];
  } else if (positional.size() == 1) {
    (fs::is_directory(positional[0], ec) ? dir : text_path) = positional[0];
  }
  const std::string text_name = text_path == "-" ? "stdin" : text_path;
  // Opened before enter_world, so a relative TEXT is looked up from the folder gvload was started
  // in, and an unreadable text ends the run before the lock is asked for.
  const int text_fd = open_text(text_path);
  platform::enter_world(dir);

  // A writer of the world: one at a time, and the whole check under the lock.
  if (!dry_run) platform::hold_world("", "gvload");
  fields::load_field_layouts();
  // The text is read as it is checked, never held whole: memory goes by the
  // world's size, not the text's.
  dumper::TextLines text(text_fd, text_name, json ? dumper::kLongestJsonLine : dumper::kLongestLine);
  // The single changes are kept just for a dry run, since report prints them in no other case.
  // plan_load draws its lines from text_fd through text, so the descriptor must stay open until it
  // returns.
  const dumper::LoadPlan plan =
      dumper::plan_load(text, {.keep_changes = dry_run,
                               .format = json ? dumper::DumpFormat::Json : dumper::DumpFormat::Text,
                               .load_player_layout = true});
  if (text_fd != 0) ::close(text_fd);
  // Decided by error_count, not by the list, which can be shorter: with 20000 errors, 100 are
  // listed and the next message says "and 19900 more errors". Warnings are not printed when there
  // are errors.
  if (plan.error_count > 0) {
    for (const dumper::LineError& e : plan.errors)
      std::fprintf(stderr, "%s:%d: %s\n", text_name.c_str(), e.line, e.what.c_str());
    if (plan.error_count > plan.errors.size())
      std::fprintf(stderr, "gvload: and %zu more errors\n", plan.error_count - plan.errors.size());
    std::fprintf(stderr, "gvload: %s: nothing written\n",
                 platform::plural(static_cast<int64_t>(plan.error_count), "error", "errors").c_str());
    return kExitRefused;
  }
  // Printed before --strict is looked at, so the user sees what caused the refusal, and sees the
  // same lines when the load goes ahead.
  for (const dumper::LineError& w : plan.warnings)
    std::fprintf(stderr, "%s:%d: warning: %s\n", text_name.c_str(), w.line, w.what.c_str());
  // Holds for a dry run too: it then exits with 1 and lists no changes.
  if (strict && !plan.warnings.empty()) {
    std::fprintf(stderr, "gvload: %s and --strict: nothing written\n",
                 platform::plural(static_cast<int64_t>(plan.warnings.size()), "warning", "warnings").c_str());
    return kExitRefused;
  }
  // What the store tells (a date that could not be set back) it has noted.
  if (!dry_run) (void)dumper::apply_load(plan);
  // Comes after apply_load, so "Wrote" is not said before the writing has been done.
  report(plan, dry_run);
  // Standard output is buffered, so a full disk may show only at this flush, when the load has
  // already been applied.
  if (std::fflush(stdout) != 0)
    platform::run_error(platform::dos::kDiskWrite, "standard output: cannot write (the world is written)");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramInfo info{
      .name = "gvload",
      .summary = "applies an edited gvdump text back to a world, all or nothing",
      .usage = kUsage,
      .options = kOptions,
      .max_operands = 2,
      .about = "Reads a text in gvdump's format (TEXT, or standard input) and writes into the\n"
               "world in DIR (default: the current directory) every field whose value in the\n"
               "text differs from the file. Each record is matched by its block, kind and\n"
               "number. Everything is checked first: every error is printed as TEXT:LINE and\n"
               "nothing is written. --dry-run prints each change and writes nothing.\n"
               "A changed reference to a record or label that does not exist is warned of\n"
               "on stderr as TEXT:LINE: warning: ...; --strict refuses the load then.\n"
               "--format=json reads gvdump's JSON Lines, with the same checks.\n",
      .files = "  QFHUPDAT.DAT, QFHUSERS.DAT    written in place, only the blocks that change\n"
               "  ZKT07-1.INF, ZKT07-1A.INF     the layouts (read only)\n"
               "  ZKT07-n.SRT                   for values given by name (read only)\n"
               "  the folder, QFHUPDAT.DAT      locked (flock) for the run: the world's lock\n"
               "                                (not with --dry-run)\n"
               "  ZKT07.JNL                     the journal: the blocks each run overwrote\n"
               "                                (gvhistory takes a run back)\n"
               "  FILE.gvdate                   FILE's date and time while FILE is rewritten,\n"
               "                                where there is no journal\n",
      .exit_status = "  0         the text is applied (or, with --dry-run, would be)\n"
                     "  1         the text has errors (or, with --strict, warnings):\n"
                     "            nothing was written\n"
                     "  73        another program writes the world (it is named on stderr)\n"
                     "  77        the world's lock cannot be taken (why, and what to do, on\n"
                     "            stderr): nothing was changed\n",
      .screen = false,
  };
  // run gets the arguments parsed by info; max_operands limits them to two, so run handles no
  // longer list.
  return platform::run_program(info, argc, argv, run);
}
