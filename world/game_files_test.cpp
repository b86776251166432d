/*
 * Checks the game files by reading them back the way a converter would and comparing the result
 * with the update blocks they came from. file_for builds a file, live_slots picks out the slots
 * that count, and check_game_files compares the two for the six kinds, on a sample world and a
 * large one. Further tests pin the exact page order for small record lists, the file for no
 * records, and the fixture's own page builder.
 */
#include "world/game_files.h"

#include <gtest/gtest.h>

#include <set>

#include "testing/world_fixtures.h"
#include "world/world_test_support.h"

namespace {

using updfile::Block;
using world::GameKind;

// page is the page's index in the file and slot counts from 1, while bytes holds the whole record
// with its number in the first two bytes.
struct Slot {
  int page, slot;
  int16_t number;
  std::vector<uint8_t> bytes;
};

// The slots the converter takes: pages from 1 whose gate is live, numbers 1-32767.
std::vector<Slot> live_slots(const GameKind& k, const std::vector<uint8_t>& file) {
  std::vector<Slot> out;
  // Starting one page in skips page 0, whose text note would otherwise be read as slots.
  for (size_t page = k.page_size; page + k.page_size <= file.size(); page += k.page_size) {
    if (!world::is_live_gate(file[page + 10])) continue;
    for (int j = 0; j < k.slots; ++j) {
      size_t at = page + 6 + static_cast<size_t>(j) * static_cast<size_t>(k.record_size);
      int16_t number = platform::get_i16(file, at);
      // This drops cleared and freed slots (0) as well as deleted item slots (-1).
      if (number < 1) continue;
      out.push_back(
          {static_cast<int>(page / k.page_size), j + 1, number,
           std::vector<uint8_t>(file.begin() + static_cast<ptrdiff_t>(at),
                                file.begin() + static_cast<ptrdiff_t>(at + static_cast<size_t>(k.record_size)))});
    }
  }
  return out;
}

std::vector<uint8_t> file_for(const GameKind& k, const std::vector<Block>& update) {
  world::GameRecords records;
  for (const Block& b : update) records.take(b);
  return world::game_file(k, records.by_type[k.type]);
}

TEST(GameKindsTest, TheSixFilesInTheConvertersOrder) {
  std::vector<std::string> names;
  for (const GameKind& k : world::game_kinds()) {
    names.push_back(k.file);
    // The slots fit their page.
    EXPECT_LE(6u + static_cast<size_t>(k.slots) * static_cast<size_t>(k.record_size), k.page_size) << k.file;
    // A dead gate inside 3-254 would bring the stale copies back as duplicate records.
    EXPECT_FALSE(world::is_live_gate(k.dead_gate)) << k.file;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"QFHITEMS.dat", "QFHKNMSR.dat", "QFHSPELS.dat", "QFHRACE.dat",
                                              "QFHclass.dat", "QFHShopS.dat"}));
  EXPECT_EQ(world::game_kind_for_type(3), nullptr);
  EXPECT_EQ(world::game_kind_for_type(5)->record_size, 1021);
}

// The game files hold the update file's records: the same numbers in the same
// order, the same bytes, but the two bytes of a monster the game keeps.
void check_game_files(const std::vector<Block>& update) {
  // Gathered over the six kinds and checked after the loop, since one file shows only its own dead
  // gate and the 0 of its last page.
  std::set<int> dead_gates;
  bool empty_slot_in_live_page = false;
  for (const GameKind& k : world::game_kinds()) {
    SCOPED_TRACE(k.file);
    std::vector<uint8_t> file = file_for(k, update);
    ASSERT_EQ(file.size() % k.page_size, 0u);
    // Page 0 and the cleared last page are there even for a kind without records.
    ASSERT_GE(file.size() / k.page_size, 2u);
    std::vector<Slot> slots = live_slots(k, file);
    std::vector<const Block*> records;
    for (const Block& b : update)
      if (updfile::is_record_start(b) && updfile::record_type(b) == k.type) records.push_back(&b);
    // Must stop here on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(slots.size(), records.size());
    for (size_t i = 0; i < slots.size(); ++i) {
      const Block& b = *records[i];
      EXPECT_EQ(slots[i].number, updfile::record_number(b));
      // For monsters 671 of the 673 bytes are compared; the last two hold the count that
      // put_record raises.
      int copied = k.type == updfile::type::Monsters ? k.record_size - world::kGameKeptBytes : k.record_size;
      EXPECT_TRUE(std::equal(slots[i].bytes.begin(), slots[i].bytes.begin() + copied, b.begin() + 11))
          << "record " << slots[i].number;
      if (k.type == updfile::type::Monsters) {
        EXPECT_NE(platform::get_i16(slots[i].bytes, 671), platform::get_i16(b, 11 + 671));
      }
    }
    // A second pass over the raw pages is needed because live_slots leaves out the dead pages and
    // empty slots looked for here.
    for (size_t page = k.page_size; page < file.size(); page += k.page_size) {
      uint8_t gate = file[page + 10];
      if (!world::is_live_gate(gate)) {
        dead_gates.insert(gate);
        continue;
      }
      for (int j = 0; j < k.slots; ++j)
        if (platform::get_i16(file, page + 6 + static_cast<size_t>(j) * static_cast<size_t>(k.record_size)) == 0)
          empty_slot_in_live_page = true;
    }
  }
  // Gate 0 comes from the items' dead page and the cleared last pages, 1 from monsters and
  // classes, 2 from spells and shops, 255 from races.
  EXPECT_EQ(dead_gates, (std::set<int>{0, 1, 2, 255}));
  EXPECT_TRUE(empty_slot_in_live_page);
}

TEST(GameFilesTest, SampleWorldFilesHoldItsRecords) { check_game_files(gvtest::sample_world_blocks().update); }

TEST(GameFilesTest, LargeWorldFilesHoldItsRecords) {
  world::LargeWorld shape;
  shape.total_blocks = 2500;
  shape.per_run = 120;
  shape.players = 1;
  check_game_files(gvtest::large_world_blocks(shape).update);
}

TEST(GameFilesTest, PagesBeginWithDeadAndFreedSlots) {
  // Items: two slots a page. Page 1 live, page 2 dead, page 3 one record and
  // a deleted slot (-1), then the rest, a cleared page at the end.
  const GameKind& items = *world::game_kind_for_type(5);
  std::vector<world::GameRecord> records;
  for (int16_t n = 1; n <= 5; ++n) {
    world::GameRecord r{n, std::vector<uint8_t>(1021, 0)};
    platform::put_i16(r.bytes, 0, n);
    // Record byte 4 lands on page byte 6 + 4 = 10. Left at 0, it would make game_file throw for
    // the first live page.
    r.bytes[4] = static_cast<uint8_t>('A' + n);  // the name's first letter: the gate byte of a page it begins
    records.push_back(r);
  }
  std::vector<uint8_t> file = world::game_file(items, records);
  ASSERT_EQ(file.size(), 6u * 2048);
  // Both arguments count as the file does, pages from 0 and slots from 1: number(3, 2) reads at 3
  // * 2048 + 6 + 1021 = 7171.
  auto number = [&](int page, int slot) {
    return platform::get_i16(file, static_cast<size_t>(page * 2048 + 6 + (slot - 1) * 1021));
  };
  EXPECT_EQ(number(1, 1), 1);
  EXPECT_EQ(number(1, 2), 2);
  EXPECT_EQ(file[2 * 2048 + 10], items.dead_gate);
  EXPECT_EQ(number(2, 1), 1);  // stale copies behind the dead gate
  EXPECT_EQ(number(3, 1), 3);
  EXPECT_EQ(number(3, 2), -1);
  EXPECT_EQ(number(4, 1), 4);
  EXPECT_EQ(number(4, 2), 5);
  EXPECT_EQ(file[5 * 2048 + 10], 0);
  EXPECT_EQ(file[3 * 2048 + 10], 'A' + 3);

  // Shops: one slot a page, so the empty slot is a freed page of its own.
  const GameKind& shops = *world::game_kind_for_type(4);
  std::vector<world::GameRecord> few(records.begin(), records.begin() + 2);
  // put_record copies the whole vector, so the item-sized records must be cut to the shop's 506
  // bytes; the number and the gate letter lie in the part that stays.
  for (auto& r : few) r.bytes.resize(506);
  file = world::game_file(shops, few);
  ASSERT_EQ(file.size(), 6u * 512);  // page 0, 1, dead 2, freed 3, 4, cleared 5
  EXPECT_EQ(platform::get_i16(file, 3 * 512 + 6), 0);
  // The freed page is a copy of the first record with only its number cleared, so its gate letter
  // still makes the page live.
  EXPECT_TRUE(world::is_live_gate(file[3 * 512 + 10]));
  EXPECT_EQ(platform::get_i16(file, 4 * 512 + 6), 2);
}

TEST(GameFilesTest, NoRecordsGiveTheTwoPagesTheConverterNeeds) {
  for (const GameKind& k : world::game_kinds()) {
    // With no records the page loop never runs, which leaves only page 0 and the cleared page.
    std::vector<uint8_t> file = world::game_file(k, {});
    EXPECT_EQ(file.size(), 2u * k.page_size) << k.file;
  }
}

// The fixture's builder is given two slots of 253 bytes in a 512-byte page. add_page returns the
// new page's index, and its first call gives 1 because page 0 is already there.
TEST(GameFileBuilderTest, SlotsGatesAndFill) {
  gvtest::GameFileBuilder g{512, 2, 253};
  EXPECT_EQ(g.add_page(200, {7, 9}), 1);
  EXPECT_EQ(g.add_page(0, {3}, 0x11), 2);
  ASSERT_EQ(g.bytes.size(), 3u * 512);
  EXPECT_EQ(g.slot_offset(1, 1), 512u + 6);
  EXPECT_EQ(g.slot_offset(2, 2), 1024u + 6 + 253);
  EXPECT_EQ(platform::get_i16(g.bytes, g.slot_offset(1, 2)), 9);
  EXPECT_EQ(g.bytes[512 + 10], 200);
  // Offset 252 is the last byte of the slot, so the default fill reaches the end of the record;
  // page 2 passes 0x11 in its place.
  EXPECT_EQ(g.bytes[g.slot_offset(1, 2) + 252], 0xEE);
  EXPECT_EQ(g.bytes[1024 + 10], 0);
  EXPECT_EQ(g.bytes[g.slot_offset(2, 1) + 5], 0x11);
  EXPECT_EQ(platform::get_i16(g.bytes, g.slot_offset(2, 2)), 0);  // no record: an empty slot
  // Three numbers do not fit a page of two slots.
  EXPECT_THROW(g.add_page(5, {1, 2, 3}), std::invalid_argument);
}

}  // namespace
