// The type index: for each record type 1-10 the first block of its first run.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "updfile/framing.h"

namespace updfile {

constexpr const char* kTypeIndexFile = "ZKT07.IDX";
constexpr size_t kTypeIndexFileSize = 20;

// entry[t], t = 1..10, the first block of type t's first run; entry[0]
// unused; 0: no run.
using TypeIndexEntries = std::array<uint16_t, kTypeCount + 1>;

struct TypeIndex {
  TypeIndexEntries entry{};
  int32_t update_block_count = 0;  // whole blocks of QFHUPDAT.DAT, set by check_files
  bool built = false;              // build_type_index made it in this run
};

TypeIndex& type_index();

void load_type_index();   // the first 20 bytes of ZKT07.IDX
void build_type_index();  // scans QFHUPDAT.DAT from block 11, writes ZKT07.IDX

// The entries build_type_index would make now from an update file of
// block_count blocks, written nowhere (block 11 is read even when the count
// is smaller, as the build reads it).
TypeIndexEntries scan_type_index(int32_t block_count);

// The same scan, given the blocks by the caller (every block from block 11 on,
// in order), for a program that reads the file for more than this.
struct TypeIndexScan {
  TypeIndexEntries entry{};
  int previous = 0;  // the type of the run the scan is in
};
constexpr int32_t kFirstTypeIndexBlock = 11;  // blocks 1 to 10 hold no runs to index
void scan_type_index_block(TypeIndexScan& s, int64_t n, const Block& block);
TypeIndexEntries type_index_scanned(const TypeIndexScan& s);  // the entries, once every block is in

// How an index held differs from the one a build would make now, an entry a
// line in type order: "items start at block 87, the index says 120",
// "QFHUPDAT.DAT has no items from block 11 on, the index says 120". Empty
// when they agree.
std::vector<std::string> stale_entries(const TypeIndexEntries& held, const TypeIndexEntries& now);

// The entries of ZKT07.IDX as held now against a scan of the update file,
// when it has blocks from block 11 on to scan (nothing to say otherwise).
std::vector<std::string> stale_entries_now();

}  // namespace updfile
