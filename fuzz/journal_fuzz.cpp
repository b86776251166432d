// The journal ZKT07.JNL through its reader, gvhistory's listing, --show and
// undo plans, and a writer's save after it. The input: one byte, the number
// of blocks of QFHUPDAT.DAT (1 to 8, block n filled with n), then the
// journal's bytes.
//
// What must hold: every run, record and damaged stretch the reader gives lies
// inside the journal, in order; where the journal is whole, the frames'
// walk of a writer finds the reader's runs; an undo that is not refused puts
// back bytes inside the files only; after a save the journal ends with that
// save's run, whole, its one region at the block written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "history/history.h"
#include "history/listing.h"
#include "history/undo.h"
#include "platform/journal.h"
#include "platform/journal_format.h"
#include "updfile/block_store.h"
#include "updfile/framing.h"

namespace {

void check_contents(const platform::JournalContents& j) {
  if (!j.present || !j.refused.empty()) return;
  if (j.whole_end > j.size) fuzz::fail("the last whole record ends past the journal");
  int64_t after = static_cast<int64_t>(platform::kJournalHeaderSize);
  for (const platform::JournalStretch& d : j.damage) {
    if (d.from < after || d.to <= d.from || d.to > j.size) fuzz::fail("a damaged stretch out of place");
    after = d.to;
  }
  int64_t last = 0;
  for (const platform::JournalRun& r : j.runs) {
    if (r.start < last || r.stop <= r.start || r.stop > j.size) fuzz::fail("a run out of place");
    last = r.stop;
    for (const platform::JournalBytes& b : r.bytes) {
      if (!r.file(b.file)) fuzz::fail("a region of a file its run does not name");
      if (b.at < r.start || b.at + static_cast<int64_t>(b.length) > r.stop) fuzz::fail("old bytes outside their run");
    }
  }
}

void check_frames(const platform::JournalContents& j) {
  if (!j.present || !j.refused.empty() || !j.damage.empty()) return;
  int64_t whole_end = 0;
  const std::vector<platform::RunStart> starts = platform::run_starts(platform::kJournalFile, whole_end);
  if (whole_end != j.whole_end || starts.size() != j.runs.size()) fuzz::fail("the frames' walk misses runs");
  for (size_t i = 0; i < starts.size(); ++i)
    if (starts[i].at != j.runs[i].start) fuzz::fail("the frames' walk finds a run elsewhere");
}

void check_history() {
  history::Journal j = history::load_journal();
  if (!j.contents.present || !j.contents.refused.empty()) return;
  history::Present present;
  fuzz::run_to_end([&] { history::list_lines(j, present); });
  for (size_t r = 0; r < j.contents.runs.size(); ++r) {
    fuzz::run_to_end([&] { history::show_run(j, present, r, nullptr); });
    for (bool only : {false, true}) {
      fuzz::run_to_end([&] {
        const history::UndoPlan plan = history::plan_undo(j, present, j.contents.runs[r].head.number, only);
        if (!plan.refused.empty()) return;
        for (const history::FileUndo& f : plan.files)
          for (const history::FileUndo::Region& g : f.regions)
            if (g.offset < 0 ||
                g.offset + static_cast<int64_t>(g.bytes.size()) > history::present_size(present, f.name))
              fuzz::fail("an undo would write outside " + f.name);
      });
    }
  }
}

void check_save() {
  updfile::init_store();
  updfile::Block b = updfile::read_block(updfile::kUpdateFile, 1);
  b[100] ^= 0x5A;
  bool saved = false;
  fuzz::run_to_end([&] {
    (void)updfile::write_block(updfile::kUpdateFile, 1, b);  // a date not set back changes nothing checked here
    saved = true;
  });
  updfile::close_store();
  if (!saved) return;
  const platform::JournalContents j = platform::read_journal(platform::kJournalFile);
  if (!j.present || !j.refused.empty()) return;  // not ours: left alone, the save went without it
  if (j.runs.empty()) fuzz::fail("a save left no run");
  const platform::JournalRun& last = j.runs.back();
  if (!last.ended || last.damaged || last.bytes.size() != 1 || last.bytes[0].offset != 0)
    fuzz::fail("the save's run is not the journal's last, whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputRun run;
  platform::reset_journal();
  fuzz::Reader in(data, size);
  const int blocks = in.byte() % 8 + 1;
  std::string update;
  for (int n = 1; n <= blocks; ++n) update += std::string(updfile::kBlockSize, static_cast<char>(n));
  fuzz::write_file(updfile::kUpdateFile, update);
  fuzz::write_file(platform::kJournalFile, in.rest());

  platform::JournalContents j;
  fuzz::run_to_end([&] { j = platform::read_journal(platform::kJournalFile); });
  check_contents(j);
  fuzz::run_to_end([&] { check_frames(j); });
  check_history();
  check_save();
  platform::reset_journal();
  return 0;
}
