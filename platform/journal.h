// Every rewrite in place is journaled: before the first byte of a world file
// changes, the bytes about to be overwritten and the file's date go to the
// journal ZKT07.JNL in the file's folder (format: journal_format.h), flushed
// to the disk; after the writes the date is set back and the file flushed
// once. So a save costs two flushes, any run can be taken back (gvhistory),
// and a run killed half-way leaves in the journal what the next writer needs
// to set the dates back. All writes of a program between begin_journal_run
// and end_journal_run are one run; a rewrite outside one is a run of its own
// (an F8 of gvedit).
//
// Where the journal is switched off (GV_JOURNAL_SIZE=0), cannot be made or
// opened (a folder or a file we may not write), or the name is a link, the
// rewrite goes on without it, told once, with the intent file of
// kept_date.h keeping the date across a kill as before.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dosfile.h"
#include "platform/journal_format.h"
#include "platform/kept_date.h"

namespace platform {

// A region about to be written, and the bytes that will be written there.
struct Overwrite {
  int64_t offset = 0;
  std::span<const uint8_t> bytes;
  // Set by before_overwrite: the file holds these bytes already. Such a
  // region is not written (a write of the same bytes would only give the
  // file a new date, which no journal entry could then set back).
  bool unchanged = false;
};

struct KeptRewrite {
  FileStamp stamp;         // set back at the end (the date before the run, unless changed)
  bool journaled = false;  // the journal holds the file's stamp: no intent file
  bool written = false;    // regions of it are to be written
  bool read = false;       // its old bytes were read (which may change its access time)
  bool own_run = false;    // the rewrite is a run of its own, ended with it
  InPlaceWrite intent;     // without the journal
};

// The name (no folder) is one of the files the tools rewrite in place
// (kRewrittenInPlace): only they are journaled, and only they are put back.
bool is_rewritten_in_place(std::string_view name);

// Reads the file's stamp. Without the journal, writes the intent file.
KeptRewrite begin_rewrite(DosFile& file);
// Before writing these regions of the file: the present bytes of those that
// change go to the journal with the file's stamp (the first time), flushed;
// the others are marked unchanged (with the journal only). A failure of the
// journal's write is a RunError (disk write error, naming ZKT07.JNL) raised
// before the file changes.
// Several files' regions go to the journal with one flush when all but the
// last call say `flush = false` (or flush_journal follows them): no region
// is written before that flush has returned.
void before_overwrite(KeptRewrite& w, DosFile& file, std::span<Overwrite> regions, bool flush = true);
// Flushes what before_overwrite put in the journal without a flush; nothing
// when there is none. A failure is a RunError (disk write error, naming
// ZKT07.JNL).
void flush_journal();
// After the writes: sets the stamp back and flushes the file (with the
// journal), or what end_in_place does (without). A date that cannot be set
// back is told and returned ("" when everything was done); a flush that fails
// is raised (101), as the data may not be on the disk.
std::string end_rewrite(DosFile& file, KeptRewrite& w);
// After a write that failed: where something was written (the file's date
// changed), sets the date back and flushes what was written, or what
// end_failed_in_place does (without the journal). What fails here is noted,
// never raised: the write's own error is the one to report.
void end_failed_rewrite(DosFile& file, KeptRewrite& w);

// A run of several rewrites, one step back in gvhistory. `undo` is set by
// gvhistory's undo: what the run takes back.
struct RunInfo {
  UndoKind undo = UndoKind::None;
  uint32_t undo_from = 0, undo_to = 0;
};
void begin_journal_run(const RunInfo& info = {});
// Ends the run (its end record, when it wrote any). Returns its number; 0
// when it wrote nothing to the journal.
uint32_t end_journal_run();
// The number the run under way has in the journal; 0 before it wrote any.
uint32_t journal_run_number();

// A run for as long as this lives (ended however the scope is left).
class JournalRunHeld {
 public:
  explicit JournalRunHeld(const RunInfo& info = {}) { begin_journal_run(info); }
  ~JournalRunHeld() {
    if (!ended_) end_journal_run();
  }
  JournalRunHeld(const JournalRunHeld&) = delete;
  JournalRunHeld& operator=(const JournalRunHeld&) = delete;
  uint32_t end() {
    ended_ = true;
    return end_journal_run();
  }

 private:
  bool ended_ = false;
};

// For a writer that has taken the world's lock in folder ("" the current
// one): a run that the last writer left cut short (killed) has its files'
// dates set back from the journal, each told in a note, and is closed. A
// damaged end of the journal (a record cut short) is cut off. Returns the
// dates set back.
int recover_journal(const std::string& folder);

// The bound on the journal's size in bytes: GV_JOURNAL_SIZE (bytes, or with
// K, M or G), else four times the update file in the folder and 1 MiB at
// least. 0: the journal is off. Before a run's records would take the
// journal past it, the oldest whole runs are dropped until at most half of
// it is left (the run under way is never dropped).
constexpr const char* kJournalSizeVariable = "GV_JOURNAL_SIZE";
int64_t journal_limit(const std::string& folder);
// For tests: a bound instead of the variable's; nullopt goes back to it.
void set_journal_limit(std::optional<int64_t> bytes);

// Closes the journal and forgets the run; for tests.
void reset_journal();

}  // namespace platform
