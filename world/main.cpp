// gvworld: writes a sample world into a directory.
#include <cstring>
#include <string>

#include "platform/program.h"
#include "platform/video.h"
#include "updfile/framing.h"
#include "world/world.h"

namespace {

constexpr const char* kUsage = "gvworld [--force] [--large] DIR";

// The names are the keys that run passes to args.has, so an option renamed here must be renamed
// there too.
constexpr platform::Option kOptions[] = {
    {.name = "force", .help = "replace the files of a world already in DIR"},
    {.name = "large", .help = "a big generated world, for benchmarks"},
};

// Plain teletype output: a directory name is shown as it is, never read as pipe codes.
void say(const std::string& line) { platform::write_bytes(line + "\r\n"); }

// Blanks go on the right. A string already as long as width comes back whole, so a long name
// shifts its row but is not cut.
std::string padded(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// Blanks go on the left, which lines up the last digits of the byte counts; a string of width or
// more is returned as it is.
std::string right_aligned(const std::string& s, size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

int run(const platform::Arguments& args) {
  world::WorldOptions options;
  options.force = args.has("force");
  options.large = args.has("large");
  // The code below reads operands[0], so an empty operand list must not get past this check.
  if (args.operands.empty()) platform::usage_error("no directory given");
  const std::string& dir = args.operands[0];
  options.writer = "gvworld";

  // The files are written in this call, before the first line is shown. If it throws, no report of
  // success appears; the names and sizes below come from the list it returns.
  std::vector<world::WrittenFile> files = world::write_world(dir, options);
  say(std::string(options.large ? "Large" : "Sample") + " world written to " + dir + ":");
  for (const world::WrittenFile& f : files) {
    // For ZKT07-1.INF the name gets one blank to fill 12 columns, and 65378 gets six in front to
    // fill 11.
    std::string line = "  " + padded(f.name, 12) + right_aligned(std::to_string(f.bytes), 11) + " bytes";
    // Just these two files are counted in blocks: a layout file is no run of blocks, as 65378
    // bytes is not a multiple of 2048.
    if (f.name == updfile::kUpdateFile || f.name == updfile::kPlayerFile)
      line += "  (" + std::to_string(f.bytes / updfile::kBlockSize) + " blocks)";
    say(line);
  }
  say("");
  say("Next, in " + dir + ": gvsort makes the name lists, then gvedit edits the world");
  say("and gvconv carries it into the game's data files.");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // max_operands limits the upper end alone; a missing DIR is caught in run.
  const platform::ProgramInfo info{
      .name = "gvworld",
      .summary = "writes a sample world of Grimvale into a directory",
      .usage = kUsage,
      .options = kOptions,
      .max_operands = 1,
      .folder_operands = true,
      .about = "Makes DIR when it is missing and writes a small world of our own into it\n"
               "(the village of Hollowmere), or with --large a big generated one for\n"
               "benchmarks: the update file, the player file, the two layout files and\n"
               "the six game data files. It writes no name lists and no type index: run\n"
               "gvsort in DIR next, then gvedit. When one of the world's files exists in\n"
               "DIR it writes nothing, unless --force is given: then it replaces them and\n"
               "removes the type index and the name lists of the world it replaced,\n"
               "once every new file is whole: a run that fails leaves the old world.\n"
               "The same command writes the same bytes every time.\n",
      .files = "  DIR/QFHUPDAT.DAT, DIR/QFHUSERS.DAT, DIR/ZKT07-1.INF, DIR/ZKT07-1A.INF,\n"
               "  DIR/QFHITEMS.dat and the five other game data files   written whole\n"
               "  DIR/FILE.gvnew-PID-N       FILE being written, renamed over it when\n"
               "                             whole; a link at FILE is replaced, never\n"
               "                             written through\n"
               "  DIR, DIR/QFHUPDAT.DAT      locked (flock) for the run: the world's lock\n",
      .exit_status = "  0         the world is written\n"
                     "  1         files of a world exist in DIR and --force was not given\n"
                     "  73        another program writes the world (it is named on stderr)\n"
                     "  77        the world's lock cannot be taken (why, and what to do, on\n"
                     "            stderr): nothing was changed\n",
  };
  // run itself returns just 0, so the other exit codes listed above do not come from its return
  // value.
  return platform::run_program(info, argc, argv, run);
}
