#include "sorter/sort_run.h"

#include <memory>

#include "platform/dosfile.h"
#include "platform/le.h"
#include "platform/program.h"
#include "platform/tty.h"
#include "platform/video.h"
#include "platform/words.h"
#include "sorter/labels.h"
#include "sorter/sort_screen.h"
#include "terminal/session.h"
#include "terminal/text.h"
#include "updfile/block_store.h"

namespace sorter {

namespace {

// What one run works with, passed down through its scans: where the lists
// go, who hears of its progress, and what it has done so far.
struct Run {
  const ListSink* sink = nullptr;    // set: the lists go there, not to their files
  SortProgress* progress = nullptr;  // none: nothing is reported
  RunResult result;
  // The lists and indexes written, whole in their new files, in the order
  // written: put in place together when the run has made them all (or, when
  // it fails, those it finished).
  std::vector<platform::DosFile> written;
};

// ---- the commit ----

// Keeps the list's two new files for the commit; a list made earlier in the
// run under the same number is dropped, as the later one would replace it.
void keep_written(Run& run, ListWriter& w) {
  const std::string& name = w.list.name();
  std::erase_if(run.written,
                [&](const platform::DosFile& f) { return f.name() == name || f.name() == w.index.name(); });
  run.written.push_back(std::move(w.list));
  run.written.push_back(std::move(w.index));
}

void put_written_in_place(Run& run) {
  std::vector<platform::DosFile> files = std::move(run.written);
  run.written.clear();
  platform::commit_files(files);
}

// ---- the work table ----

// Sorts, writes and records one list from the table; positions first to the end.
void write_table(Run& run, int n, WorkTable& table, size_t first, bool label_list) {
  sort_table(table, run.progress);
  if (run.progress) run.progress->writing(n, label_list);
  ListWriter w = begin_list(n, run.sink);
  for (size_t i = first; i < table.size(); ++i) {
    const SortEntry& e = table[i];
    write_entry(w, std::string_view(e.name.data(), e.name.size()), e.block, e.number);
    if (run.progress) run.progress->step(static_cast<int64_t>(i));
  }
  write_index(w);
  if (!run.sink) keep_written(run, w);
  run.result.lists.push_back(n);
}

void keep_record(Run& run, WorkTable& table, const updfile::Block& b, int32_t block_no, int type, const Position& p) {
  if (block_no > kLastListedBlock) {
    ++run.result.left_out;
    return;
  }
  // A list keeps 40 characters and marks a name cut there: one more says
  // whether it is.
  std::array<char, kListNameWidth + 1> name;
  const size_t length = record_name_into(b, type, p.name_offset, name);
  table.push_back(make_entry(std::string_view(name.data(), length), static_cast<uint16_t>(block_no),
                             platform::get_i16(b, p.number_offset)));
  if (run.progress) run.progress->record_kept(table.size() - 1);
}

// ---- the scans ----

void finish_run(Run& run, int type, WorkTable& table) {
  // A type the position table has no row for gets no list: a list 11 to 16
  // would replace the player list or a label list, and others mean nothing.
  if (!position_of(type)) return;
  write_table(run, type, table, 1, false);
}

// The scan of the update file from block 3, a block at a time: the run it is
// in (its type, from block 3's type byte) and the records kept of it.
struct UpdateScan {
  int type = 0;
  WorkTable table = WorkTable(1);
};

UpdateScan start_update_scan(const updfile::Block& block3) {
  UpdateScan s;
  s.type = updfile::record_type(block3);
  return s;
}

void scan_update_block(Run& run, UpdateScan& s, int32_t n, const updfile::Block& b) {
  if (!updfile::is_record_start(b)) return;
  if (updfile::record_type(b) != s.type) {
    finish_run(run, s.type, s.table);
    s.type = updfile::record_type(b);
    s.table.assign(1, SortEntry{});
  }
  const std::optional<Position> p = position_of(s.type);
  if (p && p->listed) keep_record(run, s.table, b, n, s.type, *p);
}

void scan_update_file(Run& run) {
  const std::string file = updfile::kUpdateFile;
  const int32_t blocks = updfile::block_count(file);
  if (blocks < updfile::kFirstRecordBlock)
    platform::run_error(platform::dos::kDiskRead, file + ": block 3 cannot be read, the file holds " +
                                                      platform::plural(blocks, "block", "blocks"));
  const updfile::ScanInOrder in_order;
  UpdateScan s = start_update_scan(updfile::read_block(file, updfile::kFirstRecordBlock));
  // The counter is wider than a block number, so that a file of the most
  // blocks a number can name ends the loop instead of overflowing it. Each
  // block is looked at where the store holds it, until the next read.
  for (int64_t next = updfile::kFirstRecordBlock; next <= blocks; ++next) {
    const int32_t n = static_cast<int32_t>(next);
    scan_update_block(run, s, n, updfile::read_block(file, n));
  }
  finish_run(run, s.type, s.table);
}

// List 11, for the player editor's look-up by name: every player record of
// the player file, sorted like a run.
void scan_player_file(Run& run) {
  const std::string file = updfile::kPlayerFile;
  if (!platform::file_exists(file)) return;
  const int32_t blocks = updfile::block_count(file);
  WorkTable table(1);
  const updfile::ScanInOrder in_order;
  for (int64_t next = updfile::kFirstPlayerBlock; next <= blocks; ++next) {
    const int32_t n = static_cast<int32_t>(next);
    const updfile::Block& b = updfile::read_block(file, n);
    if (updfile::is_record_start(b)) keep_record(run, table, b, n, 0, kPlayerPosition);
  }
  write_table(run, list::Players, table, 1, false);
}

void make_label_lists(Run& run) {
  for (int list : kLabelListOrder) {
    const LabelTable labels = label_table(list);
    WorkTable table;
    table.reserve(labels.texts.size());
    for (size_t r = 0; r < labels.texts.size(); ++r)
      table.push_back(make_entry(labels.texts[r], static_cast<uint16_t>(r), static_cast<int16_t>(r)));
    write_table(run, list, table, static_cast<size_t>(labels.first_written), true);
  }
}

}  // namespace

RunResult sort_run() {
  terminal::terminal_start();
  updfile::init_store();
  platform::clear_screen();
  show_start();
  Run run;
  // Where no screen is shown while the run works, only the lines the final
  // screen keeps are written (half the run's time went to the others).
  LastLinesOnly unseen(sort_screen());
  const bool shown = platform::tty_mode() == platform::TtyMode::Terminal;
  run.progress = shown ? &sort_screen() : static_cast<SortProgress*>(&unseen);
  try {
    scan_update_file(run);
    scan_player_file(run);
    make_label_lists(run);
  } catch (...) {
    unseen.settle();
    // The lists finished before the failure take their place, as each would
    // have had it been put in place on its own; the failure is what the run
    // ends with.
    try {
      put_written_in_place(run);
    } catch (const platform::RunError& e) {
      platform::note(e.what);
    }
    throw;
  }
  unseen.settle();
  updfile::close_store();
  put_written_in_place(run);
  show_end(run.result.left_out);
  return std::move(run.result);
}

RunResult sort_lists(const ListSink& sink, SortProgress* progress) {
  Run run;
  run.sink = &sink;
  run.progress = progress;
  scan_update_file(run);
  scan_player_file(run);
  make_label_lists(run);
  return std::move(run.result);
}

struct ListsFromBlocks::Scan {
  Run run;
  UpdateScan update;
  bool started = false;
};

ListsFromBlocks::ListsFromBlocks(const ListSink& sink, SortProgress* progress) : scan_(std::make_unique<Scan>()) {
  scan_->run.sink = &sink;
  scan_->run.progress = progress;
}

ListsFromBlocks::~ListsFromBlocks() = default;

void ListsFromBlocks::block(int32_t n, const updfile::Block& b) {
  if (n < updfile::kFirstRecordBlock) return;
  if (!scan_->started) {
    scan_->update = start_update_scan(b);
    scan_->started = true;
  }
  scan_update_block(scan_->run, scan_->update, n, b);
}

RunResult ListsFromBlocks::finish() {
  Run& run = scan_->run;
  if (scan_->started) finish_run(run, scan_->update.type, scan_->update.table);
  scan_player_file(run);
  make_label_lists(run);
  return std::move(run.result);
}

}  // namespace sorter
