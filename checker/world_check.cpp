#include "checker/world_check.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "checker/checks.h"
#include "fields/layout.h"
#include "platform/dosfile.h"
#include "updfile/block_store.h"
#include "updfile/type_index.h"

namespace checker {

int64_t file_bytes(const std::string& name) {
  platform::DosFile f = platform::open_file_read_only(name, 1);
  const int64_t n = platform::file_size(f);
  platform::close_file(f);
  return n;
}

namespace {

constexpr int64_t kPieceBlocks = 64;  // a read: 128 KiB, which stay in the processor's cache

// A buffer on a whole cache line: the kernel copies into one that starts
// inside a line at a third of the speed.
struct alignas(64) Piece {
  std::array<updfile::Block, kPieceBlocks> blocks;
};

}  // namespace

std::string read_whole_file(const std::string& name) {
  platform::DosFile f = platform::open_file_read_only(name, 1);
  const int64_t size = platform::file_size(f);
  std::string bytes;
  bytes.reserve(static_cast<size_t>(size));
  const auto piece = std::make_unique<Piece>();
  constexpr int64_t kPieceBytes = sizeof(Piece::blocks);
  for (int64_t at = 0; at < size; at += kPieceBytes) {
    const int64_t n = std::min(kPieceBytes, size - at);
    platform::read_records(f, at, n, piece->blocks.data());
    bytes.append(reinterpret_cast<const char*>(piece->blocks.data()), static_cast<size_t>(n));
  }
  platform::close_file(f);
  return bytes;
}

void for_each_block(const std::string& name, int32_t from,
                    const std::function<void(int32_t, const updfile::Block&)>& fn) {
  constexpr int64_t kPiece = kPieceBlocks;
  platform::DosFile f = platform::open_file_read_only(name, updfile::kBlockSize);
  const int64_t blocks = std::min<int64_t>(platform::record_count(f), INT32_MAX);
  const auto piece = std::make_unique<Piece>();
  for (int64_t first = std::max(from, 1); first <= blocks; first += kPiece) {
    const int64_t n = std::min(kPiece, blocks - first + 1);
    platform::read_records(f, first - 1, n, piece->blocks.data());
    for (int64_t i = 0; i < n; ++i) fn(static_cast<int32_t>(first + i), piece->blocks[static_cast<size_t>(i)]);
  }
  platform::close_file(f);
}

Report check_world() {
  Report r;
  fields::layouts() = fields::Layouts{};
  updfile::init_store(updfile::StoreAccess::ReadOnly);
  const LayoutsLoaded loaded = check_layouts(r);  // first: a room's title comes from its layout
  // One read of the update file for its framing, the type index it makes,
  // its references and the lists gvsort would make of it.
  ReferenceValues values = start_reference_values(loaded);
  updfile::TypeIndexScan index_scan;
  ListsNow lists;
  const BlockFile update = check_update_framing(r, [&](int32_t n, const updfile::Block& b) {
    updfile::scan_type_index_block(index_scan, n, b);
    take_reference_values(values, n, b);
    lists.from_blocks.block(n, b);
  });
  const auto index = check_type_index(update, index_scan, r);
  const BlockFile players = check_player_framing(r);
  check_references(update, players, loaded, values, r);
  check_name_lists(update, lists, r);
  // The preview is what gvconv would do now: with ZKT07.IDX as it stands.
  const bool stale_index = index && update.present && update.blocks >= updfile::kFirstTypeIndexBlock &&
                           *index != updfile::type_index_scanned(index_scan);
  check_game_files(update, index, stale_index, r);
  check_journal(r);
  updfile::close_store();
  std::stable_sort(r.findings.begin(), r.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.check < b.check; });
  return r;
}

}  // namespace checker
