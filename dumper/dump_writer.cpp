#include "dumper/dump_writer.h"

#include <algorithm>

#include "dumper/record_text.h"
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
  updfile::Block b{};
  for (int32_t n = from; n <= to; ++n) {
    updfile::read_block(path, n, b);
    if (!updfile::is_record_start(b)) continue;
    const int kind = record_kind(b, players);
    if (kind == 0) {
      if (o.kinds.empty())
        sink("\n# block " + std::to_string(n) + " starts a record of type " +
             std::to_string(updfile::record_type(b)) + ", which no layout describes\n");
      continue;
    }
    if (wanted(o, kind) && (!o.test || o.test(b, kind))) sink(record_text(b, kind, n, source.names));
  }
}

}  // namespace

void write_dump(const DumpSource& source, const DumpOptions& options, const Sink& sink) {
  sink(std::string(kDumpHeadLine) + "\n");
  const bool any_record_kind = options.kinds.empty() || std::any_of(options.kinds.begin(), options.kinds.end(),
                                                                    [](int k) { return k != updfile::kPlayerKind; });
  // --block alone names a record of the update file; with --kind players, a player.
  const bool players_wanted = wanted(options, updfile::kPlayerKind) && (!options.block || !options.kinds.empty());
  if (!source.update_path.empty() && any_record_kind) write_file(source.update_path, false, source, options, sink);
  if (!source.player_path.empty() && players_wanted) write_file(source.player_path, true, source, options, sink);
}

}  // namespace dumper
