// Reading an update or player file without the block store: opened read
// only, so that a program that only reads never holds a world file open for
// writing and works on a read-only world. Blocks are read in chunks.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/dosfile.h"
#include "updfile/framing.h"

namespace dumper {

using BlockView = std::span<const uint8_t, updfile::kBlockSize>;

class BlockFile {
 public:
  explicit BlockFile(const std::string& path);  // RunError when it cannot be opened
  const std::string& path() const { return path_; }
  int32_t count() const { return count_; }      // whole blocks; a trailing part is no block
  // Block n, 1 <= n <= count() (RunError otherwise); valid until the next call.
  BlockView block(int32_t n);

 private:
  std::string path_;
  platform::DosFile file_;
  int32_t count_ = 0;
  std::vector<uint8_t> chunk_;
  int32_t chunk_first_ = 0;   // first block in the chunk; 0: none
  int32_t chunk_blocks_ = 0;
};

}  // namespace dumper
