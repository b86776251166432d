/*
 * Builds block files for tests in memory and writes them out, with separate helpers for files on
 * disk. The add functions append blocks and return a block number counted from 1, which the
 * setters then take to patch bytes in place through the checked block(). Nothing reaches the disk
 * until write, while bytes gives the same content as a string. write_sparse_file and
 * read_file_block skip the builder and seek straight to a block's place.
 */
#include "testing/update_fixtures.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/le.h"

namespace gvtest {

using updfile::Block;
using updfile::kBlockSize;

Block blank_block() { return Block{}; }

Block start_block(uint8_t type) {
  Block b{};
  b[updfile::kStartMarkerOffset] = updfile::kStartMarker;
  b[updfile::kTypeOffset] = type;
  return b;
}

Block record_block(uint8_t type, int16_t number) {
  Block b = start_block(type);
  platform::put_i16(b, updfile::kRecordNumberOffset, number);
  return b;
}

// The reference points into the vector, so adding blocks may invalidate it; keep the number
// instead and look it up again.
Block& UpdateFileBuilder::block(int32_t n) {
  if (n < 1 || n > count()) throw std::out_of_range("fixture: no block " + std::to_string(n));
  return blocks[static_cast<size_t>(n - 1)];
}

const Block& UpdateFileBuilder::block(int32_t n) const {
  if (n < 1 || n > count()) throw std::out_of_range("fixture: no block " + std::to_string(n));
  return blocks[static_cast<size_t>(n - 1)];
}

int32_t UpdateFileBuilder::add(const Block& b) {
  blocks.push_back(b);
  return count();
}

int32_t UpdateFileBuilder::add_blank() { return add(blank_block()); }

// With zero or less nothing is added, and the result is the number of the block that was already
// last.
int32_t UpdateFileBuilder::add_blanks(int32_t how_many) {
  for (int32_t i = 0; i < how_many; ++i) add_blank();
  return count();
}

int32_t UpdateFileBuilder::add_start(uint8_t type) { return add(start_block(type)); }

int32_t UpdateFileBuilder::add_record(uint8_t type, int16_t number) { return add(record_block(type, number)); }

int32_t UpdateFileBuilder::add_run(uint8_t type, int32_t how_many, int16_t first_number) {
  // The sum is made as an int and then narrowed, so a run that passes 32767 goes on at -32768.
  for (int32_t i = 0; i < how_many; ++i) add_record(type, static_cast<int16_t>(first_number + i));
  return count();
}

// Never shrinks: if block n exists already, nothing happens.
void UpdateFileBuilder::pad_to(int32_t n) {
  while (count() < n) add_blank();
}

void UpdateFileBuilder::set_bytes(int32_t n, size_t offset, std::string_view data) {
  Block& b = block(n);
  // Data past the end of the block is dropped silently, so it cannot spill into the next block.
  for (size_t i = 0; i < data.size() && offset + i < b.size(); ++i) b[offset + i] = static_cast<uint8_t>(data[i]);
}

void UpdateFileBuilder::set_name(int32_t n, size_t offset, std::string_view text) {
  set_bytes(n, offset, text);
  if (offset + text.size() < static_cast<size_t>(kBlockSize)) block(n)[offset + text.size()] = 0;
}

void UpdateFileBuilder::set_text_name(int32_t n, size_t offset, std::string_view text) {
  std::string shifted(text);
  // Wraps at 256: 'A' (65) is stored as 97, and 240 as 16. The closing 0 is added by set_name
  // afterwards and so is not shifted.
  for (char& c : shifted) c = static_cast<char>(static_cast<uint8_t>(c) + 32);
  set_name(n, offset, shifted);
}

void UpdateFileBuilder::set_u8(int32_t n, size_t offset, uint8_t v) { platform::put_u8(block(n), offset, v); }
void UpdateFileBuilder::set_i16(int32_t n, size_t offset, int16_t v) { platform::put_i16(block(n), offset, v); }
void UpdateFileBuilder::set_u16(int32_t n, size_t offset, uint16_t v) { platform::put_u16(block(n), offset, v); }
void UpdateFileBuilder::set_i32(int32_t n, size_t offset, int32_t v) { platform::put_i32(block(n), offset, v); }

std::string UpdateFileBuilder::bytes(std::string_view tail) const {
  std::string s;
  s.reserve(blocks.size() * kBlockSize + tail.size());
  for (const Block& b : blocks) s.append(reinterpret_cast<const char*>(b.data()), b.size());
  s.append(tail);
  return s;
}

void UpdateFileBuilder::write(const std::string& name, std::string_view tail) const {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  for (const Block& b : blocks) f.write(reinterpret_cast<const char*>(b.data()), kBlockSize);
  f.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  // A stream keeps its failed state, so this one check also covers a file that could not be
  // opened.
  if (!f) throw std::runtime_error("fixture: cannot write " + name);
}

void write_sparse_file(const std::string& name, int32_t total_blocks,
                       const std::vector<std::pair<int32_t, Block>>& blocks) {
  {
    // Creates the file empty, and the inner scope closes it, because resize_file works by name on
    // a file that must exist.
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("fixture: cannot write " + name);
  }
  // The grown part reads as zeros, which gives the blank blocks without writing them. The count is
  // widened before multiplying so that large files do not overflow 32 bits.
  std::filesystem::resize_file(name, static_cast<uintmax_t>(total_blocks) * kBlockSize);
  // Opening for reading as well as writing keeps the content; output alone would cut the file back
  // to nothing.
  std::fstream f(name, std::ios::binary | std::ios::in | std::ios::out);
  for (const auto& [n, b] : blocks) {
    if (n < 1 || n > total_blocks) throw std::out_of_range("fixture: no block " + std::to_string(n));
    // Block 1 starts at byte 0. Blocks may come in any order, and if a number is repeated the
    // later one stays.
    f.seekp(static_cast<std::streamoff>(n - 1) * kBlockSize);
    f.write(reinterpret_cast<const char*>(b.data()), kBlockSize);
  }
  if (!f) throw std::runtime_error("fixture: cannot write " + name);
}

Block read_file_block(const std::string& name, int32_t n) {
  std::ifstream f(name, std::ios::binary);
  Block b{};
  if (n < 1) throw std::out_of_range("fixture: no block " + std::to_string(n));
  f.seekg(static_cast<std::streamoff>(n - 1) * kBlockSize);
  f.read(reinterpret_cast<char*>(b.data()), kBlockSize);
  // A read that comes up short also sets the failure state, so a block past the end or a partial
  // last block throws.
  if (!f) throw std::runtime_error("fixture: cannot read block " + std::to_string(n) + " of " + name);
  return b;
}

}  // namespace gvtest
