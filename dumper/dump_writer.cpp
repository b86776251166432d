#include "dumper/dump_writer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "dumper/dump_json.h"
#include "dumper/record_text.h"
#include "fields/field_forms.h"
#include "fields/lookup_rules.h"
#include "fields/text_form.h"
#include "platform/program.h"
#include "updfile/block_store.h"

namespace dumper {

namespace {

bool wanted(const DumpOptions& o, int kind) {
  return o.kinds.empty() || std::find(o.kinds.begin(), o.kinds.end(), kind) != o.kinds.end();
}

// What one dump works out once per layout slot of a kind: the start of the
// field's line, the descriptor, and (per type byte of the block, which the
// look-up rules are given) the list a number refers to.
struct Slot {
  fields::Descriptor d;
  std::string prefix;  // "  NAME = "
  ValueForm form = ValueForm::Unusable;
  bool number = false;           // a usable field of a number width
  std::array<int8_t, 256> list;  // -1: not asked yet
};

// The notes of references ("spell 3 \"Mend Flesh\"", "none" ...), each made
// once by fields::reference_note and kept: a dump names the same few
// thousand records over and over. Kept for 16-bit values of lists 1-16, in
// one arena, where each note is and how long.
class Notes {
 public:
  explicit Notes(const fields::NameIndex& names) : names_(names) {}

  void append(std::string& out, int list, int32_t value) {
    if (list < 1 || list >= static_cast<int>(kept_.size()) || value < INT16_MIN || value > INT16_MAX) {
      out += fields::reference_note(names_, list, value);
      return;
    }
    std::vector<Kept>& at = kept_[static_cast<size_t>(list)];
    if (at.empty()) at.resize(65536);
    Kept& k = at[static_cast<size_t>(value - INT16_MIN)];
    if (!k.made) {
      const std::string note = fields::reference_note(names_, list, value);
      k = {static_cast<uint32_t>(arena_.size()), static_cast<uint32_t>(note.size() & 0x7FFFFFFF), 1};
      arena_ += note;
    }
    out.append(arena_.data() + k.at, k.length);
  }

 private:
  struct Kept {
    uint32_t at = 0;
    uint32_t length : 31 = 0;
    uint32_t made : 1 = 0;
  };
  const fields::NameIndex& names_;
  std::string arena_;
  std::array<std::vector<Kept>, 17> kept_;
};

class TextWriter {
 public:
  explicit TextWriter(const fields::NameIndex* names) : names_(names) {
    if (names) notes_.emplace(*names);
  }

  // The record's header line and its field lines into out.
  void record(std::string& out, updfile::BlockView b, int kind, int32_t n) {
    out += '\n';
    append_header_line(out, record_header(b, kind), n);
    out += '\n';
    // A texts record's layout is fitted to its text first: its lines are
    // made by record_fields, for each record anew.
    if (kind == fields::kTextsType) {
      for (const FieldLine& f : record_fields(b, kind)) {
        append_field_line(out, f, names_);
        out += '\n';
      }
      return;
    }
    const int base = fields::character_base(kind);
    const uint8_t block_type = updfile::record_type(b);
    for (Slot& slot : slots(kind)) {
      out += slot.prefix;
      const int32_t value = append_value(out, b, slot.d, slot.form, base);
      if (notes_ && slot.number) {
        int8_t& list = slot.list[block_type];
        if (list < 0) list = static_cast<int8_t>(fields::referred_list(slot.d, block_type, kind));
        if (list) {
          out += "  -> ";
          notes_->append(out, list, value);
        }
      }
      out += '\n';
    }
  }

 private:
  std::vector<Slot>& slots(int kind) {
    std::vector<Slot>& s = slots_[static_cast<size_t>(kind)];
    if (!made_[static_cast<size_t>(kind)]) {
      made_[static_cast<size_t>(kind)] = true;
      const int count = fields::field_count(kind);  // a kind's layout table has its number
      for (int i = 1; i <= count; ++i) {
        Slot slot;
        slot.d = fields::descriptor(kind, i);
        slot.prefix = field_line_prefix(slot.d.name);
        slot.form = value_form(slot.d);
        slot.number = slot.form != ValueForm::Unusable && slot.form != ValueForm::Text;
        slot.list.fill(-1);
        s.push_back(std::move(slot));
      }
    }
    return s;
  }

  const fields::NameIndex* names_;
  std::optional<Notes> notes_;
  std::array<std::vector<Slot>, updfile::kPlayerKind + 1> slots_;
  std::array<bool, updfile::kPlayerKind + 1> made_{};
};

void write_file(const std::string& path, bool players, const DumpSource& source, const DumpOptions& o,
                TextWriter& writer, const Sink& sink) {
  const int32_t count = updfile::block_count(path);
  const int32_t first = players ? updfile::kFirstPlayerBlock : 1;
  int32_t from = first, to = count;
  if (o.block) {
    from = std::max(o.block, first);
    to = std::min(o.block, count);
  }
  const bool json = o.format == DumpFormat::Json;
  const char* file = players ? updfile::kPlayerFile : updfile::kUpdateFile;
  // Records are gathered into pieces of 64 KiB or more for the sink.
  constexpr size_t kPiece = 1u << 16;
  const updfile::ScanInOrder in_order;
  std::string out;
  out.reserve(2 * kPiece);
  for (int32_t n = from; n <= to; ++n) {
    // Looked at where the store holds it, until the next read.
    const updfile::Block& b = updfile::read_block(path, n);
    if (!updfile::is_record_start(b)) continue;
    const int kind = record_kind(b, players);
    if (kind == 0) {
      if (o.kinds.empty()) {
        const std::string unknown = "block " + std::to_string(n) + " starts a record of type " +
                                    std::to_string(updfile::record_type(b)) + ", which no layout describes";
        if (json) platform::note(std::string(file) + ": " + unknown);
        else out += "\n# " + unknown + "\n";
      }
    } else if (wanted(o, kind) && (!o.test || o.test(b, kind))) {
      if (json) append_record_json(out, b, kind, n, file, source.names);
      else writer.record(out, b, kind, n);
    }
    if (out.size() >= kPiece) {
      sink(out);
      out.clear();
    }
  }
  if (!out.empty()) sink(out);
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
  TextWriter writer(source.names);
  if (!source.update_path.empty() && any_record_kind)
    write_file(source.update_path, false, source, options, writer, sink);
  if (!source.player_path.empty() && players_wanted)
    write_file(source.player_path, true, source, options, writer, sink);
}

}  // namespace dumper
