// Layout files and game data files for tests.
//
//   gvtest::LayoutFiles l;
//   l.set_table(5, {{"NUMBER", 12, 2}, {"NAME", 16, 30}, {"CAST SPELL #", 72, 2}});
//   l.install();                  // into fields::layouts(), no files
//   l.write();                    // or ZKT07-1.INF and ZKT07-1A.INF in the current directory
//
//   gvtest::GameFileBuilder g{2048, 2, 1021};      // the items file's shape
//   g.add_page(200, {1, 2});                       // page 1: gate 200, records 1 and 2
//   g.add_page(0, {3, 4});                         // page 2: dead
//   g.write("QFHITEMS.dat");
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fields/layout.h"

namespace gvtest {

struct LayoutFiles {
  std::vector<uint8_t> fields = fields::empty_layout_file();
  std::vector<uint8_t> player = fields::empty_player_layout_file();

  // Descriptors 1 ... n of table t (updfile::kPlayerKind for the player
  // layout) and its field count n, unless a count is given.
  void set_table(int t, const std::vector<fields::Descriptor>& descriptors, int count = -1);
  void set_descriptor(int t, int s, const fields::Descriptor& d);
  void set_count(int t, int count);

  void install() const;  // into fields::layouts()
  void write() const;    // ZKT07-1.INF and ZKT07-1A.INF
};

// A small layout for every table: number and name (rooms: number, area,
// title) where the world keeps them, one field of each width, and a field of
// each look-up kind in the table where the game has it. Texts: the 41 pieces.
LayoutFiles small_layouts();

// The layouts of the sample world (world/layouts.cpp).
LayoutFiles sample_layouts();
// The whole sample world, as gvworld writes it, in the current directory
// (no name lists, no type index).
void write_sample_world();

// A game data file: page 0, then pages of slots. Each slot begins with its
// record's number; the rest of a record is filled with `fill`, the gate byte
// (byte 10 of the page, inside slot 1) set last.
struct GameFileBuilder {
  uint32_t page_size;
  int slots;
  int record_size;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(page_size, 0);  // page 0

  int add_page(uint8_t gate, const std::vector<int16_t>& numbers, uint8_t fill = 0xEE);  // returns its page number
  // Byte offset of slot j (1-based) of page p.
  size_t slot_offset(int p, int j) const;
  void write(const std::string& name) const;
};

}  // namespace gvtest
