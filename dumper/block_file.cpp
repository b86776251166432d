/*
 * Serves blocks, numbered from 1, out of one chunk held in memory: the constructor fixes the block
 * count, and block() reads from the file only when the wanted block lies outside the chunk.
 */
#include "dumper/block_file.h"

#include <algorithm>
#include <limits>

#include "platform/program.h"

namespace dumper {

namespace {

constexpr int32_t kChunkBlocks = 256;  // 512 KiB a read

}  // namespace

BlockFile::BlockFile(const std::string& path)
    : path_(path), file_(platform::open_file_read_only(path, updfile::kBlockSize)) {
  const int64_t blocks = platform::record_count(file_);
  // A count too large for the int32_t block numbers is cut to their maximum.
  count_ = static_cast<int32_t>(std::min<int64_t>(blocks, std::numeric_limits<int32_t>::max()));
}

BlockView BlockFile::block(int32_t n) {
  if (n < 1 || n > count_)
    platform::run_error(platform::dos::kDiskRead, path_ + ": block " + std::to_string(n) +
                                                      " is outside the file's " + std::to_string(count_) + " blocks");
  if (chunk_first_ == 0 || n < chunk_first_ || n >= chunk_first_ + chunk_blocks_) {
    // The last chunk is cut short: in a file of 300 blocks, asking for 290 reads 11.
    const int32_t blocks = std::min<int32_t>(kChunkBlocks, count_ - n + 1);
    chunk_.resize(static_cast<size_t>(blocks) * updfile::kBlockSize);
    chunk_first_ = 0;  // nothing valid until the read has completed
    platform::read_records(file_, static_cast<int64_t>(n) - 1, blocks, chunk_.data());
    chunk_first_ = n;
    chunk_blocks_ = blocks;
  }
  const size_t at = static_cast<size_t>(n - chunk_first_) * updfile::kBlockSize;
  return BlockView(chunk_.data() + at, updfile::kBlockSize);
}

}  // namespace dumper
