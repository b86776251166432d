/*
 * Builds one JSON text that describes a world's files: their blocks, record kinds, fields, layout
 * files, name lists and game files. world_schema joins the sections, each made by its own
 * function; update_file and player_file go through kind_of, which asks number_and_name and
 * field_of for its parts. The fields come from the layouts in force, so these must be loaded
 * before the call. Keys come out in the order they are added, as the json type used is the ordered
 * one.
 */
#include "dumper/world_schema.h"

#include <nlohmann/json.hpp>

#include "converter/game_file.h"
#include "dumper/dump_writer.h"
#include "dumper/record_text.h"
#include "fields/field_forms.h"
#include "fields/layout.h"
#include "fields/lookup_rules.h"
#include "fields/names.h"
#include "fields/text_form.h"
#include "sorter/list_numbers.h"
#include "sorter/name_list.h"
#include "sorter/record_name.h"
#include "updfile/framing.h"
#include "updfile/type_index.h"

namespace dumper {

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kSchemaFormat = "gvdump schema 1";
constexpr int kFirstPiece = 3;  // the texts table's first piece of the text

// What a width holds, as the display form reads it.
const char* form_of(const fields::Descriptor& d) {
  // The same choice as value_form in record_text.cpp: a usable width of 3, for example, is text.
  // The two must agree, or the schema would misstate how the dump writes a field.
  if (!fields::field_usable(d)) return "unusable";
  switch (d.width) {
    case 1: return "unsigned";
    case 2:
    case 4: return "signed";
    default: return "text";
  }
}

json field_of(const fields::Descriptor& d, int kind) {
  json f;
  // The quoted form less its first and last characters: a quoted HP has 4 characters, and
  // substr(1, 2) leaves HP. Whatever quote changed inside the name stays changed.
  f["name"] = fields::quote(d.name, 0).substr(1, fields::quote(d.name, 0).size() - 2);
  f["position"] = d.position;
  // Position 0 would give -1, so it is shown as offset 0.
  f["offset"] = d.position ? d.position - 1 : 0;
  f["width"] = d.width;
  f["form"] = form_of(d);
  // The list a number refers to, for a record of the kind (the block's type
  // byte is the kind's own).
  const int list = kind == updfile::kPlayerKind ? fields::referred_list(d, 0, kind)
                                                : fields::referred_list(d, static_cast<uint8_t>(kind), kind);
  // List 0 means the number refers to nothing; it is written as null so that the key is there for
  // every field.
  f["refers_to"] = list ? json(std::string(fields::kind_word(list))) : json(nullptr);
  return f;
}

json number_and_name(int kind) {
  json j;
  const std::optional<sorter::Position> p = kind == updfile::kPlayerKind
                                                ? std::optional<sorter::Position>(sorter::kPlayerPosition)
                                                : sorter::position_of(kind);
  // Both tests are needed: a kind may have no position at all, or one that is not listed. Either
  // way the name is then given as a field number in place of an offset.
  if (p && p->listed) {
    j["number"] = {{"offset", p->number_offset}, {"width", 2}, {"form", "signed"}};
    j["name"] = {{"offset", p->name_offset},
                 {"form", "text"},
                 {"ends", "at the first zero byte or the block's end"},
                 {"at_most", sorter::kListNameWidth}};
  } else {
    // Rooms: the sort utility lists none; the dump names them by their title.
    j["number"] = {{"offset", updfile::kRecordNumberOffset}, {"width", 2}, {"form", "signed"}};
    j["name"] = {{"field", 3}};
  }
  return j;
}

json kind_of(int kind) {
  json k;
  k["kind"] = std::string(fields::kind_word(kind));
  // Left out for players, whose file is described without a record_type entry.
  if (kind != updfile::kPlayerKind) k["type"] = kind;
  k["character_base"] = fields::character_base(kind);
  const json n = number_and_name(kind);
  k["number"] = n["number"];
  k["name"] = n["name"];
  json list = json::array();
  // Counted for the kind alone, with no block, so a texts record's pieces are listed one by one
  // here where record_fields may join them.
  const int count = fields::field_count(kind);
  for (int s = 1; s <= count; ++s) list.push_back(field_of(fields::descriptor(kind, s), kind));
  k["fields"] = std::move(list);
  if (kind == fields::kTextsType) {
    // The pieces from descriptor 3 on are one text, fitted by the text
    // layout rule to each record: the dump's TEXT.
    k["text"] = {{"name", kJoinedText},
                 {"from_field", kFirstPiece},
                 {"position", fields::kTextStart},
                 {"offset", fields::kTextStart - 1},
                 {"piece", fields::kTextPiece},
                 {"ends", "at the first zero byte from its position, or the block's end"},
                 {"tail", "the byte after the zero, which the last piece holds"}};
  }
  return k;
}

// A braced list becomes a JSON object when every element is a pair that starts with a string, and
// an array otherwise; the nested lists further down rely on this.
json record_start() { return {{"offset", updfile::kStartMarkerOffset}, {"value", updfile::kStartMarker}}; }

json update_file() {
  json u;
  u["name"] = updfile::kUpdateFile;
  u["block_size"] = updfile::kBlockSize;
  u["first_block"] = 1;
  u["first_record_block"] = updfile::kFirstRecordBlock;
  u["record_start"] = record_start();
  u["record_type"] = {{"offset", updfile::kTypeOffset}, {"width", 1}};
  u["record_offset"] = updfile::kRecordOffset;
  json kinds = json::array();
  for (int t = 1; t <= updfile::kTypeCount; ++t) kinds.push_back(kind_of(t));
  u["kinds"] = std::move(kinds);
  return u;
}

json player_file(bool players) {
  json p;
  p["name"] = updfile::kPlayerFile;
  p["block_size"] = updfile::kBlockSize;
  p["first_block"] = updfile::kFirstPlayerBlock;
  p["record_start"] = record_start();
  // Without players, load_layouts_from does not load the player layout, so kind_of is not asked
  // for its fields and null stands in their place.
  p["kind"] = players ? kind_of(updfile::kPlayerKind) : json(nullptr);
  return p;
}

json layout_files() {
  json descriptor = {
      {"size", fields::kDescriptorSize},
      {"name", {{"offset", 0}, {"form", "length byte, then up to 18 bytes"}, {"at_most", fields::kFieldNameSize}}},
      {"position", {{"offset", fields::kDescriptorPositionOffset}, {"width", 2}, {"form", "unsigned"}}},
      {"width", {{"offset", fields::kDescriptorWidthOffset}, {"width", 1}, {"form", "unsigned"}}}};
  return {{"fields",
           {{"name", fields::kLayoutFile},
            {"size", fields::kLayoutFileSize},
            {"tables", fields::kTables},
            {"table_offset", fields::kTableOffset},
            {"table_size", fields::kTableSize},
            {"descriptors_per_table", fields::kMaxFields},
            {"count_offset", fields::kCountOffset},
            {"count_of_table", "at count_offset + table"}}},
          {"players",
           {{"name", fields::kPlayerLayoutFile},
            {"size", fields::kPlayerLayoutFileSize},
            {"descriptors", fields::kMaxPlayerFields},
            {"count_offset", fields::kPlayerCountOffset}}},
          {"descriptor", descriptor}};
}

json name_lists() {
  json lists = json::array();
  // Both ends are included. A list's number is also the number of the kind it holds, and it takes
  // the place of {n} in the file names: 2 would give ZKT07-2.SRT and ZKT07S2.IDX.
  for (int n = sorter::list::kFirst; n <= sorter::list::kLast; ++n)
    lists.push_back({{"number", n}, {"holds", std::string(fields::kind_word(n))}});
  return {
      {"list_file", "ZKT07-{n}.SRT"},
      {"index_file", "ZKT07S{n}.IDX"},
      {"record_size", sorter::kListRecordSize},
      {"record",
       {{{"name", "name"}, {"offset", 1}, {"width", sorter::kListNameWidth}, {"form", "text, padded with spaces"}},
        {{"name", "block"}, {"offset", sorter::kListBlockField}, {"width", 2}, {"form", "unsigned"}},
        {{"name", "number"}, {"offset", sorter::kListNumberField}, {"width", 2}, {"form", "signed"}}}},
      {"index",
       {{"size", sorter::kIndexSize},
        {"slots", sorter::kLetters},
        {"slot", {{"width", 2}, {"form", "unsigned"}, {"holds", "the position of the first name of that letter"}}}}},
      {"lists", lists}};
}

// Entries take two bytes each and types count from 1, so type 3 has its entry at offset 2 * (3 -
// 1) = 4.
json type_index() {
  return {{"name", updfile::kTypeIndexFile},
          {"size", updfile::kTypeIndexFileSize},
          {"entries", updfile::kTypeCount},
          {"entry", {{"width", 2}, {"form", "unsigned"}, {"of_type", "at offset 2 * (type - 1)"}}}};
}

json game_files() {
  json files = json::array();
  // Driven by the converter's own table, so a kind added there appears here without a change.
  for (const converter::Kind& k : converter::kKinds)
    files.push_back(
        {{"name", k.file},
         {"record_type", k.record_type},
         {"kind", std::string(fields::kind_word(k.record_type))},
         {"page_size", k.page_bytes},
         {"first_page", converter::kFirstPage},
         {"page_header", converter::kPageHeader},
         {"slots", k.slots},
         {"record_size", k.record_bytes},
         {"bytes_copied", k.bytes_copied},
         {"copied_from_offset", updfile::kRecordOffset},
         {"gate", {{"offset", converter::kGateOffset}, {"from", converter::kGateFirst}, {"to", converter::kGateLast}}},
         {"number", {{"offset", 0}, {"width", 2}, {"form", "signed"}}}});
  return files;
}

}  // namespace

std::string world_schema(bool players) {
  json s;
  s["format"] = kSchemaFormat;
  s["dump_format"] = kDumpHeadLine;
  s["update_file"] = update_file();
  s["player_file"] = player_file(players);
  s["type_index"] = type_index();
  s["layout_files"] = layout_files();
  s["name_lists"] = name_lists();
  s["game_files"] = game_files();
  // dump(2) indents by two spaces and ends without a line break, so one is added. It throws on a
  // string that is not valid UTF-8.
  return s.dump(2) + "\n";
}

}  // namespace dumper
