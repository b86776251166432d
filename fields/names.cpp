/*
 * Turns list numbers, blocks and reference values into words and names for people to read. A block
 * goes through record_key into a RecordHeader and on to a title; a whole file goes once through
 * index_names into a NameIndex, which referred then consults for single values. Label lists skip
 * the index and use tables built on first use and kept from then on. A Referred points into the
 * index or those tables instead of copying the name, so the index must outlive it.
 */
#include "fields/names.h"

#include <vector>

#include "fields/field_forms.h"
#include "fields/lookup_rules.h"
#include "fields/text_form.h"
#include "sorter/labels.h"
#include "sorter/list_numbers.h"
#include "sorter/name_list.h"
#include "sorter/record_name.h"
#include "updfile/block_store.h"

namespace fields {

namespace {

namespace list = sorter::list;

struct KindWords {
  int list;
  const char* singular;
  const char* plural;
};

constexpr KindWords kKinds[] = {
    {list::Races, "race", "races"},          {list::Classes, "class", "classes"},
    {list::Rooms, "room", "rooms"},          {list::Shops, "shop", "shops"},
    {list::Items, "item", "items"},          {list::Spells, "spell", "spells"},
    {list::Monsters, "monster", "monsters"}, {list::Messages, "message", "messages"},
    {list::Texts, "text", "texts"},          {list::Actions, "action", "actions"},
    {list::Players, "player", "players"},    {list::Abilities, "ability", "abilities"},
    {list::Areas, "area", "areas"},          {list::ItemTypes, "item type", "item types"},
    {list::Coins, "coin", "coins"},          {list::WornSlots, "worn slot", "worn slots"},
};

// The tables stand in list-number order because the index is n minus Abilities: with Abilities at
// 12, list 14 takes tables[2], the item types. n must satisfy is_label_list, which referred tests
// first.
const sorter::LabelTable& labels(int n) {
  static const std::array<sorter::LabelTable, 5> tables = {
      sorter::label_table(list::Abilities), sorter::label_table(list::Areas), sorter::label_table(list::ItemTypes),
      sorter::label_table(list::Coins), sorter::label_table(list::WornSlots)};
  return tables[static_cast<size_t>(n - list::Abilities)];
}

bool is_label_list(int n) { return n >= list::Abilities && n <= list::kLast; }

}  // namespace

std::string_view kind_word(int n) {
  for (const KindWords& k : kKinds)
    if (k.list == n) return k.singular;
  return "record";
}

// Label lists share the table but number above Players, so "coin" gives 0 just as an unknown word
// does. Case must match exactly; parse_query lowers the word first.
int kind_of_word(std::string_view word) {
  for (const KindWords& k : kKinds)
    if (k.list <= list::Players && (word == k.singular || word == k.plural)) return k.list;
  return 0;
}

std::optional<RecordKey> record_key(updfile::BlockView block, int type) {
  const std::optional<sorter::Position> p = type == updfile::kPlayerKind
                                                ? std::optional<sorter::Position>(sorter::kPlayerPosition)
                                                : sorter::position_of(type);
  // Without a listed position there is no key: record_header then falls back to the layout, and
  // index_names skips the record.
  if (!p || !p->listed) return std::nullopt;
  // The name as far as a list holds it: long texts records would fill a line.
  std::array<char, sorter::kListNameWidth> name;
  const size_t length = sorter::record_name_into(block, type, p->name_offset, name);
  return RecordKey{platform::get_i16(block, p->number_offset), std::string(name.data(), length)};
}

int record_kind(updfile::BlockView block, bool player_file) {
  if (!updfile::is_record_start(block)) return 0;
  // The type byte is not consulted in the player file, where a record start is enough to make a
  // player.
  if (player_file) return updfile::kPlayerKind;
  const int type = updfile::record_type(block);
  return updfile::is_known_type(type) ? type : 0;
}

RecordHeader record_header(updfile::BlockView block, int kind) {
  RecordHeader h;
  h.kind = kind;
  if (std::optional<RecordKey> key = record_key(block, kind)) {
    h.number = key->number;
    h.name = std::move(key->name);
  } else {
    h.number = updfile::record_number(block);
    // Depends on field 3 of an unlisted kind's layout being its title.
    h.name = display_form(block, descriptor(kind, 3), 0);
  }
  return h;
}

std::string record_title(const RecordHeader& h) {
  std::string out(kind_word(h.kind));
  out += ' ';
  out += std::to_string(h.number);
  out += ' ';
  append_quoted(out, h.name, 0);
  return out;
}

NameIndex index_names(const std::string& update_path) {
  NameIndex index;
  const int32_t count = updfile::block_count(update_path);
  // One pass from start to end: the store reads ahead, each block once.
  const updfile::ScanInOrder in_order;
  for (int32_t n = 1; n <= count; ++n) {
    const updfile::Block& b = updfile::read_block(update_path, n);
    if (!updfile::is_record_start(b)) continue;
    const int type = updfile::record_type(b);
    if (!updfile::is_known_type(type)) continue;
    const std::optional<RecordKey> key = record_key(b, type);
    // try_emplace leaves an existing entry alone, so of two items numbered 1 the one in the lower
    // block keeps its place.
    if (key) index.records[static_cast<size_t>(type)].try_emplace(key->number, NamedRecord{n, key->name});
  }
  return index;
}

Referred referred(const NameIndex& index, int n, int32_t value) {
  Referred r{kind_word(n), value, nullptr, false};
  // Labels come before the test for 0, because 0 can be a real code in a label list, while in a
  // record list it means no reference.
  if (is_label_list(n)) {
    const sorter::LabelTable& t = labels(n);
    if (value >= t.first_written && value < static_cast<int32_t>(t.texts.size()))
      r.name = &t.texts[static_cast<size_t>(value)];
    return r;
  }
  if (value == 0) {
    r.none = true;
    return r;
  }
  if (n < 1 || n > updfile::kTypeCount) return r;
  const auto& records = index.records[static_cast<size_t>(n)];
  // The range is tested before the cast: 70000 would otherwise wrap to 4464 and pick up an
  // unrelated record's name.
  const auto it = value >= INT16_MIN && value <= INT16_MAX ? records.find(static_cast<int16_t>(value)) : records.end();
  if (it != records.end()) r.name = &it->second.name;
  return r;
}

std::string reference_note(const NameIndex& index, int n, int32_t value) {
  // "KIND NUMBER", then the name quoted; "no KIND NUMBER" when there is none.
  const Referred r = referred(index, n, value);
  if (r.none) return "none";
  std::string out = r.name ? "" : "no ";
  out += r.kind;
  out += ' ';
  out += std::to_string(value);
  if (r.name) {
    out += ' ';
    append_quoted(out, *r.name, 0);
  }
  return out;
}

}  // namespace fields
