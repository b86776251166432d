// gvdump: a world as text on stdout (docs/dump.md). Reads only.
#include <cstdio>
#include <filesystem>
#include <string>

#include "dumper/dump_writer.h"
#include "fields/layout.h"
#include "fields/names.h"
#include "platform/dosfile.h"
#include "platform/program.h"
#include "platform/world_files.h"
#include "platform/world_lock.h"
#include "terminal/text.h"
#include "updfile/block_store.h"
#include "updfile/framing.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "gvdump [--kind KIND]... [--block N] [DIR | FILE]";

constexpr platform::Option kOptions[] = {
    {.name = "kind", .value = "KIND", .help = "records of that kind only (repeatable)", .choices = fields::kKindWords},
    {.name = "block", .value = "N", .help = "the record at block N only"},
};

bool is_player_file(const fs::path& file) {
  const std::string name = terminal::upper_case(file.filename().string());
  const std::string player = updfile::kPlayerFile;
  return name.size() >= player.size() && name.compare(name.size() - player.size(), player.size(), player) == 0;
}

int32_t block_number(const std::string& text) {
  int32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || n > 100000000) platform::bad_value("block", text, "a block number from 1");
    n = n * 10 + (c - '0');
  }
  if (text.empty() || n < 1) platform::bad_value("block", text, "a block number from 1");
  return n;
}

int run(const platform::Arguments& args) {
  dumper::DumpOptions options;
  if (args.has("block")) options.block = block_number(args.value("block"));
  for (const std::string& word : args.values("kind")) {
    const int kind = fields::kind_of_word(word);
    if (!kind) platform::bad_value("kind", word, fields::kKindWords);
    options.kinds.push_back(kind);
  }
  const std::string where = args.operands.empty() ? "." : args.operands[0];

  dumper::DumpSource source;
  const fs::path path(where);
  std::error_code ec;
  std::string world;  // the folder of the files dumped ("" the current one)
  if (fs::is_directory(path, ec)) {
    platform::enter_world(path.string());
    source.update_path = updfile::kUpdateFile;
    if (platform::file_exists(updfile::kPlayerFile)) source.player_path = updfile::kPlayerFile;
  } else {
    // A file: the layouts come from its folder, or from the current folder
    // when its folder has none (git hands a textconv driver a temporary copy).
    const fs::path file = fs::absolute(path, ec);
    const fs::path folder = file.parent_path();
    if (fs::exists(folder / fields::kLayoutFile, ec)) platform::enter_world(folder.string());
    (is_player_file(file) ? source.player_path : source.update_path) = file.string();
    world = folder.string();
  }
  // Reading never waits for a writer; what it writes meanwhile may show here.
  if (const auto writer = platform::world_writer(world))
    platform::note("warning: " + *writer + " writes this world now; what it changes meanwhile may or may not show");
  fields::load_field_layouts();
  if (!source.player_path.empty()) fields::load_player_layout();
  // Every world file read only: gvdump writes and creates nothing.
  updfile::init_store(updfile::StoreAccess::ReadOnly);

  fields::NameIndex names;
  const std::string names_from = !source.update_path.empty()                   ? source.update_path
                                 : platform::file_exists(updfile::kUpdateFile) ? updfile::kUpdateFile
                                                                               : "";
  if (!names_from.empty()) {
    names = fields::index_names(names_from);
    source.names = &names;
  }

  // The writer gives the text in pieces of 64 KiB or more: such a piece goes
  // out as it is, smaller ones are gathered first.
  constexpr size_t kPiece = 1u << 16;
  std::string buffer;
  const auto put = [](std::string_view text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
      platform::run_error(platform::dos::kDiskWrite, "standard output: cannot write");
  };
  dumper::write_dump(source, options, [&](std::string_view text) {
    if (buffer.empty() && text.size() >= kPiece) return put(text);
    buffer.append(text);
    if (buffer.size() >= kPiece) {
      put(buffer);
      buffer.clear();
    }
  });
  put(buffer);
  // The text is the whole output: one that did not reach its file is a failed run.
  if (std::fflush(stdout) != 0) platform::run_error(platform::dos::kDiskWrite, "standard output: cannot write");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramInfo info{
      .name = "gvdump",
      .summary = "writes a world's records as text, one field to a line",
      .usage = kUsage,
      .options = kOptions,
      .max_operands = 1,
      .about =
          "Writes every record of the update file in DIR (default: the current\n"
          "directory), then its players, on standard output: a line naming each record,\n"
          "then one line per field, the value as the editor shows it (texts quoted,\n"
          "every byte that is not printable ASCII escaped) and, for a reference, the\n"
          "name of what it refers to. With FILE, that update or player file alone, the\n"
          "layouts from its folder or the current one (a git textconv driver).\n"
          "--kind KIND (repeatable) and --block N choose records. Reads only.\n",
      .files =
          "  QFHUPDAT.DAT, QFHUSERS.DAT    the records and the players (read only)\n"
          "  ZKT07-1.INF, ZKT07-1A.INF     the layouts (read only)\n",
      .exit_status = "  0         the dump is written\n",
      .screen = false,
  };
  return platform::run_program(info, argc, argv, run);
}
