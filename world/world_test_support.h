// What the world's tests share: the worlds as blocks, field values, and the
// sort utility's view of a record start.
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
    case 1:
    case 2:
    case 6: return 13;
    case 4:
    case 5:
    case 7:
    case 8: return 15;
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
