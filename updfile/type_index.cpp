#include "updfile/type_index.h"

#include <algorithm>

#include "platform/dosfile.h"
#include "platform/le.h"
#include "platform/program.h"
#include "platform/words.h"
#include "updfile/block_store.h"

namespace updfile {

namespace {

constexpr int32_t kFirstScannedBlock = kFirstTypeIndexBlock;
constexpr uint16_t kMessagesBlock = 3;      // the messages always begin at block 3

using IndexBytes = std::array<uint8_t, kTypeIndexFileSize>;

TypeIndex the_index;

size_t entry_offset(int t) { return 2 * static_cast<size_t>(t - 1); }

}  // namespace

TypeIndex& type_index() { return the_index; }

void load_type_index() {
  platform::DosFile file = platform::open_file_read_only(kTypeIndexFile, kTypeIndexFileSize);
  const int64_t size = platform::file_size(file);
  // An existing index is used as it stands, never rebuilt behind the user's
  // back; one cut short says how to have it built again.
  if (size < static_cast<int64_t>(kTypeIndexFileSize))
    platform::run_error(platform::dos::kDiskRead, std::string(kTypeIndexFile) + ": " +
                                                      platform::plural(size, "byte", "bytes") + ", shorter than the " +
                                                      std::to_string(kTypeIndexFileSize) +
                                                      " of a type index; delete it and the next start builds it again");
  IndexBytes bytes{};
  platform::read_record(file, 0, bytes.data());
  platform::close_file(file);
  for (int t = 1; t <= kTypeCount; ++t)
    the_index.entry[static_cast<size_t>(t)] = platform::get_u16(bytes, entry_offset(t));
  the_index.built = false;
}

void scan_type_index_block(TypeIndexScan& s, int64_t n, const Block& block) {
  if (n < kFirstScannedBlock || !is_record_start(block) || record_type(block) == s.previous) return;
  s.previous = record_type(block);
  // Entries are 16-bit: a run that starts past block 65535 cannot be
  // recorded, and a wrapped number would point into a wrong run.
  if (is_known_type(s.previous) && s.entry[static_cast<size_t>(s.previous)] == 0 && n <= kMaxIndexedBlock)
    s.entry[static_cast<size_t>(s.previous)] = static_cast<uint16_t>(n);
}

TypeIndexEntries type_index_scanned(const TypeIndexScan& s) {
  TypeIndexEntries entry = s.entry;
  entry[type::Messages] = kMessagesBlock;
  return entry;
}

TypeIndexEntries scan_type_index(int32_t block_count) {
  const ScanInOrder in_order;
  TypeIndexScan s;
  // Block 11 is read even when the count says the file is shorter: a file too
  // short to index ends the program with that read's error.
  const int32_t last = std::max(block_count, kFirstScannedBlock);
  for (int64_t n = kFirstScannedBlock; n <= last; ++n)
    scan_type_index_block(s, n, read_block(kUpdateFile, static_cast<int32_t>(n)));
  return type_index_scanned(s);
}

void build_type_index() {
  const TypeIndexEntries entry = scan_type_index(the_index.update_block_count);
  the_index.entry = entry;
  the_index.built = true;

  IndexBytes bytes{};
  for (int t = 1; t <= kTypeCount; ++t) platform::put_u16(bytes, entry_offset(t), entry[static_cast<size_t>(t)]);
  platform::DosFile file = platform::replace_file(kTypeIndexFile, kTypeIndexFileSize);
  platform::write_record(file, 0, bytes.data());
  platform::commit_file(file);
}

std::vector<std::string> stale_entries(const TypeIndexEntries& held, const TypeIndexEntries& now) {
  static constexpr const char* kPlural[kTypeCount + 1] = {"",       "races",    "classes",  "rooms", "shops",  "items",
                                                          "spells", "monsters", "messages", "texts", "actions"};
  std::vector<std::string> out;
  for (int t = 1; t <= kTypeCount; ++t) {
    const size_t i = static_cast<size_t>(t);
    if (held[i] == now[i]) continue;
    const std::string says = held[i] ? "the index says " + std::to_string(held[i]) : "the index says none";
    const std::string is = now[i] ? std::string(kPlural[i]) + " start at block " + std::to_string(now[i])
                                  : std::string(kUpdateFile) + " has no " + kPlural[i] + " from block 11 on";
    out.push_back(is + ", " + says);
  }
  return out;
}

std::vector<std::string> stale_entries_now() {
  const int32_t count = block_count(kUpdateFile);
  if (count < kFirstTypeIndexBlock) return {};
  return stale_entries(type_index().entry, scan_type_index(count));
}

}  // namespace updfile
