// The journal: readable as the writers and gvhistory read it, and what of it
// can still be taken back where it is damaged.
#include <algorithm>

#include "checker/checks.h"
#include "platform/journal_format.h"

namespace checker {

namespace {

// Reads just the first and last entry, so the runs must come in journal order; runs 1, 2 and 4
// would print as "runs 1-4". A lone run 3 gives "run 3", an empty vector "no run".
std::string run_range(const std::vector<const platform::JournalRun*>& runs) {
  if (runs.empty()) return "no run";
  const uint32_t first = runs.front()->head.number, last = runs.back()->head.number;
  return first == last ? "run " + std::to_string(first) : "runs " + std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace

void check_journal(Report& r) {
  const platform::JournalContents j = platform::read_journal(platform::kJournalFile);
  // A world with no journal gets no finding.
  if (!j.present) return;
  if (!j.refused.empty()) {
    r.findings.push_back(file_finding(Check::Journal, platform::kJournalFile,
                                      j.refused + ": the writers do not use it, and no save is journaled (move it "
                                                  "away; the next save makes a new one)"));
    return;
  }
  // The pointers lead into j.runs, which is const and lives to the end of the function, so a run
  // can be told from another by its address further down.
  std::vector<const platform::JournalRun*> told;  // damaged runs a stretch accounts for
  for (const platform::JournalStretch& d : j.damage) {
    std::vector<const platform::JournalRun*> before, after, damaged;
    for (const platform::JournalRun& run : j.runs) {
      // A stretch covers from up to, but not including, to. A damaged run belongs to it when it
      // starts before the stretch and either goes on past it or has no end: a run of bytes 50 to
      // 200 takes a stretch of 100 to 120.
      if (run.damaged && run.start < d.from && (run.stop > d.to || !run.ended)) {
        damaged.push_back(&run);
        told.push_back(&run);
      } else if (run.stop <= d.from) {
        before.push_back(&run);
      } else if (run.start >= d.to) {
        after.push_back(&run);
      }
    }
    std::string message = "bytes " + std::to_string(d.from) + "-" + std::to_string(d.to - 1) + " are no whole record";
    // Bad bytes that reach the end of the file are a write cut short; anywhere else something
    // follows them, and the runs before are cut off from undoing.
    if (d.to == j.size) {
      message += " (the end cut short, as by a kill while a run wrote it; the next writer cuts it off); " +
                 run_range(before) + " before it whole";
    } else {
      message += " (changed or lost bytes); " + run_range(before) + " before them whole, " + run_range(after) +
                 " after them whole, but no run before them can be undone now";
    }
    if (!damaged.empty()) message += "; damaged by them, cannot be undone: " + run_range(damaged);
    r.findings.push_back(file_finding(Check::Journal, platform::kJournalFile, message));
  }
  // What is left are damaged runs that no stretch explains: their records read, but do not fit
  // together.
  for (const platform::JournalRun& run : j.runs)
    if (run.damaged && std::find(told.begin(), told.end(), &run) == told.end())
      r.findings.push_back(file_finding(Check::Journal, platform::kJournalFile,
                                        "run " + std::to_string(run.head.number) +
                                            ": its records do not agree (one lost, or of a file it does not name): "
                                            "it cannot be undone"));
  // Just the last run can be a note here; a damaged one was reported above and would otherwise be
  // told twice.
  if (!j.runs.empty() && !j.runs.back().ended && !j.runs.back().damaged)
    r.findings.push_back(file_finding(Check::Journal, platform::kJournalFile,
                                      "run " + std::to_string(j.runs.back().head.number) + " (" +
                                          j.runs.back().head.program +
                                          ") did not end: the next writer sets its files' dates back from it",
                                      Severity::Note));
}

}  // namespace checker
