// Worlds side by side, record by record, as gvdiff and gvmerge compare them:
// records matched by kind and number (the k-th record of a kind and number
// with the k-th), not by block; fields matched by name (the k-th field of a
// name with the k-th), each side read with its own layouts. Values are the
// dump's, so two fields are equal exactly when their bytes are.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dumper/record_text.h"
#include "dumper/world_files.h"
#include "fields/layout.h"
#include "updfile/framing.h"

namespace dumper {

// One world (or one file of it) to compare: its files and its layouts.
struct Side {
  std::string label;            // "A", "BASE", "OURS" ...
  std::string update, players;  // paths; "" none
  fields::Layouts layouts;      // as loaded for this side
};

// The side for a world folder or one file, its layouts loaded (RunError when
// they cannot be had).
Side open_side(const std::string& label, const WorldFiles& files);

// Where each record starts in one file of a side.
struct RecordAt {
  int kind = 0;
  int16_t number = 0;
  int32_t block = 0;
};
std::vector<RecordAt> scan_records(const std::string& path, bool players);

// For each record of a, the index of its match in b, or -1.
std::vector<int> match_records(const std::vector<RecordAt>& a, const std::vector<RecordAt>& b);

// A record's header and fields, read from its block with its side's layouts.
struct RecordFields {
  Header header;
  int32_t block = 0;
  std::vector<FieldLine> fields;
};

// Reads blocks of one file of a side in turn, a batch at a time, and gives
// their fields; a block whose bytes equal another's under the same layouts
// need not be made into fields at all (same_record).
struct BlockBatch {
  std::vector<int32_t> numbers;
  std::vector<updfile::Block> blocks;
};
void read_batch(const std::string& path, BlockBatch& batch);
RecordFields record_at(const Side& side, const updfile::Block& block, int32_t n, bool players);
// Puts the side's layouts in force (fields::layouts()), as record_at does.
void use_layouts(const Side& side);
bool same_layouts(const Side& a, const Side& b);

// The field of a name and occurrence, as a value: absent when the record's
// layout has no such field.
struct FieldKey {
  std::string name;
  int occurrence = 0;  // 0 for the first field of that name
  bool operator<(const FieldKey& o) const { return name != o.name ? name < o.name : occurrence < o.occurrence; }
  bool operator==(const FieldKey&) const = default;
};
struct KeyedField {
  FieldKey key;
  std::string value;
};
// The fields with their keys, in layout order.
std::vector<KeyedField> keyed_fields(const std::vector<FieldLine>& fields);
// The value of a key among keyed fields (a short list: searched in turn).
const std::string* value_of(const std::vector<KeyedField>& fields, const FieldKey& key);

// "item 1 \"Rusted Sword\"": the record's first line without its block.
std::string record_words(const Header& h);

}  // namespace dumper
