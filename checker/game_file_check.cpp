// The game data files: there, whole, and as gvconv would leave them now: the
// converter's own passes run into memory.
#include <map>
#include <vector>

#include "checker/checks.h"
#include "converter/game_file.h"
#include "platform/dosfile.h"
#include "platform/le.h"
#include "platform/words.h"
#include "updfile/type_index.h"

namespace checker {

namespace {

constexpr size_t kNumbersShown = 5;

bool check_present_and_whole(const converter::Kind& k, Report& r) {
  if (!platform::file_exists(k.file)) {
    r.findings.push_back(file_finding(Check::GameFiles, k.file, "missing: gvconv ends with runtime error 2"));
    return false;
  }
  const int64_t bytes = file_bytes(k.file);
  if (bytes < 2 * static_cast<int64_t>(k.page_bytes)) {
    r.findings.push_back(file_finding(Check::GameFiles, k.file,
                                      platform::plural(bytes, "byte", "bytes") + ", no page 1 in pages of " +
                                          std::to_string(k.page_bytes) + ": gvconv ends with runtime error 100"));
    return false;
  }
  return true;
}

struct Changes {
  int64_t slots = 0;
  std::vector<int16_t> numbers;
};

// The slots whose bytes the pass's last write of each page changes.
Changes changed_slots(const converter::Kind& k, const std::map<int64_t, std::vector<uint8_t>>& pages) {
  const std::string held = read_whole_file(k.file);
  Changes c;
  for (const auto& [page, bytes] : pages) {
    for (int j = 1; j <= k.slots; ++j) {
      const size_t in_page = converter::kPageHeader + static_cast<size_t>(j - 1) * k.record_bytes;
      const size_t at = static_cast<size_t>(page) * k.page_bytes + in_page;
      platform::check_fits(bytes.size(), static_cast<int64_t>(in_page), k.record_bytes);
      if (!platform::fits(held.size(), static_cast<int64_t>(at), k.record_bytes)) continue;
      if (held.compare(at, k.record_bytes, reinterpret_cast<const char*>(bytes.data() + in_page), k.record_bytes) == 0)
        continue;
      ++c.slots;
      c.numbers.push_back(platform::get_i16(bytes, in_page));
    }
  }
  return c;
}

std::string numbers_text(const std::vector<int16_t>& numbers) {
  std::string out;
  for (size_t i = 0; i < numbers.size() && i < kNumbersShown; ++i) out += (i ? ", " : "") + std::to_string(numbers[i]);
  if (numbers.size() > kNumbersShown) out += ", ...";
  return out;
}

}  // namespace

void check_game_files(const BlockFile& update, const std::optional<updfile::TypeIndexEntries>& index, bool index_stale,
                      Report& r) {
  bool all_there = true;
  for (const converter::Kind& k : converter::kKinds) all_there = check_present_and_whole(k, r) && all_there;
  // gvconv checks every game file before its first pass, and needs the
  // update file and a type index.
  if (!all_there || !update.present || !index) return;

  updfile::type_index().entry = *index;
  updfile::type_index().update_block_count = update.blocks;
  std::string summary;
  for (const converter::Kind& k : converter::kKinds) {
    std::map<int64_t, std::vector<uint8_t>> pages;
    // The passes read only what is there (a run's search ends at the file's
    // end), so a run-time error here is a file that cannot be read.
    converter::apply_kind(
        k, [&](int64_t page, std::span<const uint8_t> bytes) { pages[page].assign(bytes.begin(), bytes.end()); });
    const Changes c = changed_slots(k, pages);
    if (c.slots == 0) continue;
    r.findings.push_back(file_finding(
        Check::GameFiles, k.file,
        "gvconv would change " + count_of(c.slots, k.record_type) + " (" + numbers_text(c.numbers) + "): run gvconv"));
    summary += (summary.empty() ? "" : ", ") + count_of(c.slots, k.record_type);
  }
  if (!summary.empty()) r.conversions = "gvconv would change " + summary;
  if (index_stale)
    r.findings.push_back(file_finding(Check::GameFiles, updfile::kTypeIndexFile,
                                      "the conversion preview used this stale index, as gvconv would: what it "
                                      "misses is left out (delete ZKT07.IDX and check again)",
                                      Severity::Note));
}

}  // namespace checker
