#include "checker/world_check.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "checker/checks.h"
#include "editor/layout.h"
#include "platform/dosfile.h"
#include "updfile/block_store.h"

namespace checker {

bool file_present(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(name, ec);
}

int64_t file_bytes(const std::string& name) {
  platform::DosFile f = platform::open_file_read_only(name, 1);
  const int64_t n = platform::file_size(f);
  platform::close_file(f);
  return n;
}

std::string read_whole_file(const std::string& name) {
  platform::DosFile f = platform::open_file_read_only(name, 1);
  std::string bytes(static_cast<size_t>(platform::file_size(f)), '\0');
  if (!bytes.empty()) platform::read_records(f, 0, static_cast<int64_t>(bytes.size()), bytes.data());
  platform::close_file(f);
  return bytes;
}

void for_each_block(const std::string& name, int32_t from,
                    const std::function<void(int32_t, const updfile::Block&)>& fn) {
  constexpr int64_t kPiece = 256;  // blocks a read
  platform::DosFile f = platform::open_file_read_only(name, updfile::kBlockSize);
  const int64_t blocks = std::min<int64_t>(platform::record_count(f), INT32_MAX);
  std::vector<updfile::Block> piece(kPiece);
  for (int64_t first = std::max(from, 1); first <= blocks; first += kPiece) {
    const int64_t n = std::min(kPiece, blocks - first + 1);
    platform::read_records(f, first - 1, n, piece.data());
    for (int64_t i = 0; i < n; ++i) fn(static_cast<int32_t>(first + i), piece[static_cast<size_t>(i)]);
  }
  platform::close_file(f);
}

Report check_world() {
  Report r;
  editor::layouts() = editor::Layouts{};
  updfile::init_store(updfile::StoreAccess::ReadOnly);
  const LayoutsLoaded loaded = check_layouts(r);  // first: a room's title comes from its layout
  const BlockFile update = check_update_framing(r);
  const auto index = check_type_index(update, r);
  const BlockFile players = check_player_framing(r);
  check_references(update, players, loaded, r);
  check_name_lists(update, r);
  check_game_files(update, index, r);
  updfile::close_store();
  std::stable_sort(r.findings.begin(), r.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.check < b.check; });
  return r;
}

}  // namespace checker
