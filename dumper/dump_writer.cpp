#include "dumper/dump_writer.h"

#include <algorithm>

#include "dumper/dump_json.h"
#include "dumper/record_text.h"
#include "fields/text_form.h"
#include "platform/program.h"
#include "updfile/block_store.h"

namespace dumper {

namespace {

bool wanted(const DumpOptions& o, int kind) {
  return o.kinds.empty() || std::find(o.kinds.begin(), o.kinds.end(), kind) != o.kinds.end();
}

std::string record_text(updfile::BlockView b, int kind, int32_t n, const fields::NameIndex* names) {
  std::string out = "\n" + header_line(record_header(b, kind), n) + "\n";
  for (const FieldLine& f : record_fields(b, kind)) {
    append_field_line(out, f, names);
    out += '\n';
  }
  return out;
}

void write_file(const std::string& path, bool players, const DumpSource& source, const DumpOptions& o,
                const Sink& sink) {
  const int32_t count = updfile::block_count(path);
  const int32_t first = players ? updfile::kFirstPlayerBlock : 1;
  int32_t from = first, to = count;
  if (o.block) {
    from = std::max(o.block, first);
    to = std::min(o.block, count);
  }
  const bool json = o.format == DumpFormat::Json;
  const char* file = players ? updfile::kPlayerFile : updfile::kUpdateFile;
  updfile::Block b{};
  std::string line;
  for (int32_t n = from; n <= to; ++n) {
    updfile::read_block(path, n, b);
    if (!updfile::is_record_start(b)) continue;
    const int kind = record_kind(b, players);
    if (kind == 0) {
      const std::string unknown = "block " + std::to_string(n) + " starts a record of type " +
                                  std::to_string(updfile::record_type(b)) + ", which no layout describes";
      if (!o.kinds.empty()) continue;
      if (json) platform::note(std::string(file) + ": " + unknown);
      else sink("\n# " + unknown + "\n");
      continue;
    }
    if (!wanted(o, kind) || (o.test && !o.test(b, kind))) continue;
    if (json) {
      line.clear();
      append_record_json(line, b, kind, n, file, source.names);
      sink(line);
    } else {
      sink(record_text(b, kind, n, source.names));
    }
  }
}

std::string hash_text(updfile::BlockView b) {
  uint64_t h = 0xcbf29ce484222325u;
  for (uint8_t c : b) h = (h ^ c) * 0x100000001b3u;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<size_t>(i)] = kHex[h & 15];
  return out;
}

}  // namespace

void write_block_summary(const std::string& path, bool players, const Sink& sink) {
  const int32_t count = updfile::block_count(path);
  sink(std::string(kDumpHeadLine) + ": " + (players ? updfile::kPlayerFile : updfile::kUpdateFile) +
       " without its layouts: a line per block, the hash of its bytes\n");
  updfile::Block b{};
  std::string line;
  for (int32_t n = 1; n <= count; ++n) {
    updfile::read_block(path, n, b);
    line = "block " + std::to_string(n) + ": ";
    const int kind = record_kind(b, players);
    if (kind) {
      const Header h = record_header(b, kind);
      line +=
          std::string(fields::kind_word(kind)) + " " + std::to_string(h.number) + " " + fields::quote(h.name, 0) + ": ";
    } else if (updfile::is_record_start(b)) {
      line += "record of type " + std::to_string(updfile::record_type(b)) + ": ";
    }
    line += hash_text(b);
    line += '\n';
    sink(line);
  }
}

void write_dump(const DumpSource& source, const DumpOptions& options, const Sink& sink) {
  if (options.format == DumpFormat::Text) sink(std::string(kDumpHeadLine) + "\n");
  const bool any_record_kind = options.kinds.empty() || std::any_of(options.kinds.begin(), options.kinds.end(),
                                                                    [](int k) { return k != updfile::kPlayerKind; });
  // --block alone names a record of the update file; with --kind players, a player.
  const bool players_wanted = wanted(options, updfile::kPlayerKind) && (!options.block || !options.kinds.empty());
  if (!source.update_path.empty() && any_record_kind) write_file(source.update_path, false, source, options, sink);
  if (!source.player_path.empty() && players_wanted) write_file(source.player_path, true, source, options, sink);
}

}  // namespace dumper
