/*
 * Makes the layout files and paged game data that tests run against. LayoutFiles keeps two byte
 * images, and the table number decides which of them a change goes to; the result is either
 * installed in the shared fields::layouts() or written to the current directory. GameFileBuilder
 * keeps a whole data file in one byte vector, where add_page appends a page and slot_offset gives
 * the place of each record in it.
 */
#include "testing/world_fixtures.h"

#include <stdexcept>
#include <string>

#include "platform/le.h"
#include "testing/harness.h"
#include "world/layouts.h"
#include "world/world.h"

namespace gvtest {

using fields::Descriptor;

void LayoutFiles::set_descriptor(int t, int s, const Descriptor& d) {
  // The bare fields is the member holding the bytes, while fields:: is the namespace; a name
  // before :: is not looked up among variables, so the two do not clash.
  fields::put_descriptor(t == updfile::kPlayerKind ? player : fields, t, s, d);
}

void LayoutFiles::set_count(int t, int count) {
  fields::put_field_count(t == updfile::kPlayerKind ? player : fields, t, count);
}

void LayoutFiles::set_table(int t, const std::vector<Descriptor>& descriptors, int count) {
  // Descriptor numbers start at 1, so the first list entry becomes descriptor 1. Descriptors
  // beyond the end of the list keep what they held.
  for (size_t i = 0; i < descriptors.size(); ++i) set_descriptor(t, static_cast<int>(i + 1), descriptors[i]);
  // A count of 0 or more is stored as given, even if it differs from the number of descriptors.
  set_count(t, count < 0 ? static_cast<int>(descriptors.size()) : count);
}

void LayoutFiles::install() const {
  fields::layouts().fields = fields;
  fields::layouts().player = player;
}

void LayoutFiles::write() const {
  write_file(fields::kLayoutFile, std::string(fields.begin(), fields.end()));
  write_file(fields::kPlayerLayoutFile, std::string(player.begin(), player.end()));
}

LayoutFiles small_layouts() {
  LayoutFiles l;
  // Each entry is a name, an offset and a width in bytes.
  l.set_table(1, {{"NUMBER", 12, 2}, {"NAME", 14, 20}, {"STRENGTH BONUS", 74, 1}, {"FLAG 1", 88, 2}});
  l.set_table(2, {{"NUMBER", 12, 2},
                  {"NAME", 14, 20},
                  {"WEAPON SKILL", 74, 1},
                  {"EXPERIENCE BASE", 80, 4},
                  {"FIRST SPELL #", 86, 2}});
  l.set_table(3, {{"NUMBER", 12, 2},
                  {"AREA", 14, 1},
                  {"TITLE", 16, 40},
                  {"NORTH", 432, 2},
                  {"SHOP #", 444, 2},
                  {"ENTRY MSG #", 446, 2},
                  {"LAIR MOB 1", 448, 2},
                  {"PERMANENT ITEM 1", 456, 2},
                  {"VISITS", 2045, 4}});
  l.set_table(4, {{"NUMBER", 12, 2}, {"NAME", 16, 30}, {"GOLD ON HAND", 52, 4}, {"ITEM # 1", 60, 2}});
  // A descriptor's number is its place in this list, not its order in the record: NAME at 16 comes
  // before TYPE at 14.
  l.set_table(5, {{"NUMBER", 12, 2},
                  {"NAME", 16, 30},
                  {"TYPE", 14, 2},
                  {"WORN ON", 46, 2},
                  {"PRICE", 50, 4},
                  {"LEVEL", 55, 1},
                  {"CLASS ONLY", 68, 2},
                  {"RACE ONLY", 70, 2},
                  {"CAST SPELL #", 72, 2},
                  {"USE MSG #", 74, 2},
                  {"DESCRIPTION 1", 122, 75}});
  l.set_table(6, {{"NUMBER", 12, 2}, {"NAME", 14, 20}, {"LEVEL", 54, 1}, {"RESIST MESSAGE #", 72, 2}});
  l.set_table(7, {{"NUMBER", 12, 2},
                  {"NAME", 16, 30},
                  {"EXPERIENCE", 48, 4},
                  {"WEAPON", 64, 2},
                  {"DROPS 1", 66, 2},
                  {"SPELL # 1", 76, 2},
                  {"DEATH MESSAGE #", 82, 2}});
  l.set_table(8, {{"NUMBER", 12, 2}, {"NAME", 16, 30}, {"LINE 1", 46, 75}});
  std::vector<Descriptor> texts = {{"NUMBER", 12, 2}, {"TITLE", 23, 40}};
  // k is the descriptor number, so the names run from TEXT 1 to TEXT 41. Offsets go up by 50 from
  // 23, where TITLE also starts, to 2023 for k = 43, whose piece is 26 bytes wide instead of 50.
  for (int k = 3; k <= 43; ++k)
    texts.push_back({"TEXT " + std::to_string(k - 2), static_cast<uint16_t>(23 + 50 * (k - 3)),
                     static_cast<uint8_t>(k < 43 ? 50 : 26)});
  l.set_table(9, texts);
  l.set_table(10, {{"NUMBER", 1, 2}, {"VERB", 12, 20}, {"TO ACTOR", 53, 75}});
  l.set_table(updfile::kPlayerKind, {{"NUMBER", 12, 2},
                                     {"NAME", 14, 20},
                                     {"RACE", 64, 2},
                                     {"CLASS", 66, 2},
                                     {"EXPERIENCE", 70, 4},
                                     {"STRENGTH", 90, 1},
                                     {"WEAPON", 98, 2},
                                     {"ITEM # 1", 102, 2}});
  return l;
}

LayoutFiles sample_layouts() {
  LayoutFiles l;
  l.fields = world::field_layout_file();
  l.player = world::player_layout_file();
  return l;
}

void write_sample_world() { world::write_world(".", world::WorldOptions{}); }

int GameFileBuilder::add_page(uint8_t gate, const std::vector<int16_t>& numbers, uint8_t fill) {
  // Checked before the vector grows, so a refused page leaves the file as it was. Fewer numbers
  // than slots are fine: the unused slots stay zero.
  if (numbers.size() > static_cast<size_t>(slots)) throw std::invalid_argument("more records than slots");
  size_t page = bytes.size();
  bytes.resize(page + page_size, 0);
  // Page 0 is in the vector from the start, so the first page added is number 1.
  int p = static_cast<int>(page / page_size);
  for (size_t j = 0; j < numbers.size(); ++j) {
    size_t at = slot_offset(p, static_cast<int>(j + 1));
    // Fills the whole record first, since the number then goes over its first two bytes.
    std::fill(bytes.begin() + static_cast<ptrdiff_t>(at),
              bytes.begin() + static_cast<ptrdiff_t>(at + static_cast<size_t>(record_size)), fill);
    platform::put_i16(bytes, at, numbers[j]);
  }
  // Has to follow the loop: slot 1 starts at byte 6 of the page, so filling its record would
  // overwrite the gate at byte 10.
  platform::put_u8(bytes, page + 10, gate);
  return p;
}

size_t GameFileBuilder::slot_offset(int p, int j) const {
  // With 2048-byte pages and 1021-byte records, slot 2 of page 1 is at 2048 + 6 + 1021 = 3075. Two
  // such records and the 6 bytes before them fill the page exactly.
  return static_cast<size_t>(p) * page_size + 6 + static_cast<size_t>(j - 1) * static_cast<size_t>(record_size);
}

void GameFileBuilder::write(const std::string& name) const { write_file(name, std::string(bytes.begin(), bytes.end())); }

}  // namespace gvtest
