#include "history/undo.h"

#include <sys/stat.h>
#include <algorithm>
#include <map>

#include "converter/game_file.h"
#include "dumper/record_text.h"
#include "platform/journal.h"
#include "platform/program.h"
#include "platform/signals.h"
#include "updfile/framing.h"

namespace history {

namespace {

// Bytes of a file that differ from what it holds now: disjoint chunks by
// their offset. What is not in a chunk is as the file holds it.
using Chunks = std::map<int64_t, std::vector<uint8_t>>;

// Puts bytes over the chunks, joining those they overlap into one.
void put(Chunks& c, int64_t offset, const std::vector<uint8_t>& bytes) {
  const int64_t end = offset + static_cast<int64_t>(bytes.size());
  auto first = c.upper_bound(offset);
  if (first != c.begin()) {
    auto before = std::prev(first);
    if (before->first + static_cast<int64_t>(before->second.size()) > offset) first = before;
  }
  auto last = first;
  int64_t lo = offset, hi = end;
  while (last != c.end() && last->first < end) {
    lo = std::min(lo, last->first);
    hi = std::max(hi, last->first + static_cast<int64_t>(last->second.size()));
    ++last;
  }
  std::vector<uint8_t> joined(static_cast<size_t>(hi - lo));
  for (auto it = first; it != last; ++it)
    std::copy(it->second.begin(), it->second.end(), joined.begin() + (it->first - lo));
  std::copy(bytes.begin(), bytes.end(), joined.begin() + (offset - lo));
  c.erase(first, last);
  c.emplace(lo, std::move(joined));
}

// The range as the chunks and the file have it.
std::vector<uint8_t> get(const Chunks& c, Present& p, const std::string& file, int64_t offset, size_t n) {
  std::vector<uint8_t> out = present_bytes(p, file, offset, n);
  const int64_t end = offset + static_cast<int64_t>(n);
  auto it = c.upper_bound(offset);
  if (it != c.begin()) --it;
  for (; it != c.end() && it->first < end; ++it) {
    const int64_t from = std::max(offset, it->first);
    const int64_t to = std::min(end, it->first + static_cast<int64_t>(it->second.size()));
    if (from < to)
      std::copy(it->second.begin() + (from - it->first), it->second.begin() + (to - it->first),
                out.begin() + (from - offset));
  }
  return out;
}

std::string where_text(const RegionRef& r) {
  const Unit u = unit_of(r.file);
  // Blocks are numbered from 1, pages from 0.
  const bool blocks = r.file == updfile::kUpdateFile || r.file == updfile::kPlayerFile;
  if (u.size > 1) return std::string(u.one) + " " + std::to_string(r.offset / u.size + (blocks ? 1 : 0));
  return "byte " + std::to_string(r.offset);
}

std::string run_words(const platform::JournalRun& r) {
  return "run " + std::to_string(r.head.number) + " (" + r.head.program + ")";
}

// The journal may be read back from run `from` on: no run of it damaged, no
// lost stretch after its start (a run lost there could not be taken back).
std::string damage_after(const Journal& j, size_t from) {
  const platform::JournalRun& first = j.contents.runs[from];
  for (const platform::JournalStretch& d : j.contents.damage)
    if (d.to < j.contents.size && d.from > first.start)
      return "the journal is damaged after " + run_words(first) + " (bytes " + std::to_string(d.from) + "-" +
             std::to_string(d.to - 1) + " are no whole record): what they held cannot be taken back";
  for (size_t r = from; r < j.contents.runs.size(); ++r)
    if (j.contents.runs[r].damaged)
      return run_words(j.contents.runs[r]) + " is damaged in the journal and cannot be taken back";
  return "";
}

// Each file of the runs is the very file the run rewrote, of the same length.
std::string files_unchanged(const Journal& j, const std::vector<size_t>& runs) {
  for (size_t r : runs) {
    for (const platform::FileHead& f : j.contents.runs[r].files) {
      if (!platform::is_rewritten_in_place(f.name))
        return run_words(j.contents.runs[r]) + " names " + f.name + ", which is no file the tools rewrite in place";
      struct stat st {};
      if (::stat(f.name.c_str(), &st) != 0)
        return f.name + " is not there: " + run_words(j.contents.runs[r]) + " cannot be taken back";
      if (static_cast<uint64_t>(st.st_dev) != f.device || static_cast<uint64_t>(st.st_ino) != f.inode)
        return f.name + " was replaced since " + run_words(j.contents.runs[r]) +
               " (gvworld --force, a copy?): the runs before it cannot be taken back";
      if (st.st_size != f.size)
        return f.name + " has another length than at " + run_words(j.contents.runs[r]) + ": it cannot be taken back";
    }
  }
  return "";
}

// What the undo changes, record by record, and what that means for the name
// lists and the game files.
void describe(UndoPlan& plan, Present& p) {
  std::vector<int> game_kinds_written;
  for (const FileUndo& f : plan.files)
    for (const converter::Kind& k : converter::kKinds)
      if (f.name == k.file) game_kinds_written.push_back(k.record_type);
  for (const FileUndo& f : plan.files) {
    const bool block_file = f.name == updfile::kUpdateFile || f.name == updfile::kPlayerFile;
    for (const FileUndo::Region& r : f.regions) {
      const std::vector<uint8_t> now = present_bytes(p, f.name, r.offset, r.bytes.size());
      for (const RegionRecord& rec : region_records(f.name, r.offset, now, r.bytes)) {
        if (rec.before == rec.after) continue;
        plan.records.push_back(f.name + " " + rec.where + ": " + (rec.words.empty() ? "no record" : rec.words));
        if (!block_file) continue;
        const updfile::BlockView before(rec.before.data(), updfile::kBlockSize),
            after(rec.after.data(), updfile::kBlockSize);
        const bool players = f.name == updfile::kPlayerFile;
        const int kb = dumper::record_kind(before, players), ka = dumper::record_kind(after, players);
        if (kb != ka || (ka && fields::record_title(dumper::record_header(before, kb)) !=
                                   fields::record_title(dumper::record_header(after, ka))))
          plan.names_changed = true;
        if (players) continue;
        for (int kind : {kb, ka})
          for (const converter::Kind& k : converter::kKinds)
            if (kind == k.record_type &&
                std::find(game_kinds_written.begin(), game_kinds_written.end(), kind) == game_kinds_written.end() &&
                std::find(plan.converted_kinds.begin(), plan.converted_kinds.end(), kind) == plan.converted_kinds.end())
              plan.converted_kinds.push_back(kind);
      }
    }
  }
}

}  // namespace

UndoPlan plan_undo(const Journal& j, Present& p, uint32_t number, bool only) {
  UndoPlan plan;
  plan.only = only;
  const int at = run_index(j, number);
  if (at < 0) {
    plan.refused = "run " + std::to_string(number) + " is not in the journal";
    if (!j.contents.runs.empty())
      plan.refused += " (it holds runs " + std::to_string(j.contents.runs.front().head.number) + " to " +
                      std::to_string(j.contents.runs.back().head.number) + ")";
    return plan;
  }
  const size_t first = static_cast<size_t>(at);
  plan.from = number;
  plan.to = only ? number : j.contents.runs.back().head.number;
  if (only) plan.runs.push_back(first);
  else
    for (size_t r = j.contents.runs.size(); r-- > first;) plan.runs.push_back(r);

  plan.refused = damage_after(j, first);
  if (!plan.refused.empty()) return plan;
  if (only) {
    std::vector<uint32_t> clashes;
    const size_t mine_end = first + 1 < j.first_region.size() ? j.first_region[first + 1] : j.regions.size();
    for (size_t i = j.first_region[first]; i < mine_end; ++i) {
      const RegionRef& mine = j.regions[i];
      for (size_t later : later_regions_over(j, first, mine.file, mine.offset, mine.length)) {
        const uint32_t n = j.contents.runs[j.regions[later].run].head.number;
        if (std::find(clashes.begin(), clashes.end(), n) == clashes.end()) clashes.push_back(n);
      }
    }
    std::sort(clashes.begin(), clashes.end());
    if (!clashes.empty()) {
      std::string list;
      for (size_t i = 0; i < clashes.size(); ++i) list += (i ? ", " : "") + std::to_string(clashes[i]);
      plan.refused = "run " + std::to_string(number) +
                     " cannot be taken back alone: " + (clashes.size() == 1 ? "run " : "runs ") + list +
                     " changed the same bytes after it (gvhistory --undo " + std::to_string(number) +
                     " takes it back with every later run)";
      return plan;
    }
  }
  plan.refused = files_unchanged(j, plan.runs);
  if (!plan.refused.empty()) return plan;

  // Newest first, each run's regions last first: what each put back is what
  // the one before it found. A run that ended wrote what its records say,
  // so the bytes there now must be its bytes or (not written) the old ones;
  // anything else was changed outside the journal and would be lost.
  std::map<std::string, Chunks> image;
  for (size_t r : plan.runs) {
    const platform::JournalRun& run = j.contents.runs[r];
    for (size_t b = run.bytes.size(); b-- > 0;) {
      const RegionRef* ref = &j.regions[j.first_region[r] + b];
      const std::vector<uint8_t> old = old_bytes(j, *ref);
      if (ref->offset + static_cast<int64_t>(ref->length) > present_size(p, ref->file)) {
        plan.refused = ref->file + " is shorter than " + run_words(run) + " found it";
        return plan;
      }
      const std::vector<uint8_t> now = get(image[ref->file], p, ref->file, ref->offset, ref->length);
      // A run cut short (closed by the next writer) may have been stopped in
      // the middle of a write: its bytes are not checked.
      const bool whole = run.ended && run.how == platform::RunEnd::Ended;
      if (whole && now != old && platform::journal_crc(now) != run.bytes[b].new_crc) {
        plan.refused = ref->file + " " + where_text(*ref) + " has changed since " + run_words(run) +
                       " wrote it, not by a run of the journal: the undo would lose that change";
        return plan;
      }
      put(image[ref->file], ref->offset, old);
    }
  }

  for (auto& [name, chunks] : image) {
    FileUndo f;
    f.name = name;
    for (auto& [offset, bytes] : chunks)
      if (present_bytes(p, name, offset, bytes.size()) != bytes) f.regions.push_back({offset, std::move(bytes)});
    if (!only) {
      // The date before the first run undone that rewrote the file.
      for (auto r = plan.runs.rbegin(); r != plan.runs.rend() && !f.set_date; ++r)
        for (const platform::FileHead& h : j.contents.runs[*r].files)
          if (h.name == name) {
            f.set_date = true;
            f.modified = h.modified;
            f.accessed = h.accessed;
            break;
          }
    }
    plan.files.push_back(std::move(f));
  }
  describe(plan, p);
  return plan;
}

uint32_t apply_undo(const UndoPlan& plan, std::vector<std::string>& told) {
  const platform::EndSignalsHeld held;
  platform::JournalRunHeld run({plan.only ? platform::UndoKind::Only : platform::UndoKind::Runs, plan.from, plan.to});
  for (const FileUndo& f : plan.files) {
    platform::DosFile file = platform::open_file(f.name, 1);
    platform::KeptRewrite w = platform::begin_rewrite(file);
    std::vector<platform::Overwrite> regions;
    for (const FileUndo::Region& r : f.regions) regions.push_back({r.offset, r.bytes});
    platform::before_overwrite(w, file, regions);
    try {
      for (size_t i = 0; i < regions.size(); ++i)
        if (!regions[i].unchanged)
          platform::write_bytes(file, f.regions[i].offset, f.regions[i].bytes.data(), f.regions[i].bytes.size());
    } catch (const platform::RunError&) {
      platform::end_rewrite(file, w);
      throw;
    }
    if (f.set_date) {
      w.stamp.modified = w.intent.stamp.modified = f.modified;
      w.stamp.accessed = w.intent.stamp.accessed = f.accessed;
      if (w.journaled && !w.written) {
        // The bytes are back already; the date alone is to be set.
        try {
          platform::set_stamp(file, w.stamp);
          platform::flush_file(file);
        } catch (const platform::RunError& e) {
          platform::note(e.what);
          told.push_back(e.what);
        }
      }
    }
    const std::string t = platform::end_rewrite(file, w);
    if (!t.empty()) told.push_back(t);
    platform::close_file(file);
  }
  return run.end();
}

}  // namespace history
