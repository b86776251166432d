// The record layouts of the sample world: one table of fields for each record
// type 1-10 and one for the player record, and the two layout files
// (ZKT07-1.INF, ZKT07-1A.INF) written from them.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fields/layout.h"
#include "sorter/list_numbers.h"

namespace world {

// Name lists that a field's value names (the list numbers of the sorted name
// lists): 1-10 a record of that type, 12 an ability, 13 an area, 14 an item
// type, 15 a coin, 16 a worn slot.
namespace refers {
namespace list = sorter::list;
constexpr uint8_t None = 0, Races = list::Races, Classes = list::Classes, Rooms = list::Rooms, Shops = list::Shops,
                  Items = list::Items, Spells = list::Spells, Monsters = list::Monsters, Messages = list::Messages,
                  Texts = list::Texts, Actions = list::Actions, Abilities = list::Abilities, Areas = list::Areas,
                  ItemTypes = list::ItemTypes, Coins = list::Coins, WornSlots = list::WornSlots;
}  // namespace refers

struct FieldRow {
  const char* name;
  uint16_t position;  // 1-based in the 2048-byte block
  uint8_t width;      // 1, 2, 4: numbers; 5 or more: a text of that many bytes
  uint8_t refers_to = refers::None;
};

// The fields of record type t (1-10), or of the player record (updfile::kPlayerKind),
// in descriptor order; empty for any other t.
std::span<const FieldRow> layout_table(int t);
const FieldRow* find_field(int t, std::string_view name);  // nullptr when the table has none

// The codes a label list holds (refers_to 12-16): first and last.
struct CodeRange {
  int first, last;
};
CodeRange code_range(uint8_t list);

std::vector<uint8_t> field_layout_file();   // ZKT07-1.INF, 65378 bytes
std::vector<uint8_t> player_layout_file();  // ZKT07-1A.INF, 5501 bytes

}  // namespace world
