// gvdump: a world as text on stdout (docs/dump.md). Reads only.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "dumper/dump_writer.h"
#include "dumper/world_files.h"
#include "dumper/world_schema.h"
#include "fields/layout.h"
#include "fields/names.h"
#include "fields/search.h"
#include "fields/where_used.h"
#include "platform/dosfile.h"
#include "platform/program.h"
#include "platform/world_files.h"
#include "platform/world_lock.h"
#include "terminal/text.h"
#include "updfile/block_store.h"
#include "updfile/framing.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "gvdump [OPTION]... [DIR | FILE]";

// The value of refs-to is written "KIND N", but the option itself takes just KIND; N arrives as an
// ordinary operand, and run picks it off the front of the operands.
constexpr platform::Option kOptions[] = {
    {.name = "kind", .value = "KIND", .help = "records of that kind only (repeatable)", .choices = fields::kKindWords},
    {.name = "block", .value = "N", .help = "the record at block N only"},
    {.name = "where", .value = "QUERY", .help = "the records a search finds: TEXT, or FIELD = N, > N, < N"},
    {.name = "refs-to",
     .value = "KIND N",
     .help = "the records that refer to record N of KIND",
     .choices = fields::kKindWords},
    {.name = "format", .value = "FORMAT", .help = "text (the default) or json (JSON Lines)", .choices = "text json"},
    {.name = "schema", .help = "print the formats of the world's files as JSON instead"},
    {.name = "layouts", .value = "D", .help = "the layouts of FILE's world lie in folder D"},
};

// Reads plain decimal digits: a sign, a space or an empty text is refused, while leading zeros
// pass, so "007" gives 7.
int32_t block_number(const std::string& text) {
  int32_t n = 0;
  for (char c : text) {
    // The bound is tested before the multiplication: with n at most 100000000 the next step gives
    // at most 1000000009, which still fits int32_t.
    if (c < '0' || c > '9' || n > 100000000) platform::bad_value("block", text, "a block number from 1");
    n = n * 10 + (c - '0');
  }
  // An empty text skips the loop and leaves n at 0, as "0" does; both are refused here.
  if (text.empty() || n < 1) platform::bad_value("block", text, "a block number from 1");
  return n;
}

// A result of 0 from kind_of_word means the word names no kind, so a kind returned here is
// nonzero. RefsTo relies on that when it takes list 0 as not asked.
int kind_named(const char* option, const std::string& word) {
  const int kind = fields::kind_of_word(word);
  if (!kind) platform::bad_value(option, word, fields::kKindWords);
  return kind;
}

// A record's number: what a reference field holds to name it.
int32_t record_number(const std::string& text) {
  int32_t n = 0;
  const bool negative = !text.empty() && text[0] == '-';
  // The sign is taken off first, so the loop sees digits alone; a lone "-" leaves them empty and
  // is refused below.
  const std::string digits = negative ? text.substr(1) : text;
  for (char c : digits) {
    // As in block_number, the bound comes before the multiplication: n can reach 1000009 at most,
    // far inside int32_t, and the exact range is checked after the loop.
    if (c < '0' || c > '9' || n > 100000)
      platform::usage_error("--refs-to KIND N: N is a record number, not '" + text + "'");
    n = n * 10 + (c - '0');
  }
  // The negative side reaches one further, as in a signed 16-bit number: for "-32768" the limit is
  // 32767 + 1 and it passes, while "32768" is measured against 32767 and is refused.
  if (digits.empty() || n > 32767 + static_cast<int32_t>(negative))
    platform::usage_error("--refs-to KIND N: N is a record number from -32768 to 32767, not '" + text + "'");
  return negative ? -n : n;
}

// Each word but "text" and "json" ends in bad_value, so the last line is reached for json alone.
dumper::DumpFormat format_named(const std::string& value) {
  if (value == "text") return dumper::DumpFormat::Text;
  if (value != "json") platform::bad_value("format", value, "text json");
  return dumper::DumpFormat::Json;
}

// Standard output through a buffer; a text that does not reach its file is
// a failed run.
struct Output {
  // Text taken but not yet written. Between calls of take it holds less than 64 KiB, since take
  // flushes as soon as that size is reached.
  std::string buffer;
  void flush() {
    if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), stdout) != buffer.size())
      platform::run_error(platform::dos::kDiskWrite, "standard output: cannot write");
    buffer.clear();
  }
  // The writer gives the text in pieces of 64 KiB or more: such a piece goes
  // out as it is, smaller ones are gathered first.
  void take(std::string_view text) {
    constexpr size_t kPiece = 1u << 16;
    // The short way is open just while nothing is gathered, or the new text would overtake the
    // older. With 10 bytes waiting, a piece of 70000 is appended and all 70010 go out together.
    if (buffer.empty() && text.size() >= kPiece) {
      if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        platform::run_error(platform::dos::kDiskWrite, "standard output: cannot write");
      return;
    }
    buffer.append(text);
    if (buffer.size() >= kPiece) flush();
  }
  // Must be called once the last text is taken: nothing flushes the buffer when an Output is
  // destroyed. The fflush matters too, because fwrite may succeed by filling stdio's own buffer,
  // and a full disk then shows up only here.
  void end() {
    flush();
    if (std::fflush(stdout) != 0) platform::run_error(platform::dos::kDiskWrite, "standard output: cannot write");
  }
};

// A file whose layouts cannot be had (a git driver's copy of a world that
// keeps them elsewhere) still gives a plain form, so that a diff of many
// files never stops at it.
int summary_instead(const std::string& file, bool players, const std::string& why) {
  platform::note("warning: no layouts for " + fs::path(file).filename().string() + " (" + why +
                 "): a summary of its blocks instead; --layouts DIR names them");
  // run returns through this function before it reaches its own init_store, so the store has to be
  // set up read only here, ahead of the summary that reads the file.
  updfile::init_store(updfile::StoreAccess::ReadOnly);
  Output out;
  dumper::write_block_summary(file, players, [&](std::string_view text) { out.take(text); });
  out.end();
  return 0;
}

struct RefsTo {
  int list = 0;  // 0: not asked
  int32_t number = 0;
};

// Works in a fixed order: options are checked before the world is looked for, layouts are loaded
// before a query is parsed against them, and the tests and names are ready before write_dump
// starts. --schema leaves early, since it needs the layouts and no records. A FILE without usable
// layouts leaves through summary_instead.
int run(const platform::Arguments& args) {
  dumper::DumpOptions options;
  if (args.has("block")) options.block = block_number(args.value("block"));
  // Stays empty when no --kind is given; the query's own kind may then fill it further down.
  for (const std::string& word : args.values("kind")) options.kinds.push_back(kind_named("kind", word));
  std::optional<std::string> query_line;
  if (args.has("where")) query_line = args.value("where");
  // --refs-to KIND N: the option's value is the kind, the first operand the number.
  std::vector<std::string> operands = args.operands;
  RefsTo refs_to;
  if (args.has("refs-to")) {
    refs_to.list = kind_named("refs-to", args.value("refs-to"));
    if (operands.empty()) platform::usage_error("--refs-to KIND N: the record number N is missing");
    refs_to.number = record_number(operands.front());
    // What is left after this is the optional DIR or FILE. For "--refs-to items 5 world" the
    // operands are "5" and "world", and "world" remains.
    operands.erase(operands.begin());
  }
  // The program allows two operands for the sake of --refs-to, so without that option a second one
  // has to be refused here: "gvdump a b" is a usage error.
  if (operands.size() > 1) platform::usage_error("unexpected argument '" + operands[1] + "'");
  const std::string where = operands.empty() ? "." : operands[0];

  if (args.has("format")) options.format = format_named(args.value("format"));
  const std::string layouts = args.value("layouts");
  const dumper::WorldFiles w = dumper::locate_world(where, layouts);
  std::error_code ec;
  // The form with an error code does not throw: a path that does not exist gives false and is
  // handled as a FILE from here on.
  const bool folder = fs::is_directory(where, ec);
  if (args.has("schema")) {
    if (w.layouts.empty())
      platform::run_error(platform::dos::kFileNotFound, "no layouts: " + w.why + " (--layouts DIR)");
    // The player file's format is described just when its layout file lies in the layouts folder.
    const bool players = platform::file_exists(platform::world_file(w.layouts, fields::kPlayerLayoutFile));
    dumper::load_layouts_from(w.layouts, players);
    Output out;
    out.take(dumper::world_schema(players));
    out.end();
    return 0;
  }
  // Reading never waits for a writer; what it writes meanwhile may show here.
  if (const auto writer = platform::world_writer(w.world))
    platform::note("warning: " + *writer + " writes this world now; what it changes meanwhile may or may not show");

  dumper::DumpSource source;
  const bool players_only = !folder && !w.players.empty();
  if (folder) {
    // The paths set next are bare file names, not joined to the folder given, so the world has to
    // be entered first.
    platform::enter_world(where);
    source.update_path = updfile::kUpdateFile;
    // Left empty for a world without a player file; the player layout is then not loaded either.
    if (!w.players.empty()) source.player_path = updfile::kPlayerFile;
    if (!layouts.empty()) {
      dumper::load_layouts_from(w.layouts, !w.players.empty());
    } else {
      fields::load_field_layouts();
      if (!source.player_path.empty()) fields::load_player_layout();
    }
  } else {
    const std::string file = players_only ? w.players : w.update;
    if (!platform::file_exists(file)) {  // no file to sum up either: the store says what is wrong
      updfile::init_store(updfile::StoreAccess::ReadOnly);
      updfile::block_count(file);
    }
    // For a FILE, layouts that were not found and layouts that fail to load both end in the block
    // summary. For a folder there is no such fallback, and a failure to load them ends the run.
    if (w.layouts.empty()) return summary_instead(file, players_only, w.why);
    try {
      dumper::load_layouts_from(w.layouts, players_only);
    } catch (const platform::RunError& e) {
      return summary_instead(file, players_only, e.what);
    }
    (players_only ? source.player_path : source.update_path) = file;
  }
  std::vector<dumper::RecordTest> tests;
  if (query_line) {
    // Read against the layouts: a comparison names a number field of them.
    const fields::ParsedQuery parsed = fields::parse_query(*query_line);
    if (!parsed.query) platform::usage_error("--where: " + parsed.error);
    // The query is copied into the test: parsed is gone at the end of this block, while the test
    // runs later, inside write_dump.
    tests.push_back(
        [q = *parsed.query](updfile::BlockView b, int kind) { return !fields::matching_fields(q, b, kind).empty(); });
    // A query led by a kind, such as "items: PRICE > 500", narrows the dump to that kind. Kinds
    // given with --kind are left as they are.
    if (parsed.query->kind && options.kinds.empty()) options.kinds.push_back(parsed.query->kind);
  }
  if (refs_to.list)
    tests.push_back([r = refs_to](updfile::BlockView b, int kind) {
      return !fields::fields_referring_to(b, kind, r.list, r.number).empty();
    });
  // With no tests asked for, options.test stays unset. Otherwise a record must pass them all, so
  // --where and --refs-to together give the records that satisfy both.
  if (!tests.empty())
    options.test = [tests](updfile::BlockView b, int kind) {
      return std::all_of(tests.begin(), tests.end(), [&](const dumper::RecordTest& t) { return t(b, kind); });
    };
  // Every world file read only: gvdump writes and creates nothing.
  updfile::init_store(updfile::StoreAccess::ReadOnly);

  // Declared outside the block that fills it, because source.names points to it and write_dump
  // reads through that pointer.
  fields::NameIndex names;
  // A player file's names come from the update file beside it, or else from
  // the one beside its layouts.
  std::string names_from = source.update_path;
  // The source has no update file when a player file alone was given. The folder of that file is
  // tried first, and the first one that holds an update file wins.
  if (names_from.empty())
    for (const fs::path& beside : {fs::path(w.players).parent_path(), fs::path(w.layouts)})
      if (platform::file_exists((beside / updfile::kUpdateFile).string())) {
        names_from = (beside / updfile::kUpdateFile).string();
        break;
      }
  if (!names_from.empty()) {
    names = fields::index_names(names_from);
    source.names = &names;
  }

  Output out;
  dumper::write_dump(source, options, [&](std::string_view text) { out.take(text); });
  out.end();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramInfo info{
      .name = "gvdump",
      .summary = "writes a world's records as text, one field to a line",
      .usage = kUsage,
      .options = kOptions,
      .max_operands = 2,  // with --refs-to, its number first
      .about = "Writes every record of the update file in DIR (default: the current\n"
               "directory), then its players, on standard output: a line naming each record,\n"
               "then one line per field, the value as the editor shows it (texts quoted,\n"
               "every byte that is not printable ASCII escaped) and, for a reference, the\n"
               "name of what it refers to. --format=json writes JSON Lines, one object per\n"
               "record. With FILE, that update or player file alone, the layouts from\n"
               "--layouts DIR, its folder, the folder git runs from or the current one, or\n"
               "the worlds of the work tree that share them (a git textconv driver); where\n"
               "none are found, a warning and a line per block. --schema prints the\n"
               "formats of the world's files as JSON instead, from its own layouts.\n"
               "The options choose records, all together; a QUERY may be led by a kind\n"
               "(\"items: PRICE > 500\"). A record chosen is written whole, so what gvdump\n"
               "writes loads back with gvload. Reads only.\n",
      .files = "  QFHUPDAT.DAT, QFHUSERS.DAT    the records and the players (read only)\n"
               "  ZKT07-1.INF, ZKT07-1A.INF     the layouts (read only)\n",
      .exit_status = "  0         the dump is written\n",
      .screen = false,
  };
  return platform::run_program(info, argc, argv, run);
}
