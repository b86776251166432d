// Update files (and player files, same framing) for tests, built block by
// block:
//
//   gvtest::UpdateFileBuilder u;
//   u.add_blanks(2);                        // blocks 1-2: no records
//   int32_t b = u.add_record(updfile::type::Items, 7);  // block 3: items record 7
//   u.set_name(b, 15, "Long sword");
//   u.add_blanks(3);                        // a gap of non-start blocks
//   u.write(updfile::kUpdateFile);
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "updfile/framing.h"

namespace gvtest {

// A block of zeros; a record start of a type (number 0).
updfile::Block blank_block();
updfile::Block start_block(uint8_t type);
// A record start with its record number at offsets 11-12.
updfile::Block record_block(uint8_t type, int16_t number);

struct UpdateFileBuilder {
  std::vector<updfile::Block> blocks;

  int32_t count() const { return static_cast<int32_t>(blocks.size()); }
  // Block n, counted from 1 (throws std::out_of_range outside the file).
  updfile::Block& block(int32_t n);
  const updfile::Block& block(int32_t n) const;

  // Each add returns the number of the (last) block it added.
  int32_t add(const updfile::Block& b);
  int32_t add_blank();
  int32_t add_blanks(int32_t how_many);  // a gap of non-start blocks
  int32_t add_start(uint8_t type);       // a record start without a number (rooms, actions)
  int32_t add_record(uint8_t type, int16_t number);
  // how_many record starts of one type, numbered first, first + 1, ...
  int32_t add_run(uint8_t type, int32_t how_many, int16_t first_number = 1);
  void pad_to(int32_t n);  // blank blocks up to block n

  // A name: the text's bytes at offset, then a byte 0 (cut at the block's end).
  void set_name(int32_t n, size_t offset, std::string_view text);
  // A name as texts records store it: every byte plus 32 (mod 256), then 0.
  void set_text_name(int32_t n, size_t offset, std::string_view text);
  void set_bytes(int32_t n, size_t offset, std::string_view data);
  void set_u8(int32_t n, size_t offset, uint8_t v);
  void set_i16(int32_t n, size_t offset, int16_t v);
  void set_u16(int32_t n, size_t offset, uint16_t v);
  void set_i32(int32_t n, size_t offset, int32_t v);

  // The whole file, with `tail` appended (a part block that is not a block).
  std::string bytes(std::string_view tail = {}) const;
  void write(const std::string& name, std::string_view tail = {}) const;
};

// A file of total_blocks blocks that holds the given blocks (number, block)
// and zeros elsewhere, written sparse: for files too large to build in memory.
void write_sparse_file(const std::string& name, int32_t total_blocks,
                       const std::vector<std::pair<int32_t, updfile::Block>>& blocks);

// Block n of a file, read straight from the disk (not through the store).
updfile::Block read_file_block(const std::string& name, int32_t n);

}  // namespace gvtest
