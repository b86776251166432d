/*
 * Rebuilds what a range of a file held right after a given run, and names the records in it.
 * load_journal flattens the runs into one list of regions, whose indexes double as journal order,
 * and files them by offset for lookup. bytes_after starts from the present bytes, gets the
 * overlapping later regions from later_regions_over and lays their old bytes on top. The lookups
 * need a Journal filled by load_journal, because by_offset, longest and reader have to agree with
 * regions. region_records works apart from the journal, on a before and after pair that the caller
 * supplies.
 */
#include "history/history.h"

#include <algorithm>
#include <ctime>

#include "converter/game_file.h"
#include "dumper/record_text.h"
#include "fields/layout.h"
#include "platform/program.h"
#include "updfile/framing.h"

namespace history {

namespace {

const converter::Kind* game_kind(const std::string& file) {
  for (const converter::Kind& k : converter::kKinds)
    if (file == k.file) return &k;
  return nullptr;
}

bool is_block_file(const std::string& file) { return file == updfile::kUpdateFile || file == updfile::kPlayerFile; }

// A game file's slot laid into a block as the record start it came from.
std::vector<uint8_t> slot_as_block(const converter::Kind& k, std::span<const uint8_t> slot) {
  std::vector<uint8_t> block(updfile::kBlockSize, 0);
  block[updfile::kStartMarkerOffset] = updfile::kStartMarker;
  block[updfile::kTypeOffset] = k.record_type;
  // The copy stops at the shortest of the slot, the kind's copied bytes and the room after the
  // record offset, so it cannot run past either buffer; the rest of the block stays zero.
  const size_t n = std::min<size_t>({slot.size(), k.bytes_copied, updfile::kBlockSize - updfile::kRecordOffset});
  std::copy_n(slot.begin(), n, block.begin() + updfile::kRecordOffset);
  return block;
}

// The block must hold at least kBlockSize bytes, as first<> does not check this. Kind 0 means no
// record and gives no words.
std::string words_of(std::span<const uint8_t> block, int kind) {
  if (kind == 0) return "";
  return fields::record_title(dumper::record_header(updfile::BlockView(block.first<updfile::kBlockSize>()), kind));
}

}  // namespace

Journal load_journal() {
  Journal j;
  j.contents = platform::read_journal(j.path);
  // The reader stays null for a journal that is absent or refused, and old_bytes dereferences it
  // unchecked.
  if (j.contents.present && j.contents.refused.empty())
    j.reader = std::make_unique<platform::DosFile>(platform::open_file_read_only(j.path, 1));
  for (size_t r = 0; r < j.contents.runs.size(); ++r) {
    const platform::JournalRun& run = j.contents.runs[r];
    // Pushed for a run without regions too, so that first_region keeps one entry per run and can
    // be indexed by run.
    j.first_region.push_back(j.regions.size());
    for (size_t b = 0; b < run.bytes.size(); ++b) {
      const platform::JournalBytes& bytes = run.bytes[b];
      RegionRef ref{r, b, file_name(run, bytes.file), bytes.offset, bytes.length};
      // regions.size() is the index this region is about to get, so this has to come before the
      // push_back, which also moves ref away.
      j.by_offset[ref.file].emplace(ref.offset, j.regions.size());
      j.longest = std::max(j.longest, ref.length);
      j.regions.push_back(std::move(ref));
    }
  }
  return j;
}

std::string file_name(const platform::JournalRun& run, uint8_t id) {
  const platform::FileHead* f = run.file(id);
  return f ? f->name : "";
}

int run_index(const Journal& j, uint32_t number) {
  for (size_t r = 0; r < j.contents.runs.size(); ++r)
    if (j.contents.runs[r].head.number == number) return static_cast<int>(r);
  return -1;
}

std::vector<uint8_t> present_bytes(Present& p, const std::string& file, int64_t offset, size_t n) {
  auto it = p.files.find(file);
  // A file is opened on first use and its handle kept in p, so later reads of the same name go
  // through the same open file.
  if (it == p.files.end()) it = p.files.emplace(file, platform::open_file_read_only(file, 1)).first;
  std::vector<uint8_t> bytes(n);
  platform::read_bytes(it->second, offset, bytes.data(), n);
  return bytes;
}

int64_t present_size(Present& p, const std::string& file) {
  auto it = p.files.find(file);
  if (it == p.files.end()) it = p.files.emplace(file, platform::open_file_read_only(file, 1)).first;
  return platform::file_size(it->second);
}

std::vector<uint8_t> old_bytes(const Journal& j, const RegionRef& r) {
  const platform::JournalBytes& b = j.contents.runs[r.run].bytes[r.bytes];
  std::vector<uint8_t> bytes(b.length);
  platform::read_bytes(*j.reader, b.at, bytes.data(), bytes.size());
  return bytes;
}

std::vector<size_t> later_regions_over(const Journal& j, size_t run, const std::string& file, int64_t offset,
                                       int64_t length) {
  std::vector<size_t> over;
  const auto per_file = j.by_offset.find(file);
  if (per_file == j.by_offset.end()) return over;
  const int64_t end = offset + length;
  // A region that starts more than `longest` before the range cannot reach it, so the scan begins
  // there. With longest 4096 and offset 10000 it starts at 5904.
  for (auto it = per_file->second.lower_bound(offset - j.longest); it != per_file->second.end() && it->first < end;
       ++it) {
    const RegionRef& r = j.regions[it->second];
    // Starting near enough is not overlapping: the region must also end beyond the range's start.
    if (r.run > run && r.offset + r.length > offset) over.push_back(it->second);
  }
  // The scan went by offset; sorting the indexes brings back journal order, which bytes_after
  // relies on.
  std::sort(over.begin(), over.end());
  return over;
}

std::vector<uint8_t> bytes_after(const Journal& j, Present& p, size_t run, const std::string& file, int64_t offset,
                                 size_t n) {
  std::vector<uint8_t> out = present_bytes(p, file, offset, n);
  const int64_t end = offset + static_cast<int64_t>(n);
  // Put back newest first, so that the first of them is put back last.
  const std::vector<size_t> over = later_regions_over(j, run, file, offset, static_cast<int64_t>(n));
  for (auto i = over.rbegin(); i != over.rend(); ++i) {
    const RegionRef& r = j.regions[*i];
    const std::vector<uint8_t> old = old_bytes(j, r);
    // Only the overlap is copied. For a range of 100 to 200 and a region at 150 of length 100,
    // from is 150 and to is 200: old bytes 0 to 50 land at 50 to 100 of out.
    const int64_t from = std::max(offset, r.offset), to = std::min(end, r.offset + static_cast<int64_t>(r.length));
    std::copy(old.begin() + (from - r.offset), old.begin() + (to - r.offset), out.begin() + (from - offset));
  }
  return out;
}

Unit unit_of(const std::string& file) {
  if (is_block_file(file)) return {"block", "blocks", updfile::kBlockSize};
  if (const converter::Kind* k = game_kind(file)) return {"page", "pages", k->page_bytes};
  return {"byte", "bytes", 1};
}

std::string count_text(const std::string& file, int64_t bytes) {
  const Unit u = unit_of(file);
  // Rounds up, so a partly covered unit counts as one: with units of 2048, 2049 bytes make 2.
  const int64_t n = (bytes + u.size - 1) / u.size;
  return std::to_string(n) + " " + (n == 1 ? u.one : u.many);
}

std::vector<RegionRecord> region_records(const std::string& file, int64_t offset, std::span<const uint8_t> before,
                                         std::span<const uint8_t> after) {
  std::vector<RegionRecord> out;
  const size_t n = std::min(before.size(), after.size());
  if (is_block_file(file)) {
    const bool players = file == updfile::kPlayerFile;
    for (size_t at = 0; at + updfile::kBlockSize <= n; at += updfile::kBlockSize) {
      RegionRecord r;
      // Blocks are numbered from 1: with blocks of 2048 bytes, offset 176128 is block 87.
      r.where = "block " + std::to_string((offset + static_cast<int64_t>(at)) / updfile::kBlockSize + 1);
      r.before.assign(before.begin() + static_cast<ptrdiff_t>(at),
                      before.begin() + static_cast<ptrdiff_t>(at) + updfile::kBlockSize);
      r.after.assign(after.begin() + static_cast<ptrdiff_t>(at),
                     after.begin() + static_cast<ptrdiff_t>(at) + updfile::kBlockSize);
      const updfile::BlockView a(r.after.data(), updfile::kBlockSize), b(r.before.data(), updfile::kBlockSize);
      r.kind = dumper::record_kind(a, players);
      // A record that is gone afterwards still takes its kind, and below its words, from the bytes
      // before.
      if (r.kind == 0) r.kind = dumper::record_kind(b, players);
      r.words = words_of(dumper::record_kind(a, players) ? r.after : r.before, r.kind);
      out.push_back(std::move(r));
    }
    return out;
  }
  const converter::Kind* k = game_kind(file);
  if (!k) return out;
  for (size_t page = 0; page + k->page_bytes <= n; page += k->page_bytes) {
    // Unlike blocks, pages are numbered from 0, while their slots start at 1.
    const int64_t number = (offset + static_cast<int64_t>(page)) / k->page_bytes;
    for (int slot = 1; slot <= k->slots; ++slot) {
      const size_t at = page + converter::kPageHeader + static_cast<size_t>(slot - 1) * k->record_bytes;
      if (at + k->record_bytes > page + k->page_bytes) break;
      const auto b = before.subspan(at, k->record_bytes), a = after.subspan(at, k->record_bytes);
      // Unchanged slots are left out, whereas the block branch above lists every block, changed or
      // not.
      if (std::equal(b.begin(), b.end(), a.begin())) continue;
      RegionRecord r;
      r.where = "page " + std::to_string(number) + " slot " + std::to_string(slot);
      r.before = slot_as_block(*k, b);
      r.after = slot_as_block(*k, a);
      r.kind = k->record_type;
      r.words = words_of(r.after, r.kind);
      out.push_back(std::move(r));
    }
  }
  return out;
}

std::string run_time(const platform::RunHead& h) {
  tm local{};
  const time_t secs = h.time.tv_sec;
  localtime_r(&secs, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

bool load_layouts() {
  try {
    fields::load_field_layouts();
  } catch (const platform::RunError&) {
    return false;
  }
  // A missing player layout is tolerated: the result is still true, since only the field layouts
  // decide it.
  try {
    fields::load_player_layout();
  } catch (const platform::RunError&) {
  }
  return true;
}

}  // namespace history
