// The layout files and a block's display. The input:
//   [table t: byte % 20 + 1][field count][u16 length L][K][K keys]
//   [L bytes: the table's descriptors][the rest: the block, zeros after it]
// Table 11 is the player layout (ZKT07-1A.INF), any other a table of
// ZKT07-1.INF; both files are written whole and loaded as the editor loads
// them. Every field of the table then goes through its display, edit and
// store forms, and the block is shown in its record editor (types 1-10 in
// QFHUPDAT.DAT block 3, players in QFHUSERS.DAT block 5) driven by the keys.
//
// What must hold: a store changes no byte outside its field, and none at all
// for a field that cannot be shown; a display form is no longer than its
// field, an edit form of a text exactly as long.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fields/field_forms.h"
#include "fields/layout.h"
#include "fields/lookup_rules.h"
#include "editor/record_editor.h"
#include "editor/value.h"
#include "fuzz/fuzz_support.h"
#include "platform/keyboard.h"
#include "updfile/block_store.h"
#include "updfile/type_index.h"

namespace {

using fields::Descriptor;

constexpr size_t kPlayerCountOffset = 5500;
constexpr int32_t kRecordBlock = 3;

void check_only_field_changed(const updfile::Block& before, const updfile::Block& after, const Descriptor& d,
                              const char* store) {
  if (!fields::field_usable(d)) {
    if (before != after) fuzz::fail(std::string(store) + " changed a field that cannot be shown");
    return;
  }
  const auto lo = static_cast<ptrdiff_t>(d.position - 1), hi = lo + d.width;  // the field: [lo, hi)
  if (!std::equal(before.begin(), before.begin() + lo, after.begin()) ||
      !std::equal(before.begin() + hi, before.end(), after.begin() + hi))
    fuzz::fail(std::string(store) + " changed a byte outside its field");
}

void check_forms(const updfile::Block& block, const Descriptor& d, int base, int record_type) {
  const std::string shown = fields::display_form(block, d, base);
  const std::string edited = fields::edit_form(block, d, base);
  if (fields::is_text_width(d.width) && shown.size() > d.width) fuzz::fail("a display form longer than its field");
  if (fields::is_text_width(d.width) && fields::field_usable(d) && edited.size() != d.width)
    fuzz::fail("an edit form not as long as its field");
  fields::field_number(block, d, base);
  fields::entry_width(d);
  fields::lookup_kinds(d.name, updfile::record_type(block), record_type);

  updfile::Block work = block;
  fields::store_answer(work, d, shown);
  check_only_field_changed(block, work, d, "store_answer");
  work = block;
  fields::store_picked(work, d, static_cast<uint16_t>(fields::field_number(block, d, base)));
  check_only_field_changed(block, work, d, "store_picked");
  work = block;
  fields::store_line(work, d, edited, base, record_type);
  check_only_field_changed(block, work, d, "store_line");
}

void write_layouts(int table, uint8_t count, std::string_view descriptors) {
  std::vector<uint8_t> fields = fields::empty_layout_file();
  std::vector<uint8_t> player = fields::empty_player_layout_file();
  if (table == updfile::kPlayerKind) {
    std::copy_n(descriptors.begin(), std::min(descriptors.size(), kPlayerCountOffset), player.begin());
    player[kPlayerCountOffset] = count;
  } else {
    const size_t at = fields::kTableOffset + fields::kTableSize * static_cast<size_t>(table - 1);
    std::copy_n(descriptors.begin(), std::min(descriptors.size(), fields::kTableSize),
                fields.begin() + static_cast<ptrdiff_t>(at));
    fields[fields::kCountOffset + static_cast<size_t>(table)] = count;
  }
  fuzz::write_file(fields::kLayoutFile, {reinterpret_cast<const char*>(fields.data()), fields.size()});
  fuzz::write_file(fields::kPlayerLayoutFile, {reinterpret_cast<const char*>(player.data()), player.size()});
}

// The file the record editor shows: zero blocks before the record's own.
void write_record_file(const char* name, int32_t at, const updfile::Block& block) {
  std::string bytes(static_cast<size_t>(at - 1) * updfile::kBlockSize, '\0');
  bytes.append(reinterpret_cast<const char*>(block.data()), block.size());
  fuzz::write_file(name, bytes);
}

// Shown once even without keys; again while keys are left after it is left.
void show_in_editor(int table) {
  updfile::init_store();
  updfile::type_index() = {};
  if (table == updfile::kPlayerKind) {
    do editor::edit_players();
    while (platform::keys_waiting() > 0);
  } else if (updfile::is_known_type(table)) {
    updfile::type_index().entry[static_cast<size_t>(table)] = kRecordBlock;
    updfile::type_index().update_block_count = kRecordBlock;
    do {
      if (table == fields::kTextsType) editor::edit_texts();
      else editor::edit_records(table);
    } while (platform::keys_waiting() > 0);
  }
  updfile::close_store();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputRun run;
  fuzz::Reader in(data, size);
  const int table = in.byte() % fields::kTables + 1;
  const uint8_t count = in.byte();
  const uint16_t descriptor_bytes = in.u16();
  const std::string_view keys = in.take(in.byte());
  const std::string_view descriptors = in.take(descriptor_bytes);
  updfile::Block block{};
  const std::string_view block_bytes = in.take(block.size());
  std::copy(block_bytes.begin(), block_bytes.end(), block.begin());

  write_layouts(table, count, descriptors);
  editor::editor_state() = {};
  fuzz::run_to_end([&] {
    fields::load_field_layouts();
    fields::load_player_layout();
  });

  // The texts table is fitted to the text's end before a texts record is shown.
  const bool texts = table == fields::kTextsType;
  const fields::RecordLayout layout = fields::layout_of(table, block);
  const int base = texts ? fields::kTextsCharacterBase : 0;
  const int fields = fields::field_count(layout);
  for (int s = 1; s <= fields; ++s) check_forms(block, fields::descriptor(layout, s), base, table);

  const bool players = table == updfile::kPlayerKind;
  write_record_file(players ? updfile::kPlayerFile : updfile::kUpdateFile,
                    players ? updfile::kFirstPlayerBlock : kRecordBlock, block);
  fuzz::push_keys(keys, fuzz::editor_keys());
  fuzz::run_to_end([&] { show_in_editor(table); });
  return 0;
}
