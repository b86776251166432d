/*
 * Pairs the records of two files, and the fields of two records, by keys that do not depend on
 * where they lie. open_side loads a side's layouts and keeps a copy, scan_records lists a file's
 * records, and match_records pairs two such lists. record_at makes a block into fields, which
 * keyed_fields and value_of look up by name. The layouts in force are shared by the whole program,
 * so use_layouts swaps in the right copy first.
 */
#include "dumper/world_compare.h"

#include <unordered_map>

#include "platform/program.h"

#include "sorter/list_numbers.h"
#include "updfile/block_store.h"

namespace dumper {

namespace {

// Kind, number and occurrence in one key.
uint64_t match_key(const RecordAt& r, uint32_t occurrence) {
  // Kind 2, number 5, occurrence 1 gives 0x0002000500000001. The number goes through uint16_t
  // first, because a negative one would otherwise spread its sign over the kind's bits.
  return (static_cast<uint64_t>(r.kind) << 48) | (static_cast<uint64_t>(static_cast<uint16_t>(r.number)) << 32) |
         occurrence;
}

uint64_t kind_and_number(const RecordAt& r) { return match_key(r, 0); }

// The side whose layouts are in force now (fields::layouts()).
const Side* g_in_force = nullptr;

// The k-th record of each kind and number, k counted in file order.
std::vector<uint64_t> keys_of(const std::vector<RecordAt>& records) {
  std::unordered_map<uint64_t, uint32_t> seen;
  seen.reserve(records.size());
  std::vector<uint64_t> keys;
  keys.reserve(records.size());
  for (const RecordAt& r : records) keys.push_back(match_key(r, seen[kind_and_number(r)]++));
  return keys;
}

}  // namespace

Side open_side(const std::string& label, const WorldFiles& files) {
  Side s;
  s.label = label;
  s.update = files.update;
  s.players = files.players;
  if (files.layouts.empty())
    platform::run_error(platform::dos::kFileNotFound, label + ": no layouts: " + files.why + " (--layouts DIR)");
  load_layouts_from(files.layouts, !files.players.empty());
  s.layouts = fields::layouts();
  // The load above replaced the layouts in force, and s has yet to reach its place in the caller,
  // so the next use_layouts must copy afresh.
  g_in_force = nullptr;
  return s;
}

std::vector<RecordAt> scan_records(const std::string& path, bool players) {
  std::vector<RecordAt> out;
  if (path.empty()) return out;
  const updfile::ScanInOrder scan;
  const int32_t count = updfile::block_count(path);
  for (int32_t n = players ? updfile::kFirstPlayerBlock : 1; n <= count; ++n) {
    const updfile::Block& b = updfile::read_block(path, n);
    const int kind = record_kind(b, players);
    if (!kind) continue;
    const std::optional<fields::RecordKey> key = fields::record_key(b, kind);
    out.push_back({kind, key ? key->number : updfile::record_number(b), n});
  }
  return out;
}

// Occurrences keep the keys of b apart, so no record of b is matched twice: with two records of
// one kind and number in a and one in b, the second gets -1.
std::vector<int> match_records(const std::vector<RecordAt>& a, const std::vector<RecordAt>& b) {
  const std::vector<uint64_t> ka = keys_of(a), kb = keys_of(b);
  std::unordered_map<uint64_t, int> in_b;
  in_b.reserve(kb.size());
  for (size_t i = 0; i < kb.size(); ++i) in_b.emplace(kb[i], static_cast<int>(i));
  std::vector<int> out(a.size(), -1);
  for (size_t i = 0; i < ka.size(); ++i)
    if (const auto it = in_b.find(ka[i]); it != in_b.end()) out[i] = it->second;
  return out;
}

void read_batch(const std::string& path, BlockBatch& batch) {
  batch.blocks.resize(batch.numbers.size());
  const updfile::ScanInOrder scan;
  for (size_t i = 0; i < batch.numbers.size(); ++i) updfile::read_block(path, batch.numbers[i], batch.blocks[i]);
}

bool same_layouts(const Side& a, const Side& b) {
  return a.layouts.fields == b.layouts.fields && a.layouts.player == b.layouts.player;
}

void use_layouts(const Side& side) {
  // Sides are told apart by address alone, so a side must keep its layouts unchanged while it is
  // in force.
  if (g_in_force == &side) return;
  fields::layouts() = side.layouts;
  g_in_force = &side;
}

RecordFields record_at(const Side& side, const updfile::Block& block, int32_t n, bool players) {
  use_layouts(side);
  const int kind = record_kind(block, players);
  RecordFields r;
  r.block = n;
  r.header = record_header(block, kind);
  r.fields = record_fields(block, kind);
  return r;
}

std::vector<KeyedField> keyed_fields(const std::vector<FieldLine>& fields) {
  std::vector<KeyedField> out;
  out.reserve(fields.size());
  std::unordered_map<std::string, int> seen;
  for (const FieldLine& f : fields) out.push_back({{f.name, seen[f.name]++}, f.value});
  return out;
}

// The pointer leads into fields, so it holds only while that vector lives unchanged.
const std::string* value_of(const std::vector<KeyedField>& fields, const FieldKey& key) {
  for (const KeyedField& f : fields)
    if (f.key == key) return &f.value;
  return nullptr;
}

std::string record_words(const Header& h) {
  const std::string line = header_line(h, 0);
  // The last match is the one header_line added, so a name that itself contains " at block " stays
  // whole.
  return line.substr(0, line.rfind(" at block "));
}

}  // namespace dumper
