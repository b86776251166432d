// The layout files and the references of every record's fields.
#include <array>
#include <cstdint>
#include <optional>
#include <map>

#include "checker/checks.h"
#include "fields/field_forms.h"
#include "platform/words.h"
#include "fields/layout.h"
#include "fields/lookup_rules.h"
#include "fields/references.h"
#include "platform/dosfile.h"
#include "sorter/labels.h"
#include "sorter/list_numbers.h"
#include "sorter/sort_run.h"
#include "updfile/block_store.h"

namespace checker {

namespace {

namespace list = sorter::list;

constexpr int kPieceWidth = fields::kTextPiece;
// Fields 3 to 42 of the texts table are the 40 full pieces of a text, and field 43 is the short
// last one. The checks below rely on these positions to tell a piece from an ordinary field.
constexpr int kFirstPiece = 3, kLastFullPiece = 42, kLastPiece = 43;

// Missing or short: a finding; otherwise the file is loaded.
bool check_layout_file(const char* file, size_t size, const char* needed_by, void (*load)(), Report& r) {
  // The tests go from missing to short to loaded, and each refusal returns before load() runs, so
  // a loader is called only for a file of at least the full size.
  if (!platform::file_exists(file)) {
    r.findings.push_back(file_finding(Check::Layouts, file, std::string("missing: ") + needed_by + " it"));
    return false;
  }
  const int64_t bytes = file_bytes(file);
  // Only a shorter file is refused; one longer than its layout still loads.
  if (bytes < static_cast<int64_t>(size)) {
    r.findings.push_back(file_finding(Check::Layouts, file,
                                      platform::plural(bytes, "byte", "bytes") + ", shorter than the " + std::to_string(size) +
                                          " of its layout: " + needed_by + " end with runtime error 100"));
    return false;
  }
  load();
  return true;
}

// The finding keeps block 0, so kind names a layout table here and not a record; text_line words
// it as "item table" or "player layout".
Finding layout_finding(const char* file, int table, const fields::Descriptor& d, std::string message) {
  Finding f = file_finding(Check::Layouts, file, std::move(message));
  f.kind = kind_name(table);
  f.field = d.name;
  return f;
}

// Puts the field's number into the message, so the finding can be located even when the descriptor
// has no name.
std::string where(int s, const fields::Descriptor& d) {
  return "field " + std::to_string(s) + " at position " + std::to_string(d.position) + ", width " +
         std::to_string(d.width);
}

void check_descriptor(const char* file, int t, int s, Report& r) {
  const fields::Descriptor d = fields::descriptor(t, s);
  const bool piece = t == fields::kTextsType && s >= kFirstPiece;
  // Reported only for fields 3 to 42. Returning here keeps a piece with a wrong width to one
  // finding, as its place in the block is then not tested.
  if (piece && s <= kLastFullPiece && d.width != kPieceWidth) {
    r.findings.push_back(layout_finding(file, t, d, where(s, d) + ": the text layout rule sets its width to 50"));
    return;
  }
  if (piece) {
    // The place of a piece is tested with the width the text layout rule gives it, not the stored
    // one: field 43 counts as 1 byte wide whatever its descriptor says. The message still shows
    // the stored width.
    fields::Descriptor laid = d;
    laid.width = s == kLastPiece ? 1 : static_cast<uint8_t>(kPieceWidth);
    if (!fields::field_in_block(laid))
      r.findings.push_back(layout_finding(file, t, d, where(s, d) + ": this piece of the text lies outside the block"));
    return;
  }
  // Of the widths below 5, the ones caught here are 0 and 3: 1, 2 and 4 are let through, as is
  // everything from 5 up. A field caught here is not also tested for its place in the block.
  if (d.width != 1 && d.width != 2 && d.width != 4 && d.width < 5)
    r.findings.push_back(
        layout_finding(file, t, d, where(s, d) + ": the editor lists a field of this width empty and cannot change it"));
  else if (!fields::field_in_block(d))
    r.findings.push_back(layout_finding(file, t, d, where(s, d) + ": reaches outside the block's 2048 bytes"));
}

// All three parts must be blank. A descriptor without a name but with a position or width is not
// empty and goes on to check_descriptor.
bool empty_descriptor(const fields::Descriptor& d) { return d.name.empty() && d.position == 0 && d.width == 0; }

void check_table(const char* file, int t, uint8_t stored_count, int limit, Report& r) {
  // Compares the count byte as the file holds it. A count above the limit is reported, and the
  // fields are still checked afterwards.
  if (stored_count > limit) {
    Finding f = file_finding(Check::Layouts, file,
                             "field count " + std::to_string(stored_count) + " is above the " +
                                 std::to_string(limit) + " a table holds: the editors read " + std::to_string(limit));
    f.kind = kind_name(t);
    r.findings.push_back(std::move(f));
  }
  // The texts table's count and last piece are set by the text layout rule
  // for each text; all its pieces may come into use.
  const int count = t == fields::kTextsType ? kLastPiece : fields::field_count(t);
  for (int s = 1; s <= count; ++s) {
    // A stretch of empty descriptors (a count above what the table holds)
    // is one finding.
    int last = s;
    while (last <= count && empty_descriptor(fields::descriptor(t, last))) ++last;
    // When fields 5 to 7 are empty, s is 5 and last stops at 8: the message names fields 5 to 7, s
    // becomes 7, and the loop's ++s goes on with field 8. When field s is not empty, last equals s
    // and the field is checked by itself.
    if (last > s) {
      Finding f = file_finding(Check::Layouts, file,
                               last - s == 1 ? "field " + std::to_string(s) + " is empty: no name, position or width"
                                             : "fields " + std::to_string(s) + " to " + std::to_string(last - 1) +
                                                   " are empty: no name, position or width");
      f.kind = kind_name(t);
      r.findings.push_back(std::move(f));
      s = last - 1;
      continue;
    }
    check_descriptor(file, t, s, r);
  }
}

using fields::Referable;

// A descriptor with the number of the list its value refers to. That number is never 0 in what
// reference_fields returns, since 0 marks a field that refers to nothing.
struct ReferenceField {
  fields::Descriptor d;
  int list = 0;
};

// The reference fields of a layout table for blocks of one type byte.
std::vector<ReferenceField> reference_fields(int table, uint8_t block_type, int record_type) {
  std::vector<ReferenceField> out;
  const int count = fields::field_count(table);
  for (int i = 1; i <= count; ++i) {
    const fields::Descriptor d = fields::descriptor(table, i);
    const int n = fields::referred_list(d, block_type, record_type);
    if (n != 0) out.push_back({d, n});
  }
  return out;
}

// The reference fields by type byte, worked out once for each byte met.
struct FieldsByType {
  // The layout table to read descriptors from and the record type handed on with it; both are
  // fixed for the whole cache, while the type byte varies.
  int table = 0;
  int record_type = 0;
  std::array<std::optional<std::vector<ReferenceField>>, 256> of{};
  // An optional tells a list not yet made from one that was made and came out empty, so a type
  // without reference fields is also worked out once. The order of a list stays the same after
  // that, which Value::field depends on. A uint8_t cannot index past the 256 entries.
  const std::vector<ReferenceField>& fields(uint8_t block_type) {
    if (!of[block_type]) of[block_type] = reference_fields(table, block_type, record_type);
    return *of[block_type];
  }
};

void check_record(const BlockFile& f, const updfile::Block& b, int32_t block, int kind, FieldsByType& fields,
                  const Referable& can, Check check, Report& r) {
  // Used for players, whose type byte may hold anything: the list of fields follows that byte,
  // while the table stays the player layout.
  const int base = fields::is_texts_record(b, fields.record_type) ? fields::kTextsCharacterBase : 0;
  for (const ReferenceField& rf : fields.fields(updfile::record_type(b))) {
    const std::string problem = can.problem(rf.list, fields::field_number(b, rf.d, base));
    if (!problem.empty()) r.findings.push_back(record_finding(check, f.file, b, block, kind, rf.d.name, problem));
  }
}

// A reference field's value other than 0 (which refers to nothing), as taken.
struct Value {
  // The block and type are enough to find the record and its field list again, so the block itself
  // need not be kept until the final check.
  int32_t block = 0;
  uint8_t type = 0;
  uint16_t field = 0;  // in the type's reference fields
  int32_t value = 0;
};

}  // namespace

struct ReferenceValues::Held {
  // Copied from LayoutsLoaded::fields; while it is false, take_reference_values does nothing.
  bool loaded = false;
  std::array<FieldsByType, updfile::kTypeCount + 1> tables;
  Referable so_far;           // the records before the block taken, and the codes
  std::vector<Value> values;  // in block order, then field order: those that refer to none of them
};

// These are defined here because the header only declares Held, and a unique_ptr needs the
// complete type to destroy it.
ReferenceValues::ReferenceValues() = default;
ReferenceValues::ReferenceValues(ReferenceValues&&) noexcept = default;
ReferenceValues::~ReferenceValues() = default;

// check_layouts has to run first: the field lists are built later from the loaded layouts, at the
// first record of each type. Slot 0 of the tables stays unused, so a record type is its own index.
ReferenceValues start_reference_values(const LayoutsLoaded& loaded) {
  ReferenceValues v;
  v.held = std::make_unique<ReferenceValues::Held>();
  v.held->loaded = loaded.fields;
  for (int t = 1; t <= updfile::kTypeCount; ++t) v.held->tables[static_cast<size_t>(t)] = FieldsByType{t, t, {}};
  return v;
}

void take_reference_values(ReferenceValues& v, int32_t block, const updfile::Block& b) {
  if (!v.held || !v.held->loaded) return;
  ReferenceValues::Held& held = *v.held;
  // Every record that exists so far can be referred to; a value that refers
  // to none of them is kept, to be checked again when all are known.
  held.so_far.add_block(b);
  const int t = updfile::record_type(b);
  // This guard comes after add_block, so blocks turned away here have still been offered to
  // so_far. The type must be a known one before it may index held.tables.
  if (block < updfile::kFirstRecordBlock || !updfile::is_record_start(b) || !updfile::is_known_type(t)) return;
  FieldsByType& fields = held.tables[static_cast<size_t>(t)];
  const int base = fields::is_texts_record(b, fields.record_type) ? fields::kTextsCharacterBase : 0;
  const std::vector<ReferenceField>& refs = fields.fields(static_cast<uint8_t>(t));
  for (size_t i = 0; i < refs.size(); ++i) {
    const int32_t value = fields::field_number(b, refs[i].d, base);
    // What exists now exists at the end: only the rest waits for the check.
    if (!held.so_far.refers(refs[i].list, value))
      held.values.push_back({block, static_cast<uint8_t>(t), static_cast<uint16_t>(i), value});
  }
}

LayoutsLoaded check_layouts(Report& r) {
  LayoutsLoaded loaded;
  loaded.fields = check_layout_file(
      fields::kLayoutFile, fields::kLayoutFileSize, "gvedit and gvconv need", [] { fields::load_field_layouts(); }, r);
  // The layout is read only after a successful load. Findings from check_table don't clear the
  // flag, so a layout with bad fields still serves the reference checks.
  if (loaded.fields)
    for (int t = 1; t <= updfile::kTypeCount; ++t)
      check_table(fields::kLayoutFile, t, fields::layouts().fields[fields::kCountOffset + static_cast<size_t>(t)],
                  fields::kMaxFields, r);
  loaded.player = check_layout_file(
      fields::kPlayerLayoutFile, fields::kPlayerLayoutFileSize, "gvedit needs", [] { fields::load_player_layout(); },
      r);
  // The player layout keeps its field count in its last byte, unlike the ten or so tables of the
  // other file, whose counts lie together from kCountOffset on.
  if (loaded.player)
    check_table(fields::kPlayerLayoutFile, updfile::kPlayerKind, fields::layouts().player.back(),
                fields::kMaxPlayerFields, r);
  return loaded;
}

void check_references(const BlockFile& update, const BlockFile& players, const LayoutsLoaded& loaded,
                      const ReferenceValues& values, Report& r) {
  Referable can;
  // Filled from all record starts before any value is tested, so it makes no difference whether a
  // record comes before or after the one that refers to it. Starts without a number can't be
  // referred to and are left out.
  for (const RecordStart& s : update.starts)
    if (s.number) can.add(s.type, *s.number);
  if (loaded.fields && update.present && values.held) {
    ReferenceValues::Held& held = *values.held;
    for (const Value& v : held.values) {
      // The same table and type byte as in take_reference_values, so v.field picks the same entry
      // of the same list.
      const ReferenceField& rf = held.tables[v.type].fields(v.type)[v.field];
      const std::string problem = can.problem(rf.list, v.value);
      // Only the value was kept, so this form of record_finding reads the block again, at a cost
      // paid just for real problems.
      if (!problem.empty())
        r.findings.push_back(record_finding(Check::References, update.file, v.block, v.type, rf.d.name, problem));
    }
  }
  // Players are read straight from their file and need no held values, because by now every record
  // that can be referred to is known.
  if (loaded.player && players.present) {
    FieldsByType player{updfile::kPlayerKind, updfile::kPlayerKind, {}};
    for_each_block(players.file, updfile::kFirstPlayerBlock, [&](int32_t n, const updfile::Block& b) {
      if (updfile::is_record_start(b))
        check_record(players, b, n, updfile::kPlayerKind, player, can, Check::Players, r);
    });
  }
}

}  // namespace checker
