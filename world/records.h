// The records of the sample world: blocks of the update file QFHUPDAT.DAT and
// of the player file QFHUSERS.DAT, made from values given by field name.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "updfile/framing.h"

namespace world {

// One field's value, by the field's name in the record type's layout table.
struct Value {
  const char* field;
  int32_t number = 0;
  const char* text = nullptr;  // a text field's characters, without the ending zero
  constexpr Value(const char* f, int32_t n) : field(f), number(n) {}
  constexpr Value(const char* f, const char* t) : field(f), text(t) {}
};

// A record start of type t (1-10, or updfile::kPlayerKind for a player block,
// whose byte 10 it is too) holding
// the values; every other byte is 0. Throws std::invalid_argument for a field
// the layout does not have or a value that does not fit it.
updfile::Block make_record(int t, std::span<const Value> values);
void put_value(updfile::Block& block, int t, const Value& value);
// A texts record: the number, a space at position 22, and the text from
// position 23 to its ending zero, every character stored plus 32.
constexpr size_t kMaxTextLength = 2025;  // the zero at position 2048
updfile::Block make_text_record(int16_t number, std::string_view text);
// A block that is no record start, as lies between record starts.
updfile::Block spare_block(uint8_t type);

using BlockSink = std::function<void(const updfile::Block&)>;

// The small sample world, block by block from block 1.
void sample_update_file(const BlockSink& sink);
void sample_player_file(const BlockSink& sink);

// The large world for benchmarks: total_blocks blocks (65535, all that the
// type index can address), runs of per_run records of every listed type,
// names in random order, the rooms filling the rest; the same seed gives the
// same world.
struct LargeWorld {
  int32_t total_blocks = updfile::kMaxIndexedBlock;
  int32_t per_run = 4000;  // the sort utility lists up to 4000 records of a run
  int32_t players = 1000;
  uint64_t seed = 0x6772696d76616c65;  // "grimvale"
};
void large_update_file(const LargeWorld& w, const BlockSink& sink);
void large_player_file(const LargeWorld& w, const BlockSink& sink);

}  // namespace world
