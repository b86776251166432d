#include "converter/game_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "converter/pass_screen.h"
#include "platform/dosfile.h"
#include "platform/journal.h"
#include "platform/le.h"
#include "platform/program.h"
#include "platform/signals.h"
#include "platform/video.h"
#include "platform/words.h"
#include "terminal/pipe.h"
#include "terminal/text.h"
#include "updfile/block_store.h"
#include "updfile/framing.h"
#include "updfile/type_index.h"

namespace converter {

namespace {

namespace colour = terminal::colour;

int32_t g_saved = 0;

// What the walk looks at in a block: its start marker, type and number.
struct Step {
  bool start = false;
  uint8_t type = 0;
  int16_t number = 0;
};

// The search through one run of the update file. Position and the number
// last found carry over from one record of the pass to the next.
struct Search {
  uint8_t type = 0;
  int threshold = 0;
  int32_t first = 0;  // the type index entry: where the run begins
  int32_t count = 0;  // blocks of the update file
  int32_t position = 0;
  int32_t last_found = 0;
  int32_t greater = 0;
  // The steps of blocks first, first + 1 ... as far as a walk has gone, each
  // block read once for the pass: a walk that steps back walks on these,
  // and only the block found is read again. Whole once they reach the first
  // record start of another type (the walk stops there) or the file's end.
  std::vector<Step> steps;
  bool steps_whole = false;
  // Number -> block of the run, made from the steps by the first search
  // that needs it.
  bool run_mapped = false;
  std::unordered_map<int32_t, int32_t> run;
};

// The step of block n (n from s.first on), the blocks up to it read now
// where no walk has read them yet; null past the file's end.
const Step* step_at(Search& s, int32_t n) {
  const auto i = static_cast<size_t>(n - s.first);
  while (i >= s.steps.size()) {
    if (s.steps_whole) return nullptr;
    const int32_t next = s.first + static_cast<int32_t>(s.steps.size());
    if (next > s.count) {
      s.steps_whole = true;
      return nullptr;
    }
    const updfile::Block& b = updfile::read_block(updfile::kUpdateFile, next);
    const Step step{updfile::is_record_start(b), updfile::record_type(b), updfile::record_number(b)};
    s.steps.push_back(step);
    if (step.start && step.type != s.type) s.steps_whole = true;
  }
  return &s.steps[i];
}

enum class Walk { Found, NotFound, GoingRound };

// The forward walk with its back-off. A back-off lands where the walk then
// goes on exactly as from any earlier landing there, so a landing seen twice
// means the walk would go round those blocks for ever.
Walk walk_forward(Search& s, int32_t m) {
  s.greater = 0;
  std::unordered_set<int32_t> landings;
  for (;;) {
    if (s.greater >= s.threshold) {
      s.greater = 0;
      s.position -= s.last_found + 3 - m;
      if (s.position < s.first) s.position = s.first;
      if (!landings.insert(s.position).second) return Walk::GoingRound;
    }
    const Step* step = step_at(s, s.position);
    if (!step) return Walk::NotFound;  // past the last block
    ++s.position;
    if (step->start) {
      if (step->type != s.type) {
        s.last_found = -1;
        return Walk::NotFound;
      }
      s.last_found = step->number;
      if (s.last_found > m) ++s.greater;
      else s.greater = 0;
      if (s.last_found == m) return Walk::Found;
      // A record numbered -1 ends the walk as the end of the run does.
      if (s.last_found == -1) return Walk::NotFound;
    } else if (s.last_found == -1) {
      return Walk::NotFound;
    }
  }
}

// Every record start of the run, from its first block to the first record
// start of another type; the first block of each number counts.
void map_run(Search& s) {
  s.run_mapped = true;
  while (step_at(s, s.first + static_cast<int32_t>(s.steps.size()))) {
  }
  for (size_t i = 0; i < s.steps.size(); ++i) {
    const Step& step = s.steps[i];
    if (step.start && step.type == s.type) s.run.try_emplace(step.number, s.first + static_cast<int32_t>(i));
  }
}

// Finds record m and returns its block (0: not found). When the forward
// walk does not end on it (the run ended, the file ended, or the walk went
// round), the run is looked up from its first block: a number the run holds
// is always found. A number it lacks is passed over and the next search
// begins where this one began, so one missing record does not hide the
// ones after it.
int32_t search(Search& s, int32_t m, PassStats& stats) {
  const int32_t position = s.position, last_found = s.last_found;
  if (walk_forward(s, m) == Walk::Found) return s.position - 1;
  ++stats.run_lookups;
  if (!s.run_mapped) map_run(s);
  const auto at = s.run.find(m);
  if (at == s.run.end()) {
    s.position = position;
    s.last_found = last_found;
    s.greater = 0;
    return 0;
  }
  s.position = at->second + 1;
  s.last_found = m;
  s.greater = 0;
  return at->second;
}

bool gate_open(std::span<const uint8_t> page) {
  const uint8_t gate = platform::get_u8(page, kGateOffset);
  return gate >= kGateFirst && gate <= kGateLast;
}

size_t slot_offset(const Kind& k, int slot) { return kPageHeader + static_cast<size_t>(slot - 1) * k.record_bytes; }

// The pages of a game file that a pass works on, read a run of them at a
// time. A page changed in the run is written back when the pass leaves the
// run, changed neighbours in one write, so that a page is written once
// however many of its records the pass replaced.
// Changed neighbours of a run of pages, as they are to be written: from
// page `first` on.
struct PendingWrite {
  int64_t first = 0;
  std::vector<uint8_t> bytes;
};

// The pages of a pass take their writes to the end of the pass, so that the
// old bytes of them all go to the journal in one flush before the first.
struct PageRun {
  platform::DosFile* file = nullptr;
  uint32_t page_bytes = 0;
  int64_t first = 0;  // page number of the first page held
  int64_t count = 0;
  std::vector<uint8_t> bytes;
  std::vector<bool> changed;
  PassStats* stats = nullptr;
  const PageSink* sink = nullptr;     // set: the changed pages go there, not to the file
  bool write_failed = false;          // a write to the file failed: nothing more is written
  std::vector<PendingWrite> pending;  // without a sink: the writes for the file, at the pass's end
};

bool holds(const PageRun& r, int64_t page) { return page >= r.first && page < r.first + r.count; }

std::span<uint8_t> page_of(PageRun& r, int64_t page) {
  return std::span<uint8_t>(r.bytes).subspan(static_cast<size_t>(page - r.first) * r.page_bytes, r.page_bytes);
}

void write_changed(PageRun& r) {
  for (int64_t i = 0; i < r.count;) {
    if (!r.changed[static_cast<size_t>(i)]) {
      ++i;
      continue;
    }
    int64_t end = i;
    while (end < r.count && r.changed[static_cast<size_t>(end)]) ++end;
    if (r.sink && *r.sink) {
      for (int64_t p = i; p < end; ++p) (*r.sink)(r.first + p, page_of(r, r.first + p));
    } else {
      const auto from = r.bytes.begin() + i * r.page_bytes;
      r.pending.push_back({r.first + i, std::vector<uint8_t>(from, from + (end - i) * r.page_bytes)});
    }
    r.stats->page_writes += static_cast<int32_t>(end - i);
    ++r.stats->page_write_calls;
    std::fill(r.changed.begin() + i, r.changed.begin() + end, false);
    i = end;
  }
}

// The regions of a pass's writes, as the journal is given them.
std::vector<platform::Overwrite> regions_of(const PageRun& r) {
  std::vector<platform::Overwrite> regions;
  regions.reserve(r.pending.size());
  for (const PendingWrite& p : r.pending) regions.push_back({p.first * r.page_bytes, p.bytes});
  return regions;
}

// The pass's writes into the game file, their old bytes in the journal
// already: each in its place, pages that already hold their bytes left
// alone. A write that fails stops the rest.
void write_regions(PageRun& r, const std::vector<platform::Overwrite>& regions) {
  for (size_t i = 0; i < regions.size(); ++i) {
    if (regions[i].unchanged) continue;
    const PendingWrite& p = r.pending[i];
    try {
      platform::write_records(*r.file, p.first, static_cast<int64_t>(p.bytes.size() / r.page_bytes), p.bytes.data(),
                              "page");
    } catch (const platform::RunError&) {
      r.write_failed = true;
      throw;
    }
  }
  r.pending.clear();
}

// Takes what the run changed, then reads the pages from `page` on, as many
// as a run holds and the file has.
void read_run(PageRun& r, int64_t page, int64_t pages) {
  write_changed(r);
  const int64_t per_run = std::max<int64_t>(1, kPageRunBytes / r.page_bytes);
  r.count = 0;
  r.first = page;
  // One page at least: a file without page `page` fails the read, as the
  // page alone would.
  const int64_t count = std::max<int64_t>(1, std::min(per_run, pages - page));
  r.bytes.resize(static_cast<size_t>(count) * r.page_bytes);
  r.changed.assign(static_cast<size_t>(count), false);
  platform::read_records(*r.file, page, count, r.bytes.data());
  ++r.stats->page_read_calls;
  r.count = count;
}

}  // namespace

int32_t& saved_count() { return g_saved; }

void check_game_files() {
  for (const Kind& k : kKinds) {
    platform::DosFile f = platform::open_file(k.file, k.page_bytes);
    if (platform::record_count(f) < 2)
      platform::run_error(platform::dos::kDiskRead, std::string(k.file) + ": page 1 cannot be read (" +
                                                        platform::plural(platform::file_size(f), "byte", "bytes") +
                                                        ", pages of " + std::to_string(k.page_bytes) + ")");
    platform::close_file(f);
  }
}

namespace {

// One pass as it goes: its file, the rewrite that keeps its date, the pages
// it changes (kept until they are written), what it did.
struct Pass {
  const Kind* kind = nullptr;
  PassStats stats;
  platform::DosFile file;
  platform::KeptRewrite rewrite;
  PageRun run;
  std::vector<platform::Overwrite> regions;  // once journaled
  bool planned = false;                      // the file is open and the pages found
};

// The pass's search over its game file: the pages it changes end in
// run.pending (into a sink: there). False for a kind the update file holds
// no record of. A failure is raised with what the pass changed before it
// in run.pending.
bool plan_pass(Pass& p, const Kind& k, const PageSink& sink, PassProgress* progress) {
  p.kind = &k;
  PassStats& stats = p.stats;
  const int32_t first = updfile::type_index().entry.at(k.record_type);
  if (first == 0) {
    // No run of this type: a search would read block 0.
    stats.skipped = true;
    if (progress) progress->skipped(k);
    return false;
  }
  p.file = sink ? platform::open_file_read_only(k.file, k.page_bytes) : platform::open_file(k.file, k.page_bytes);
  // A pass into a sink writes nothing: no journal, no date to set back.
  p.rewrite = sink ? platform::KeptRewrite{} : platform::begin_rewrite(p.file);
  p.planned = true;
  const int64_t pages = platform::record_count(p.file);
  PageRun& run = p.run;
  run.file = &p.file;
  run.page_bytes = k.page_bytes;
  run.stats = &stats;
  run.sink = &sink;
  int64_t page_no = kFirstPage;

  Search s;
  s.type = k.record_type;
  s.threshold = k.back_off;
  s.first = first;
  s.count = updfile::block_count(updfile::kUpdateFile);
  s.position = first;
  // The walk reads the run's blocks once, upwards from its first: the store
  // reads ahead of it (the records found are read alone, apart from it).
  const updfile::ScanInOrder in_order;
  try {
    read_run(run, page_no, pages);
    std::span<uint8_t> page = page_of(run, page_no);
    int slot = 0;
    bool end = false;
    while (!end) {
      int32_t number = 0;
      do {
        if (++slot > k.slots) {
          slot = 0;
          if (page_no + 1 >= pages) {
            end = true;
          } else {
            ++page_no;
            if (!holds(run, page_no)) read_run(run, page_no, pages);
            page = page_of(run, page_no);
          }
        }
        if (slot < 1) slot = 1;
        number = platform::get_i16(page, slot_offset(k, slot));
      } while (!((gate_open(page) && number >= 1) || end));
      if (end) break;

      if (progress) progress->searching(k, number);
      ++stats.searches;
      if (const int32_t found = search(s, number, stats)) {
        ++g_saved;
        ++stats.found;
        // The walk has read the blocks it went over: the one it found alone.
        const updfile::Block& block = updfile::read_block_alone(updfile::kUpdateFile, found);
        const size_t at = slot_offset(k, slot);
        platform::check_fits(page.size(), static_cast<int64_t>(at), k.bytes_copied);
        platform::check_fits(block.size(), updfile::kRecordOffset, k.bytes_copied);
        std::copy_n(block.begin() + updfile::kRecordOffset, k.bytes_copied, page.begin() + static_cast<ptrdiff_t>(at));
        run.changed[static_cast<size_t>(page_no - run.first)] = true;
      }
    }
    write_changed(run);
  } catch (...) {
    // What the pass changed before it failed goes to the file all the same,
    // as if each page had been written when its record was replaced.
    try {
      write_changed(run);
    } catch (...) {
    }
    throw;
  }
  return true;
}

// The old bytes of the pass's pages to the journal; flushed there only with
// `flush` (else flush_journal does, for all the passes at once).
void journal_pass(Pass& p, bool flush) {
  p.regions = regions_of(p.run);
  platform::before_overwrite(p.rewrite, p.file, p.regions, flush);
}

// The pass's pages written, its date set back and the file flushed (a
// warning told on the pass's row when the date cannot be set back), and
// the file closed. A write that fails is raised with the date set back.
void write_pass(Pass& p, PassProgress* progress) {
  try {
    write_regions(p.run, p.regions);
  } catch (...) {
    platform::end_failed_rewrite(p.file, p.rewrite);
    throw;
  }
  // The pages are written: a date that cannot be set back now is told on
  // the pass's own row and on stderr, and the other files are still
  // converted; a flush that fails is an error (the data may not be on the
  // disk).
  const std::string told = platform::end_rewrite(p.file, p.rewrite);
  if (!told.empty() && progress) progress->warning(*p.kind, told);
  platform::close_file(p.file);
}

// After a failure: what each planned pass changed goes to its file (the
// journal first), as had each pass written its pages when it ended; the
// failure is the one reported, what fails here is not.
void write_what_was_planned(std::vector<std::unique_ptr<Pass>>& passes) {
  for (auto& p : passes)
    if (p->planned && p->file.is_open() && !p->run.write_failed) {
      try {
        journal_pass(*p, false);
      } catch (...) {
        p->run.write_failed = true;  // no old bytes kept: nothing is written
      }
    }
  try {
    platform::flush_journal();
  } catch (...) {
    for (auto& p : passes) p->run.write_failed = true;
  }
  for (auto& p : passes) {
    if (!p->planned || !p->file.is_open()) continue;
    try {
      if (!p->run.write_failed) write_regions(p->run, p->regions);
    } catch (...) {
    }
    platform::end_failed_rewrite(p->file, p->rewrite);
    platform::close_file(p->file);
  }
}

}  // namespace

PassStats apply_kind(const Kind& k, const PageSink& sink, PassProgress* progress) {
  // A pass rewrites pages and then sets the file's date and time back: an
  // interrupt waits for the pass to end.
  const platform::EndSignalsHeld held;
  std::vector<std::unique_ptr<Pass>> passes;
  passes.push_back(std::make_unique<Pass>());
  Pass& p = *passes.back();
  try {
    if (!plan_pass(p, k, sink, progress)) return p.stats;
  } catch (...) {
    if (!sink) write_what_was_planned(passes);
    throw;
  }
  if (!sink) {
    try {
      journal_pass(p, true);
    } catch (...) {
      platform::end_failed_rewrite(p.file, p.rewrite);
      throw;
    }
    write_pass(p, progress);
  }
  return p.stats;
}

namespace {

// Nothing was converted: when the update file holds records of the six
// kinds all the same, a stale type index is the likely cause (a kind it
// misses is never searched), and is named when it is one.
void warn_nothing_converted() {
  const int32_t count = updfile::block_count(updfile::kUpdateFile);
  int64_t records = 0;
  updfile::Block b{};
  for (int32_t n = 1; n <= count; ++n) {
    updfile::read_block(updfile::kUpdateFile, n, b);
    if (!updfile::is_record_start(b)) continue;
    for (const Kind& k : kKinds) records += updfile::record_type(b) == k.record_type;
  }
  if (records == 0) return;
  const std::vector<std::string> stale = updfile::stale_entries_now();
  std::string told = "nothing was converted, yet " + std::string(updfile::kUpdateFile) + " holds " +
                     std::to_string(records) + " records of the six kinds";
  if (stale.empty()) {
    told += ": no live record of the game files has one of their numbers";
  } else {
    told += ": " + std::string(updfile::kTypeIndexFile) + " is stale (";
    for (size_t i = 0; i < stale.size(); ++i) told += (i ? "; " : "") + stale[i];
    told += "): delete ZKT07.IDX and run gvconv again, which builds it anew";
  }
  platform::note(told);
  const std::string shown = stale.empty()
                                ? "nothing converted, yet " + std::string(updfile::kUpdateFile) + " holds " +
                                      std::to_string(records) + " such records"
                                : std::string(updfile::kTypeIndexFile) + " is stale: delete it and run gvconv again";
  terminal::pipe_write(std::string("|e") + colour::kYellow + "Warning: " + colour::kCyan + shown);
}

}  // namespace

void run_passes() {
  check_game_files();
  platform::clear_screen();
  g_saved = 0;
  {
    // The six passes are one run of the journal: one step back. Each finds
    // its pages first; then the old bytes of them all go to the journal in
    // one flush, and only then is each file written, its date set back and
    // flushed: seven waits for the disk.
    const platform::JournalRunHeld run;
    std::vector<std::unique_ptr<Pass>> passes;
    try {
      for (const Kind& k : kKinds) {
        passes.push_back(std::make_unique<Pass>());
        plan_pass(*passes.back(), k, {}, &pass_screen());
      }
    } catch (...) {
      const platform::EndSignalsHeld held;
      write_what_was_planned(passes);
      throw;
    }
    // The files are rewritten and their dates set back: an interrupt waits
    // for the passes to end.
    const platform::EndSignalsHeld held;
    try {
      for (auto& p : passes)
        if (p->planned) journal_pass(*p, false);
      platform::flush_journal();
    } catch (...) {
      // Nothing is written without its old bytes on the disk.
      for (auto& p : passes)
        if (p->planned) platform::end_failed_rewrite(p->file, p->rewrite);
      throw;
    }
    for (size_t i = 0; i < passes.size(); ++i) {
      Pass& p = *passes[i];
      if (!p.planned) continue;
      try {
        write_pass(p, &pass_screen());
      } catch (...) {
        // The passes after it write nothing: their dates stay as they were.
        for (size_t j = i + 1; j < passes.size(); ++j)
          if (passes[j]->planned) platform::end_failed_rewrite(passes[j]->file, passes[j]->rewrite);
        throw;
      }
    }
  }
  terminal::pipe_write("|e|e|e|eSaved: " + terminal::number_to_text(g_saved));
  // "Saved: 0" alone would pass for a world with nothing to carry over.
  if (updfile::block_count(updfile::kUpdateFile) == 0) {
    const std::string told = std::string(updfile::kUpdateFile) + " holds no blocks: nothing was converted";
    platform::note(told);
    terminal::pipe_write(std::string("|e") + colour::kYellow + "Warning: " + colour::kCyan + told);
  } else if (g_saved == 0) {
    warn_nothing_converted();
  }
}

}  // namespace converter
