#include "sorter/sort_run.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <numeric>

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
  std::vector<PackedKey> keys(n);
  for (size_t i = 0; i < n; ++i) keys[i] = packed(entries[i].key);
  out.positions.resize(n);
  std::iota(out.positions.begin(), out.positions.end(), 0u);
  std::stable_sort(out.positions.begin(), out.positions.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  if (n < 2) return out;

  std::vector<uint32_t> rank(n);
  uint32_t r = 1;
  for (size_t j = 0; j < n; ++j) {
    if (j > 0 && keys[out.positions[j - 1]] < keys[out.positions[j]]) ++r;
    rank[out.positions[j]] = r;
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

void send_table(int n, const WorkTable& table, size_t first) {
  ListBytes out;
  out.n = n;
  std::vector<std::string> names;
  for (size_t i = first; i < table.size(); ++i) {
    const SortEntry& e = table[i];
    out.list += encode_entry(std::string_view(e.name.data(), e.name.size()), e.block, e.number);
    names.push_back(out.list.substr(out.list.size() - kListRecordSize + 1, kListNameWidth));
    show_progress(static_cast<int64_t>(i));
  }
  out.index = encode_index(letter_slots_for(names));
  (*g_sink)(std::move(out));
}

// Sorts, writes and records one list from the table; positions first to the end.
void write_table(int n, WorkTable& table, size_t first, bool label_list, RunResult& result) {
  sort_table(table);
  show_writing(n, label_list);
  if (g_sink) {
    send_table(n, table, first);
    result.lists.push_back(n);
    return;
  }
  ListWriter w = begin_list(n);
  for (size_t i = first; i < table.size(); ++i) {
    const SortEntry& e = table[i];
    write_entry(w, std::string_view(e.name.data(), e.name.size()), e.block, e.number);
    show_progress(static_cast<int64_t>(i));
  }
  finish_list(w);
  result.lists.push_back(n);
}

void keep_record(WorkTable& table, const updfile::Block& b, int32_t block_no, int type, const Position& p,
                 RunResult& result) {
  if (block_no > kLastListedBlock) {
    ++result.left_out;
    return;
  }
  const std::string name = record_name(b, type, p.name_offset);
  table.push_back(make_entry(name, static_cast<uint16_t>(block_no), platform::get_i16(b, p.number_offset)));
  show_record_count(table.size() - 1);
}

// ---- the scans ----

void finish_run(int type, WorkTable& table, RunResult& result) {
  // A type the position table has no row for gets no list: a list 11 to 16
  // would replace the player list or a label list, and others mean nothing.
  if (!position_of(type)) return;
  write_table(type, table, 1, false, result);
}

void scan_update_file(RunResult& result) {
  const std::string file = updfile::kUpdateFile;
  const int32_t blocks = updfile::block_count(file);
  if (blocks < updfile::kFirstRecordBlock)
    platform::run_error(platform::dos::kDiskRead, file + ": block 3 cannot be read, the file holds " +
                                                      number_to_text(blocks) + " blocks");
  updfile::Block b{};
  updfile::read_block(file, updfile::kFirstRecordBlock, b);
  int type = updfile::record_type(b);
  WorkTable table(1);
  // The counter is wider than a block number, so that a file of the most
  // blocks a number can name ends the loop instead of overflowing it.
  for (int64_t next = updfile::kFirstRecordBlock; next <= blocks; ++next) {
    const int32_t n = static_cast<int32_t>(next);
    if (n > updfile::kFirstRecordBlock) updfile::read_block(file, n, b);
    if (!updfile::is_record_start(b)) continue;
    if (updfile::record_type(b) != type) {
      finish_run(type, table, result);
      type = updfile::record_type(b);
      table.assign(1, SortEntry{});
    }
    const std::optional<Position> p = position_of(type);
    if (p && p->listed) keep_record(table, b, n, type, *p, result);
  }
  finish_run(type, table, result);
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
  updfile::Block b{};
  for (int64_t next = kFirstPlayerBlock; next <= blocks; ++next) {
    const int32_t n = static_cast<int32_t>(next);
    updfile::read_block(file, n, b);
    if (updfile::is_record_start(b)) keep_record(table, b, n, 0, kPlayerPosition, result);
  }
  write_table(kPlayerList, table, 1, false, result);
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
  size_t length = 0;     // text and number, before the wipe
  uint64_t changes = 0;  // the screen's change count right after it
};
LastProgress g_last;

constexpr char kSpaces[kWipe + 1] = "                                   ";

void put_progress(std::string_view text, int64_t n) {
  char line[64];
  std::memcpy(line, text.data(), text.size());
  const size_t length = static_cast<size_t>(std::to_chars(line + text.size(), line + sizeof line, n).ptr - line);
  platform::Video& v = platform::video();
  const int col = v.col, row = v.row;
  const bool fits = col + static_cast<int>(std::max(length, g_last.length) + kWipe) <= platform::kScreenCols;
  // Only the caller's goto_xy back to the line's start since the last line:
  // its wipe is still on the screen.
  const bool same_place = g_last.valid && v.changes == g_last.changes + 1 && col == g_last.col &&
                          row == g_last.row && v.attr == g_last.attr;
  if (same_place && fits) {
    platform::write_plain(line, length);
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
  g_last = {true, col, row, v.attr, length, v.changes};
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
  const std::string sort_name = terminal::lower_case(terminal::pad_to_width(name, kSortNameWidth));
  SortKey key{};
  std::copy(sort_name.begin(), sort_name.end(), key.begin());
  return key;
}

SortEntry make_entry(std::string_view name, uint16_t block, int16_t number) {
  SortEntry e;
  e.key = sort_key(name);
  const std::string stored = terminal::pad_to_width(name, kListNameWidth);
  std::copy(stored.begin(), stored.end(), e.name.begin());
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
  scan_update_file(result);
  scan_player_file(result);
  make_label_lists(result);
  updfile::close_store();
  show_end(result.left_out);
  return result;
}

RunResult sort_lists(const ListSink& sink) {
  struct SinkInUse {
    explicit SinkInUse(const ListSink& s) { g_sink = &s; }
    ~SinkInUse() { g_sink = nullptr; }
  } in_use(sink);
  RunResult result;
  scan_update_file(result);
  scan_player_file(result);
  make_label_lists(result);
  return result;
}

}  // namespace sorter
