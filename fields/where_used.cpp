/*
 * Finds which fields of a record hold the number of another record, and keeps an index from each
 * record referred to back to those that refer to it. A scan turns each block that starts a record
 * into an entry with its references, and referrers answers from the entries without reading a
 * file. Both maps hold entries by their position in one vector, so entries are replaced in place
 * and never removed. After a write, reindex_block must run for that block, or the answers stay
 * those of the old bytes.
 */
#include "fields/where_used.h"

#include <algorithm>

#include "fields/field_forms.h"
#include "fields/lookup_rules.h"
#include "sorter/list_numbers.h"
#include "updfile/block_store.h"

namespace fields {

namespace {

bool is_number_width(uint8_t w) { return w == 1 || w == 2 || w == 4; }

bool names_records(int list) { return list >= 1 && list <= sorter::list::Players; }

// The list goes in the high half, the number in the low. The step through uint32_t keeps a
// negative number from spreading its sign over the list: list 2 and number -1 give
// 0x00000002FFFFFFFF.
int64_t target_key(int list, int32_t number) {
  return static_cast<int64_t>(list) << 32 | static_cast<int64_t>(static_cast<uint32_t>(number));
}

int64_t block_key(bool in_player_file, int32_t block) {
  return static_cast<int64_t>(in_player_file) << 32 | static_cast<int64_t>(static_cast<uint32_t>(block));
}

void add_references(std::vector<Reference>& out, updfile::BlockView block, int kind) {
  const int table = kind;
  const RecordLayout layout = layout_of(kind, block);
  const bool joined = text_pieces_joined(layout);
  const int count = field_count(layout);
  const uint8_t block_type = updfile::record_type(block);
  for (int s = 1; s <= count; ++s) {
    if (joined && s >= kFirstTextPiece) break;  // one text: no numbers in it
    const Descriptor d = descriptor(layout, s);
    if (!is_number_width(d.width) || !field_usable(d)) continue;
    const int list = slot_referred_list(table, s, d, block_type, kind);
    if (!names_records(list)) continue;
    const int32_t value = field_number(block, d, character_base(kind));
    if (value != 0) out.push_back({s, list, value});
  }
}

// The record a block of one of the world's files starts, if any: kind 0 when none.
int kind_at(updfile::BlockView block, bool in_player_file, int32_t n) {
  // The scan starts past these blocks anyway; the test matters for reindex_block, which can be
  // handed a lower block.
  if (in_player_file && n < updfile::kFirstPlayerBlock) return 0;
  return record_kind(block, in_player_file);
}

void link_record(ReferenceIndex& index, uint32_t id) {
  const ReferenceIndex::Record& r = index.records[id];
  for (const Reference& ref : r.references) {
    std::vector<uint32_t>& referring = index.by_target[target_key(ref.list, ref.value)];
    // A record with two fields for one target is entered once: its links are pushed in a row, so a
    // repeat finds its id at the back. This needs an id that is not already deeper in the list,
    // hence the unlinking before a relink.
    if (referring.empty() || referring.back() != id) referring.push_back(id);
  }
}

// Works from the references the record still holds, so it must run before they are replaced. When
// two fields share a target, the second may find the entry already gone.
void unlink_record(ReferenceIndex& index, uint32_t id) {
  for (const Reference& ref : index.records[id].references) {
    const auto it = index.by_target.find(target_key(ref.list, ref.value));
    if (it == index.by_target.end()) continue;
    std::erase(it->second, id);
    if (it->second.empty()) index.by_target.erase(it);
  }
}

void scan_file(ReferenceIndex& index, const std::string& path, bool in_player_file) {
  if (path.empty()) return;
  const updfile::ScanInOrder in_order;
  const int32_t count = updfile::block_count(path);
  for (int32_t n = in_player_file ? updfile::kFirstPlayerBlock : 1; n <= count; ++n) {
    const updfile::Block& b = updfile::read_block(path, n);
    const int kind = kind_at(b, in_player_file, n);
    if (!kind) continue;
    ReferenceIndex::Record r{in_player_file, n, record_header(b, kind), {}};
    add_references(r.references, b, kind);
    // The id is the position the record is about to take, so it is read before the push;
    // link_record then finds the record there.
    const auto id = static_cast<uint32_t>(index.records.size());
    index.records.push_back(std::move(r));
    index.by_block.emplace(block_key(in_player_file, n), id);
    link_record(index, id);
  }
}

std::optional<platform::FileVersion> version_of(const std::string& path) {
  // Two absent versions compare equal, so a file the world does not have never makes the index
  // look out of date.
  if (path.empty()) return std::nullopt;
  return platform::file_version(path);
}

}  // namespace

std::vector<Reference> record_references(updfile::BlockView block, int kind) {
  std::vector<Reference> out;
  add_references(out, block, kind);
  return out;
}

std::vector<int> fields_referring_to(updfile::BlockView block, int kind, int list, int32_t number) {
  std::vector<int> fields;
  for (const Reference& r : record_references(block, kind))
    if (r.list == list && r.value == number) fields.push_back(r.descriptor);
  return fields;
}

ReferenceIndex index_references(const WorldFiles& files) {
  ReferenceIndex index;
  index.files = files;
  // Taken before the scan: a write while it runs shows as a change.
  index.update_version = version_of(files.update_path);
  index.player_version = version_of(files.player_path);
  scan_file(index, files.update_path, false);
  scan_file(index, files.player_path, true);
  return index;
}

std::vector<Referrer> referrers(const ReferenceIndex& index, int list, int32_t number) {
  std::vector<Referrer> out;
  if (!names_records(list) || number == 0) return out;
  const auto it = index.by_target.find(target_key(list, number));
  if (it == index.by_target.end()) return out;
  for (uint32_t id : it->second) {
    const ReferenceIndex::Record& r = index.records[id];
    Referrer found{r.in_player_file, r.block, r.header, {}};
    for (const Reference& ref : r.references)
      if (ref.list == list && ref.value == number) found.fields.push_back(ref.descriptor);
    out.push_back(std::move(found));
  }
  // Ids are in file order after a scan, but relinking puts one at the end: [0, 4] becomes [4, 0]
  // once record 0 is reindexed.
  std::sort(out.begin(), out.end(), [](const Referrer& a, const Referrer& b) {
    return a.in_player_file != b.in_player_file ? b.in_player_file : a.block < b.block;
  });
  return out;
}

// The version taken at the end is that of the whole file, so each written block needs its own
// call: index_current would not notice one left out.
void reindex_block(ReferenceIndex& index, const std::string& path, int32_t block) {
  const bool in_player_file = !index.files.player_path.empty() && path == index.files.player_path;
  if (!in_player_file && path != index.files.update_path) return;
  const updfile::Block& b = updfile::read_block(path, block);
  const int kind = kind_at(b, in_player_file, block);
  ReferenceIndex::Record now{in_player_file, block, {}, {}};
  if (kind) {
    now.header = record_header(b, kind);
    add_references(now.references, b, kind);
  }
  const auto at = index.by_block.find(block_key(in_player_file, block));
  if (at != index.by_block.end()) {
    unlink_record(index, at->second);
    // The slot is kept even when the block no longer starts a record. It then has no references,
    // so no target leads to it, and a record made there later takes it again.
    index.records[at->second] = std::move(now);
    link_record(index, at->second);
  } else if (kind) {
    const auto id = static_cast<uint32_t>(index.records.size());
    index.records.push_back(std::move(now));
    index.by_block.emplace(block_key(in_player_file, block), id);
    link_record(index, id);
  }
  (in_player_file ? index.player_version : index.update_version) = version_of(path);
}

bool index_current(const ReferenceIndex& index) {
  return version_of(index.files.update_path) == index.update_version &&
         version_of(index.files.player_path) == index.player_version;
}

}  // namespace fields
