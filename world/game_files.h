// The game's own data files for the six kinds the converter carries over
// (QFHITEMS.dat and five more): paged files whose live records hold the same
// numbers as the update file's records of that kind.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "updfile/framing.h"

namespace world {

struct GameKind {
  const char* file;
  uint8_t type;  // record type in the update file
  uint32_t page_size;
  int slots;             // records per page
  int record_size;       // bytes per record
  uint8_t dead_gate;     // the gate byte of this file's dead page
  int16_t empty_number;  // what the empty slot in a live page holds as its number
};

constexpr size_t kPageHeader = 6;   // slot 1 begins at byte 6 of a page
constexpr size_t kGateOffset = 10;  // in slot 1: a page is live while this byte is 3-254
constexpr int kGameKeptBytes = 2;   // monsters: the game keeps the last two bytes of its records

// In the converter's order: items, monsters, spells, races, classes, shops.
std::span<const GameKind> game_kinds();
const GameKind* game_kind_for_type(int type);  // nullptr for the kinds that are not converted

bool is_live_gate(uint8_t gate);

// A record as the game keeps it: the update file's bytes from block offset 11.
struct GameRecord {
  int16_t number;
  std::vector<uint8_t> bytes;  // record_size bytes
};
// The record of a record start of a converted kind, cut to the kind's size.
GameRecord game_record(const GameKind& kind, const updfile::Block& block);

// The file for these records, in the order given: page 0 (never used), then
// live pages, with a dead page after the first, one empty slot in the second
// live page (for one-slot kinds a whole page whose slot is empty), empty slots
// after the last record and a dead page at the end.
std::vector<uint8_t> game_file(const GameKind& kind, const std::vector<GameRecord>& records);

// Collects the records of the converted kinds from update-file blocks as they
// are made, in file order.
struct GameRecords {
  std::vector<GameRecord> by_type[updfile::kTypeCount + 1];
  void take(const updfile::Block& block);
};

}  // namespace world
