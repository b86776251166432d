// The type index: for each record type 1-10 the first block of its first run.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace updfile {

constexpr const char* kTypeIndexFile = "ZKT07.IDX";
constexpr size_t kTypeIndexFileSize = 20;

struct TypeIndex {
  std::array<uint16_t, 11> entry{};  // entry[t], t = 1..10; entry[0] unused; 0: no run
  int32_t update_block_count = 0;    // whole blocks of QFHUPDAT.DAT, set by check_files
};

TypeIndex& type_index();

void load_type_index();   // the first 20 bytes of ZKT07.IDX
void build_type_index();  // scans QFHUPDAT.DAT from block 11, writes ZKT07.IDX

// The entries build_type_index would make now from an update file of
// block_count blocks, written nowhere (block 11 is read even when the count
// is smaller, as the build reads it).
std::array<uint16_t, 11> scan_type_index(int32_t block_count);

}  // namespace updfile
