/*
 * Turns a loaded journal into text for gvhistory: the list of runs, the full account of one run,
 * and a warning about damaged stretches. The list and the account both start from run_line, and
 * both learn what a region did by comparing its old bytes from the journal with the bytes after
 * that run. Runs are passed as indexes into contents.runs, not as run numbers. Everything comes
 * back as strings, which the caller prints.
 */
#include "history/listing.h"

#include <algorithm>

#include "dumper/record_text.h"
#include "platform/program.h"
#include "updfile/framing.h"

namespace history {

namespace {

constexpr size_t kNamedPerFile = 3;  // records named in a run's line, per file

// An undo of 5 to 5 reads "undo of run 5", one of 5 to 7 "undo of runs 5-7". An ordinary run gives
// an empty string, which run_line takes as no prefix.
std::string undo_words(const platform::RunHead& h) {
  switch (h.undo) {
    case platform::UndoKind::Runs:
      return h.undo_from == h.undo_to ? "undo of run " + std::to_string(h.undo_from)
                                      : "undo of runs " + std::to_string(h.undo_from) + "-" + std::to_string(h.undo_to);
    case platform::UndoKind::Only: return "undo of run " + std::to_string(h.undo_from) + " alone";
    case platform::UndoKind::None: break;
  }
  return "";
}

// The run's regions of each file, files in the order the run first wrote them.
std::vector<std::pair<std::string, std::vector<size_t>>> regions_by_file(const Journal& j, size_t run) {
  std::vector<std::pair<std::string, std::vector<size_t>>> out;
  for (size_t i = 0; i < j.regions.size(); ++i) {
    const RegionRef& r = j.regions[i];
    if (r.run != run) continue;
    // Searched in sequence because out must keep the order of first writes; a map would sort the
    // files by name.
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& f) { return f.first == r.file; });
    if (it == out.end()) it = out.insert(out.end(), {r.file, {}});
    it->second.push_back(i);
  }
  return out;
}

// Throws platform::RunError when the present file cannot supply the bytes: file_words catches it,
// show_run lets it pass on.
std::vector<RegionRecord> records_of(const Journal& j, Present& p, const RegionRef& r) {
  const std::vector<uint8_t> before = old_bytes(j, r);
  const std::vector<uint8_t> after = bytes_after(j, p, r.run, r.file, r.offset, r.length);
  return region_records(r.file, r.offset, before, after);
}

std::string file_words(const Journal& j, Present& p, const std::string& file, const std::vector<size_t>& regions) {
  int64_t bytes = 0;
  for (size_t i : regions) bytes += j.regions[i].length;
  std::string out = file + " " + count_text(file, bytes);
  std::vector<std::string> named;
  bool more = false;
  for (size_t i : regions) {
    if (named.size() == kNamedPerFile) {
      more = true;
      break;
    }
    std::vector<RegionRecord> records;
    // A failed read costs names only: the count is already in out, and the names found so far are
    // kept.
    try {
      records = records_of(j, p, j.regions[i]);
    } catch (const platform::RunError&) {
      break;  // the file is not there (or shorter) now: no names
    }
    for (const RegionRecord& r : records) {
      if (r.words.empty()) continue;
      if (named.size() == kNamedPerFile) {
        more = true;
        break;
      }
      if (std::find(named.begin(), named.end(), r.words) == named.end()) named.push_back(r.words);
    }
  }
  for (size_t n = 0; n < named.size(); ++n) out += (n == 0 ? ": " : ", ") + named[n];
  if (more) out += ", ...";
  return out;
}

}  // namespace

std::string run_line(const Journal& j, Present& p, size_t run) {
  const platform::JournalRun& r = j.contents.runs[run];
  std::string line =
      std::to_string(r.head.number) + "  " + run_time(r.head) + "  " + r.head.program + "  " + r.head.user + "  ";
  const std::string undo = undo_words(r.head);
  if (!undo.empty()) line += undo + ": ";
  const auto files = regions_by_file(j, run);
  for (size_t f = 0; f < files.size(); ++f) line += (f ? "; " : "") + file_words(j, p, files[f].first, files[f].second);
  if (files.empty()) line += "nothing written";
  // Killed while it wrote: what it wrote before is in the journal.
  if (!r.ended) line += " (did not end)";
  else if (r.how == platform::RunEnd::ClosedByNext) line += " (cut short)";
  if (r.damaged) line += " (damaged in the journal: cannot be undone)";
  return line;
}

std::vector<std::string> list_lines(const Journal& j, Present& p) {
  std::vector<std::string> lines;
  // The index is unsigned, so it is tested before it is lowered: three runs give 2, 1, 0, and an
  // empty journal skips the loop.
  for (size_t r = j.contents.runs.size(); r-- > 0;) lines.push_back(run_line(j, p, r));
  return lines;
}

std::string show_run(const Journal& j, Present& p, size_t run, const fields::NameIndex* names) {
  std::string out = run_line(j, p, run) + "\n";
  for (const RegionRef& ref : j.regions) {
    if (ref.run != run) continue;
    for (const RegionRecord& r : records_of(j, p, ref)) {
      if (r.before == r.after) continue;
      out += "\n" + ref.file + " " + r.where + ": ";
      // Kind 0 has no fields to print, so the differing bytes are counted; this needs both buffers
      // to be of equal length.
      if (r.kind == 0) {
        size_t changed = 0;
        for (size_t i = 0; i < r.before.size(); ++i) changed += r.before[i] != r.after[i];
        out += "no record (" + std::to_string(changed) + (changed == 1 ? " byte" : " bytes") + " changed)\n";
        continue;
      }
      out += r.words + "\n";
      // Both views span kBlockSize bytes, so a record of nonzero kind has to carry a whole block
      // on each side.
      const updfile::BlockView before(r.before.data(), updfile::kBlockSize), after(r.after.data(), updfile::kBlockSize);
      const std::vector<dumper::FieldLine> old_fields = dumper::record_fields(before, r.kind);
      std::vector<std::string> old_lines, new_lines;
      for (const dumper::FieldLine& f : old_fields) old_lines.push_back(dumper::field_line(f, names));
      for (const dumper::FieldLine& f : dumper::record_fields(after, r.kind))
        new_lines.push_back(dumper::field_line(f, names));
      // Equal counts pair the lines by position and print the pairs that differ. 12 lines against
      // 14 have no such pairing, so all 12 old ones are printed, then all 14 new ones.
      if (old_lines.size() == new_lines.size()) {
        for (size_t i = 0; i < old_lines.size(); ++i)
          if (old_lines[i] != new_lines[i]) out += "-" + old_lines[i] + "\n+" + new_lines[i] + "\n";
      } else {
        for (const std::string& l : old_lines) out += "-" + l + "\n";
        for (const std::string& l : new_lines) out += "+" + l + "\n";
      }
    }
  }
  return out;
}

std::string damage_text(const Journal& j) {
  std::string out;
  for (const platform::JournalStretch& d : j.contents.damage) {
    if (!out.empty()) out += "; ";
    // The end is exclusive: from 100 to 164 prints as "bytes 100-163".
    out += "bytes " + std::to_string(d.from) + "-" + std::to_string(d.to - 1) + " are no whole record";
    // damage_after in undo.cpp passes over a stretch that reaches the end, so such a tail does not
    // block an undo.
    if (d.to == j.contents.size) out += " (the end, cut short)";
  }
  return out;
}

}  // namespace history
