// gvcheck: checks a world and says what is wrong with it, one problem a line.
#include <cstdio>
#include <string>

#include "checker/world_check.h"
#include "platform/dosfile.h"
#include "platform/program.h"
#include "platform/world_files.h"
#include "platform/world_lock.h"

namespace {

constexpr const char* kUsage = "gvcheck [--format=text|json] [DIR]";

constexpr platform::Option kOptions[] = {
    {.name = "format", .value = "FORMAT", .help = "text (the default) or json: JSON Lines", .choices = "text json"},
};

// The length is given, so a zero byte inside a record's name does not end the line early.
void put_line(const std::string& line, FILE* to) {
  std::fwrite(line.data(), 1, line.size(), to);
  std::fputc('\n', to);
}

// Settles the arguments, enters the world, checks it and prints. The whole report is made before
// the first line goes out, so a RunError raised while checking leaves no half list of findings on
// stdout.
int run(const platform::Arguments& args) {
  const std::string format = args.value("format", "text");
  // The message takes its choices from kOptions[0], which must stay the format option if others
  // are added.
  if (format != "text" && format != "json") platform::bad_value("format", format, kOptions[0].choices);
  const bool json = format == "json";
  const std::string dir = args.operands.empty() ? "" : args.operands[0];
  // Has to come before the writer is asked for and the world checked: both work on the current
  // directory, with no folder in the file names.
  platform::enter_world(dir);

  // Reading never waits for a writer; what it writes meanwhile may show here.
  if (const auto writer = platform::world_writer(""))
    platform::note("warning: " + *writer + " writes this world now; what it changes meanwhile may show as problems");

  const checker::Report report = checker::check_world();
  for (const checker::Finding& f : report.findings) put_line(json ? json_line(f) : text_line(f), stdout);
  // JSON Lines hold findings only; the counts go to stderr there.
  put_line(summary_line(report), json ? stderr : stdout);
  // stdout may be buffered, so a full disk can show as late as here. Without this flush the
  // program could end with 0 or 1 although the findings were not written out.
  if (std::fflush(stdout) != 0) platform::run_error(platform::dos::kDiskWrite, "standard output");
  // Notes do not count: a world whose one finding is a missing ZKT07.IDX ends with 0, as the exit
  // status text below promises.
  return checker::problem_count(report) > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramInfo info{
      .name = "gvcheck",
      .summary = "finds what is wrong with a Grimvale world; reads only",
      .usage = kUsage,
      .options = kOptions,
      .max_operands = 1,
      .folder_operands = true,
      .about = "Reads every world file in DIR (default: the current directory), for reading\n"
               "only, and prints each problem on a line,\n"
               "  FILE: block N: KIND NUMBER \"NAME\": FIELD: what is wrong\n"
               "or FILE: what is wrong where there is no record, then the counts. It checks\n"
               "the update file's framing, ZKT07.IDX against the runs as they stand, the\n"
               "name lists against what gvsort would write now, every reference field\n"
               "(players too), the layout files, the game data files against what gvconv\n"
               "would write now, and the journal ZKT07.JNL (damaged, or not ours).\n"
               "--format=json prints the findings as JSON Lines and the counts on stderr.\n"
               "A missing ZKT07.IDX is a note, not a problem.\n",
      .files = "  DIR/QFHUPDAT.DAT, QFHUSERS.DAT, ZKT07.IDX, ZKT07-1.INF, ZKT07-1A.INF,\n"
               "  ZKT07-n.SRT, ZKT07Sn.IDX, ZKT07.JNL and the six game data files\n"
               "                             read, never written\n"
               "  /proc/locks                asked who writes the world (a warning on\n"
               "                             stderr), never waited for; no lock is taken\n",
      .exit_status = "  0         nothing is wrong (notes aside)\n"
                     "  1         problems were found\n",
      .screen = false,
  };
  return platform::run_program(info, argc, argv, run);
}
