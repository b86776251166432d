// What the world's tests share: the worlds as blocks, field values, the
// editor's look-up kinds as its field edit applies them, and the sort
// utility's view of a record start.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/le.h"
#include "updfile/framing.h"
#include "world/layouts.h"
#include "world/records.h"

namespace gvtest {

struct WorldBlocks {
  std::vector<updfile::Block> update;
  std::vector<updfile::Block> players;
};

inline WorldBlocks sample_world_blocks() {
  WorldBlocks w;
  world::sample_update_file([&](const updfile::Block& b) { w.update.push_back(b); });
  world::sample_player_file([&](const updfile::Block& b) { w.players.push_back(b); });
  return w;
}

inline WorldBlocks large_world_blocks(const world::LargeWorld& shape) {
  WorldBlocks w;
  world::large_update_file(shape, [&](const updfile::Block& b) { w.update.push_back(b); });
  world::large_player_file(shape, [&](const updfile::Block& b) { w.players.push_back(b); });
  return w;
}

// The lists the editor's look-up kinds open for a field name, in rule order
// (the last answer is the one stored), and the rules that matched.
struct LookUp {
  std::vector<int> lists;
  std::vector<int> rules;
};
inline LookUp look_up_kinds(std::string_view field_name, int block_type, int record_type) {
  std::string n(field_name);
  for (char& c : n) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  auto begins = [&](const char* w) { return n.rfind(w, 0) == 0; };
  auto has = [&](const char* w) { return n.find(w) != std::string::npos; };
  const bool match[15] = {false,
                          begins("FLAG") && !has("EFFECT"),
                          has("SPELL #"),
                          begins("WEAPON") && block_type != 2,
                          begins("DROPS"),
                          has("MSG #"),
                          has("MESSAGE #"),
                          has("LAIR MOB"),
                          has("SHOP #"),
                          has("PERMANENT ITEM"),
                          has("ITEM #"),
                          begins("CLASS"),
                          begins("RACE"),
                          begins("WORN"),
                          begins("TYPE") && record_type == 5};
  const int list[15] = {0, 12, 6, 5, 5, 8, 8, 7, 4, 5, 5, 2, 1, 16, 14};
  LookUp r;
  for (int rule = 1; rule <= 14; ++rule)
    if (match[rule]) {
      r.rules.push_back(rule);
      r.lists.push_back(list[rule]);
    }
  return r;
}

// The block type byte and the record type a table's records are edited with.
inline int editor_type(int t) { return t == world::kPlayerTable ? world::kPlayerType : t; }

inline int32_t number_at(const updfile::Block& b, const world::FieldRow& row) {
  size_t at = row.position - 1u;
  switch (row.width) {
    case 1: return platform::get_u8(b, at);
    case 2: return platform::get_i16(b, at);
    default: return platform::get_i32(b, at);
  }
}

inline std::string text_at(const updfile::Block& b, const world::FieldRow& row) {
  std::string s;
  for (size_t i = row.position - 1u; i < row.position - 1u + row.width && b[i] != 0; ++i) s += static_cast<char>(b[i]);
  return s;
}

// Where the sort utility takes a record start's name (offset from 0).
inline size_t sort_name_offset(int t) {
  switch (t) {
    case 1: case 2: case 6: return 13;
    case 4: case 5: case 7: case 8: return 15;
    case 9: return 21;
    case 10: return 11;
    default: return 0;
  }
}

// The name as the sort utility reads it (texts: stored bytes less 32).
inline std::string sort_name(const updfile::Block& b) {
  int t = updfile::record_type(b);
  std::string s;
  for (size_t i = sort_name_offset(t); i < b.size() && s.size() < 255; ++i) {
    int c = b[i];
    if (t == 9 && c >= 32) c -= 32;
    if (c == 0) break;
    s += static_cast<char>(t == 9 && c == 10 ? 250 : c);
  }
  return s;
}

// The record number as the sort utility and the converter read it.
inline int16_t sort_number(const updfile::Block& b) {
  return platform::get_i16(b, updfile::record_type(b) == 10 ? 0 : updfile::kRecordNumberOffset);
}

}  // namespace gvtest
