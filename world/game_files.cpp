/*
 * Lays the records of an update file out as the game's paged data files. GameRecords::take sorts
 * record starts by type and cuts them to their kind's size, and game_file then turns one kind's
 * list into pages. Among the live records it places a dead page, an empty or freed slot and a
 * cleared last page, which a reader has to skip. A live page gets its gate byte from the record in
 * its first slot.
 */
#include "world/game_files.h"

#include <stdexcept>
#include <string>

#include "platform/le.h"

namespace world {

namespace {

using namespace updfile::type;

// A page needs 6 + slots * record_size bytes. Items fill theirs exactly, 6 + 2 * 1021 = 2048, so
// that record size cannot grow by even one byte.
constexpr GameKind kKinds[] = {
    {"QFHITEMS.dat", Items, 2048, 2, 1021, 0, -1},  {"QFHKNMSR.dat", Monsters, 2048, 3, 673, 1, 0},
    {"QFHSPELS.dat", Spells, 512, 2, 253, 2, 0},    {"QFHRACE.dat", Races, 512, 4, 126, 255, 0},
    {"QFHclass.dat", Classes, 1536, 10, 153, 1, 0}, {"QFHShopS.dat", Shops, 512, 1, 506, 2, 0},
};

size_t add_page(std::vector<uint8_t>& file, const GameKind& kind) {
  size_t at = file.size();
  file.resize(at + kind.page_size, 0);
  return at;
}

size_t slot_offset(const GameKind& kind, size_t page, int j) {
  return page + kPageHeader + static_cast<size_t>(j) * static_cast<size_t>(kind.record_size);
}

void put_record(std::vector<uint8_t>& file, const GameKind& kind, size_t slot, const GameRecord& r) {
  platform::check_fits(file.size(), static_cast<int64_t>(slot), kind.record_size);
  std::copy(r.bytes.begin(), r.bytes.end(), file.begin() + static_cast<ptrdiff_t>(slot));
  if (kind.type == Monsters) {
    // The game's own count, ahead of the update file's, in the bytes the converter leaves alone.
    size_t kept = static_cast<size_t>(kind.record_size - kGameKeptBytes);
    // A positive record number adds 1 to 7, so the count differs from the update file's: record 10
    // adds 10 % 7 + 1 = 4.
    auto kills = static_cast<int16_t>(platform::get_i16(r.bytes, kept) + r.number % 7 + 1);
    platform::put_i16(file, slot + kept, kills);
  }
}

}  // namespace

std::span<const GameKind> game_kinds() { return kKinds; }

const GameKind* game_kind_for_type(int type) {
  for (const GameKind& k : kKinds)
    if (k.type == type) return &k;
  return nullptr;
}

bool is_live_gate(uint8_t gate) { return gate >= 3 && gate <= 254; }

GameRecord game_record(const GameKind& kind, const updfile::Block& block) {
  GameRecord r;
  r.number = updfile::record_number(block);
  auto from = block.begin() + updfile::kRecordOffset;
  r.bytes.assign(from, from + kind.record_size);
  return r;
}

// Seven monsters, three to a page, give six pages: the unused one, 1-3, dead copies of 1-3, 4-5
// with an empty slot, 6-7, and the cleared one.
std::vector<uint8_t> game_file(const GameKind& kind, const std::vector<GameRecord>& records) {
  std::vector<uint8_t> file;
  size_t page0 = add_page(file, kind);
  std::string note = std::string("Grimvale game data: ") + kind.file + ", page 0 is not used.\r\n";
  std::copy(note.begin(), note.end(), file.begin() + static_cast<ptrdiff_t>(page0));

  size_t next = 0;
  int live = 0;
  while (next < records.size()) {
    ++live;
    size_t page = add_page(file, kind);
    platform::put_u16(file, page, static_cast<uint16_t>(page / kind.page_size));
    for (int j = 0; j < kind.slots; ++j) {
      size_t slot = slot_offset(kind, page, j);
      if (live == 2 && kind.slots == 1) {
        // A freed record: its bytes remain, so the page is live, but its number is 0.
        put_record(file, kind, slot, records.front());
        platform::put_i16(file, slot, 0);
      } else if (live == 2 && j == kind.slots - 1) {
        // next does not move here, so the record that would have stood in this slot opens the next
        // live page.
        platform::put_i16(file, slot, kind.empty_number);
      } else if (next < records.size()) {
        put_record(file, kind, slot, records[next++]);
      }
    }
    // The gate is byte 4 of the first slot's record, not part of the page header, so it can be
    // tested only once the slots are filled.
    if (!is_live_gate(file[page + kGateOffset]))
      throw std::logic_error(std::string(kind.file) + ": a record that would make its page dead");
    if (live == 1) {
      // A dead page holding stale copies: skipped whatever its slots hold.
      size_t dead = add_page(file, kind);
      platform::put_u16(file, dead, static_cast<uint16_t>(dead / kind.page_size));
      for (int j = 0; j < kind.slots && j < static_cast<int>(records.size()); ++j)
        put_record(file, kind, slot_offset(kind, dead, j), records[static_cast<size_t>(j)]);
      // Set after the copies, because the first record brings its own byte to this offset.
      file[dead + kGateOffset] = kind.dead_gate;
    }
  }
  add_page(file, kind);  // a cleared page at the end: gate 0
  return file;
}

void GameRecords::take(const updfile::Block& block) {
  if (!updfile::is_record_start(block)) return;
  // The type is also the index into by_type; a type without a kind is dropped.
  const GameKind* kind = game_kind_for_type(updfile::record_type(block));
  if (kind) by_type[kind->type].push_back(game_record(*kind, block));
}

}  // namespace world
