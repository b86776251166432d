#include "sorter/sort_run.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/le.h"
#include "platform/program.h"
#include "platform/video.h"
#include "sorter/labels.h"
#include "terminal/pipe.h"
#include "terminal/session.h"
#include "terminal/text.h"
#include "updfile/block_store.h"

namespace sorter {

namespace {

using terminal::number_to_text;
using terminal::pipe_write;
using terminal::spaces;

constexpr uint8_t kWipe = 35;  // wipes what a longer text left on the line

// ---- the order ----

// A sort key as two numbers that compare as the key's bytes do, unsigned.
struct PackedKey {
  uint64_t head = 0;  // bytes 0-7
  uint16_t tail = 0;  // bytes 8-9
  auto operator<=>(const PackedKey&) const = default;
};

PackedKey packed(const SortKey& k) {
  PackedKey p;
  for (size_t i = 0; i < 8; ++i) p.head = (p.head << 8) | k[i];
  p.tail = static_cast<uint16_t>((k[8] << 8) | k[9]);
  return p;
}

struct KeyOrder {
  std::vector<uint32_t> positions;  // the entries in the exchange sort's order
  int32_t passes = 1;
};

// The exchange sort's result without running it. Its order is the stable
// order of the keys. An entry moves one place to the front in each pass while
// a greater key stands before it, so the passes that exchange are the most
// greater keys that stand before any one entry; the last pass exchanges
// nothing. Ranks of the keys (equal keys share one) and a Fenwick tree over
// them count the greater keys already seen.
KeyOrder key_order(std::span<const SortEntry> entries) {
  const size_t n = entries.size();
  KeyOrder out;
  // Each key with its position: sorted on both, equal keys keep their order.
  struct Placed {
    PackedKey key;
    uint32_t at;
    bool operator<(const Placed& o) const { return key != o.key ? key < o.key : at < o.at; }
  };
  std::vector<Placed> placed(n);
  for (size_t i = 0; i < n; ++i) placed[i] = {packed(entries[i].key), static_cast<uint32_t>(i)};
  std::sort(placed.begin(), placed.end());
  out.positions.resize(n);
  for (size_t j = 0; j < n; ++j) out.positions[j] = placed[j].at;
  if (n < 2) return out;

  std::vector<uint32_t> rank(n);
  uint32_t r = 1;
  for (size_t j = 0; j < n; ++j) {
    if (j > 0 && placed[j - 1].key < placed[j].key) ++r;
    rank[placed[j].at] = r;
  }
  std::vector<uint32_t> tree(r + 1, 0);
  int64_t most = 0;
  for (size_t i = 0; i < n; ++i) {
    int64_t not_greater = 0;
    for (uint32_t k = rank[i]; k > 0; k -= k & -k) not_greater += tree[k];
    most = std::max(most, static_cast<int64_t>(i) - not_greater);
    for (uint32_t k = rank[i]; k <= r; k += k & -k) ++tree[k];
  }
  out.passes = static_cast<int32_t>(std::min<int64_t>(most + 1, INT32_MAX));
  return out;
}

// ---- the work table ----

// Where sort_lists sends the lists; none: to their files.
const ListSink* g_sink = nullptr;

// The lists and indexes the run has written, whole in their new files, in
// the order written: put in place together when the run has made them all
// (or, when it fails, those it finished).
std::vector<platform::DosFile> g_written;

// Keeps the list's two new files for the commit; a list made earlier in the
// run under the same number is dropped, as the later one would replace it.
void keep_written(ListWriter& w) {
  const std::string& name = w.list.name();
  std::erase_if(g_written, [&](const platform::DosFile& f) { return f.name() == name || f.name() == w.index.name(); });
  g_written.push_back(std::move(w.list));
  g_written.push_back(std::move(w.index));
}

void put_written_in_place() {
  std::vector<platform::DosFile> files = std::move(g_written);
  g_written.clear();
  platform::commit_files(files);
}

// Sorts, writes and records one list from the table; positions first to the end.
void write_table(int n, WorkTable& table, size_t first, bool label_list, RunResult& result) {
  sort_table(table);
  show_writing(n, label_list);
  ListWriter w = g_sink ? begin_list_in_memory(n) : begin_list(n);
  for (size_t i = first; i < table.size(); ++i) {
    const SortEntry& e = table[i];
    write_entry(w, std::string_view(e.name.data(), e.name.size()), e.block, e.number);
    show_progress(static_cast<int64_t>(i));
  }
  if (g_sink) {
    ListBytes out;
    out.n = n;
    out.index = index_bytes(w);
    out.list = std::move(w.pending);
    (*g_sink)(std::move(out));
  } else {
    write_index(w);
    keep_written(w);
  }
  result.lists.push_back(n);
}

void keep_record(WorkTable& table, const updfile::Block& b, int32_t block_no, int type, const Position& p,
                 RunResult& result) {
  if (block_no > kLastListedBlock) {
    ++result.left_out;
    return;
  }
  // A list keeps 40 characters and marks a name cut there: one more says
  // whether it is.
  std::array<char, kListNameWidth + 1> name;
  const size_t length = record_name_into(b, type, p.name_offset, name);
  table.push_back(make_entry(std::string_view(name.data(), length), static_cast<uint16_t>(block_no),
                             platform::get_i16(b, p.number_offset)));
  show_record_count(table.size() - 1);
}

// ---- the scans ----

void finish_run(int type, WorkTable& table, RunResult& result) {
  // A type the position table has no row for gets no list: a list 11 to 16
  // would replace the player list or a label list, and others mean nothing.
  if (!position_of(type)) return;
  write_table(type, table, 1, false, result);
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

void scan_update_block(UpdateScan& s, int32_t n, const updfile::Block& b, RunResult& result) {
  if (!updfile::is_record_start(b)) return;
  if (updfile::record_type(b) != s.type) {
    finish_run(s.type, s.table, result);
    s.type = updfile::record_type(b);
    s.table.assign(1, SortEntry{});
  }
  const std::optional<Position> p = position_of(s.type);
  if (p && p->listed) keep_record(s.table, b, n, s.type, *p, result);
}

void scan_update_file(RunResult& result) {
  const std::string file = updfile::kUpdateFile;
  const int32_t blocks = updfile::block_count(file);
  if (blocks < updfile::kFirstRecordBlock)
    platform::run_error(platform::dos::kDiskRead, file + ": block 3 cannot be read, the file holds " +
                                                      number_to_text(blocks) + " blocks");
  const updfile::ScanInOrder in_order;
  UpdateScan s = start_update_scan(updfile::read_block(file, updfile::kFirstRecordBlock));
  // The counter is wider than a block number, so that a file of the most
  // blocks a number can name ends the loop instead of overflowing it. Each
  // block is looked at where the store holds it, until the next read.
  for (int64_t next = updfile::kFirstRecordBlock; next <= blocks; ++next) {
    const int32_t n = static_cast<int32_t>(next);
    scan_update_block(s, n, updfile::read_block(file, n), result);
  }
  finish_run(s.type, s.table, result);
}

// List 11, for the player editor's look-up by name: every player record of
// the player file, sorted like a run.
void scan_player_file(RunResult& result) {
  const std::string file = updfile::kPlayerFile;
  // Looked for without opening it: a run that only reads opens nothing for writing.
  std::error_code absent;
  if (!std::filesystem::exists(file, absent)) return;
  const int32_t blocks = updfile::block_count(file);
  WorkTable table(1);
  const updfile::ScanInOrder in_order;
  for (int64_t next = updfile::kFirstPlayerBlock; next <= blocks; ++next) {
    const int32_t n = static_cast<int32_t>(next);
    const updfile::Block& b = updfile::read_block(file, n);
    if (updfile::is_record_start(b)) keep_record(table, b, n, 0, kPlayerPosition, result);
  }
  write_table(list::Players, table, 1, false, result);
}

void make_label_lists(RunResult& result) {
  for (int list : kLabelListOrder) {
    const LabelTable labels = label_table(list);
    WorkTable table;
    table.reserve(labels.texts.size());
    for (size_t r = 0; r < labels.texts.size(); ++r)
      table.push_back(make_entry(labels.texts[r], static_cast<uint16_t>(r), static_cast<int16_t>(r)));
    write_table(list, table, static_cast<size_t>(labels.first_written), true, result);
  }
}

}  // namespace

namespace {

// Progress lines come once per record, pass and entry written: the text, the
// number and the wipe go straight into screen memory, with no string built
// for them, and the cells the last line left as this one needs them are not
// written again. The screen ends as writing the line through pipe_write
// leaves it.
struct LastProgress {
  bool valid = false;
  int col = 0, row = 0;
  uint8_t attr = 0;
  bool highlight = false;
  char line[64] = {};    // its text and number
  size_t length = 0;     // of the text and number, before the wipe
  uint64_t changes = 0;  // the screen's change count right after it
};
LastProgress g_last;

constexpr char kSpaces[kWipe + 1] = "                                   ";

void put_progress(std::string_view text, int64_t n) {
  char line[sizeof g_last.line];
  std::memcpy(line, text.data(), text.size());
  const size_t length = static_cast<size_t>(std::to_chars(line + text.size(), line + sizeof line, n).ptr - line);
  platform::Video& v = platform::video();
  const int col = v.col, row = v.row;
  const bool fits = col + static_cast<int>(std::max(length, g_last.length) + kWipe) <= platform::kScreenCols;
  // Only the caller's goto_xy back to the line's start since the last line:
  // it and its wipe are still on the screen, in the same colours.
  const bool same_place = g_last.valid && v.changes == g_last.changes + 1 && col == g_last.col && row == g_last.row &&
                          v.attr == g_last.attr && v.highlight == g_last.highlight;
  if (same_place && fits) {
    // From the first character that differs from the last line's.
    size_t same = 0;
    while (same < length && same < g_last.length && line[same] == g_last.line[same]) ++same;
    if (same > 0) platform::goto_xy(col + static_cast<int>(same), row);
    platform::write_plain(line + same, length - same);
    if (g_last.length > length) platform::write_plain(kSpaces, g_last.length - length);
    if (length > g_last.length) {
      platform::goto_xy(col + static_cast<int>(g_last.length + kWipe), row);
      platform::write_plain(kSpaces, length - g_last.length);
    }
    platform::goto_xy(col + static_cast<int>(length + kWipe), row);
  } else {
    platform::write_plain(line, length);
    platform::write_plain(kSpaces, kWipe);
  }
  g_last.valid = true;
  g_last.col = col;
  g_last.row = row;
  g_last.attr = v.attr;
  g_last.highlight = v.highlight;
  std::memcpy(g_last.line, line, length);
  g_last.length = length;
  g_last.changes = v.changes;
}

}  // namespace

void show_start() {
  g_last = {};
  platform::goto_xy(1, 1);
  pipe_write("|\x0FGrimvale Editor 98 Sort Utility|e|e");
  platform::goto_xy(1, 2);
  pipe_write("|\x0F" "Activity: ");
  platform::goto_xy(11, 2);
  pipe_write("|\x0BReading Records...|e");
  pipe_write("  |\x0FStatus: ");
}


void show_record_count(size_t count) {
  platform::goto_xy(11, 3);
  platform::set_foreground(11, false);  // |\x0B
  put_progress("Record ", static_cast<int32_t>(count));
}

void show_sort_start() {
  platform::goto_xy(11, 2);
  pipe_write("|\x0BSorting..." + spaces(kWipe));
  platform::goto_xy(11, 3);
  pipe_write("Pass ");
}

void show_progress(int64_t n) {
  platform::goto_xy(16, 3);
  put_progress("", n);
}

void show_writing(int n, bool label_list) {
  platform::goto_xy(11, 2);
  pipe_write("|\x0BWriting ZKT07-" + number_to_text(n) + ".SRT and ZKT07SRT.IDX..." + (label_list ? "   " : ""));
  platform::goto_xy(11, 3);
  pipe_write("Item ");
}

void show_end(int32_t left_out) {
  pipe_write("|e|e|\x0F" "Done!  Thanks for using Grimvale Editor!|e");
  if (left_out > 0)
    pipe_write("|\x0ENot listed: " + number_to_text(left_out) + (left_out == 1 ? " record" : " records") +
               " beyond block 65535|e");
}

SortKey sort_key(std::string_view name) {
  SortKey key{};
  std::array<char, kSortNameWidth> padded;
  terminal::pad_to_width_into(name, padded);
  for (size_t i = 0; i < kSortNameWidth; ++i) {
    const char c = padded[i];
    key[i] = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
  return key;
}

SortEntry make_entry(std::string_view name, uint16_t block, int16_t number) {
  SortEntry e;
  e.key = sort_key(name);
  terminal::pad_to_width_into(name, e.name);
  e.block = block;
  e.number = number;
  return e;
}

int32_t exchange_passes(std::span<const SortEntry> entries) { return key_order(entries).passes; }

int32_t sort_table(WorkTable& table) {
  show_sort_start();
  if (table.empty()) {
    show_progress(1);
    return 1;
  }
  const std::span<const SortEntry> sorted_part = std::span<const SortEntry>(table).subspan(1);
  const KeyOrder order = key_order(sorted_part);
  // The passes are counted, not run; each pass number is still shown in turn.
  for (int32_t pass = 1; pass <= order.passes; ++pass) show_progress(pass);
  WorkTable result;
  result.reserve(table.size());
  result.push_back(table[0]);
  for (uint32_t i : order.positions) result.push_back(sorted_part[i]);
  table = std::move(result);
  return order.passes;
}

RunResult sort_run() {
  terminal::terminal_start();
  updfile::init_store();
  platform::clear_screen();
  show_start();
  RunResult result;
  g_written.clear();
  try {
    scan_update_file(result);
    scan_player_file(result);
    make_label_lists(result);
  } catch (...) {
    // The lists finished before the failure take their place, as each would
    // have had it been put in place on its own; the failure is what the run
    // ends with.
    try {
      put_written_in_place();
    } catch (const platform::RunError& e) {
      platform::note(e.what);
    }
    throw;
  }
  updfile::close_store();
  put_written_in_place();
  show_end(result.left_out);
  return result;
}

namespace {

struct SinkInUse {
  explicit SinkInUse(const ListSink& s) { g_sink = &s; }
  ~SinkInUse() { g_sink = nullptr; }
};

}  // namespace

RunResult sort_lists(const ListSink& sink) {
  const SinkInUse in_use(sink);
  RunResult result;
  scan_update_file(result);
  scan_player_file(result);
  make_label_lists(result);
  return result;
}

struct ListsFromBlocks::Scan {
  UpdateScan update;
  bool started = false;
  RunResult result;
};

ListsFromBlocks::ListsFromBlocks(const ListSink& sink) : sink_(sink), scan_(std::make_unique<Scan>()) {}

ListsFromBlocks::~ListsFromBlocks() = default;

void ListsFromBlocks::block(int32_t n, const updfile::Block& b) {
  if (n < updfile::kFirstRecordBlock) return;
  const SinkInUse in_use(sink_);
  if (!scan_->started) {
    scan_->update = start_update_scan(b);
    scan_->started = true;
  }
  scan_update_block(scan_->update, n, b, scan_->result);
}

RunResult ListsFromBlocks::finish() {
  const SinkInUse in_use(sink_);
  RunResult result = std::move(scan_->result);
  if (scan_->started) finish_run(scan_->update.type, scan_->update.table, result);
  scan_player_file(result);
  make_label_lists(result);
  return result;
}

}  // namespace sorter
