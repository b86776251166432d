/*
 * Writes and reads the sorted name lists, made of fixed-size records, and their letter indexes,
 * which hold for each letter the position of its first name. A writer goes from begin_list through
 * write_entry for each name to write_index or finish_list, gathering records in memory and noting
 * letter positions on the way. Names must arrive already sorted, as nothing here sorts them. With
 * a sink, the finished bytes go to the caller's function and no file is opened. Reading goes
 * through a read-ahead window, and index positions are limited to the list's real length.
 */
#include "sorter/name_list.h"

#include <algorithm>
#include <span>

#include "platform/dosfile.h"
#include "platform/le.h"
#include "platform/program.h"
#include "terminal/text.h"

namespace sorter {

namespace {

// Lies outside the valid positions, so that a letter whose first name is at position 0 differs
// from a letter with no name.
constexpr int32_t kUnset = -1;
// At 45 bytes a record the limit is first reached by the 1457th record, at 65565 bytes, so a write
// always holds whole records.
constexpr size_t kFlushAt = 64 * 1024;  // records gathered before one write

// A view, not a copy: the characters must outlive the span.
std::span<const uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The slot a name's first character sets, or -1 for a name that sets none.
int slot_of(std::string_view name) {
  if (name.empty()) return -1;
  const char c = name[0];
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  return -1;
}

// Only the first name of a letter sets its slot, and capitals and small letters share one. In an
// order where a letter's names are split, the slot points at the first group.
void take_part(std::array<int32_t, kLetters>& slots, std::string_view name, int32_t pos) {
  const int s = slot_of(name);
  // A slot holds 16 bits; a name further down than that cannot be pointed at
  // and its letter falls back to the one before, like a letter with no name.
  if (s >= 0 && slots[static_cast<size_t>(s)] == kUnset && pos <= 0xFFFF) slots[static_cast<size_t>(s)] = pos;
}

// A letter without names takes the slot before it, and leading ones take 0. With only B at 0 and D
// at 7 set, A to D become 0, 0, 0, 7 and E onwards stay at 7.
LetterSlots complete(const std::array<int32_t, kLetters>& slots) {
  LetterSlots out{};
  out[0] = static_cast<uint16_t>(slots[0] == kUnset ? 0 : slots[0]);
  for (size_t i = 1; i < kLetters; ++i) out[i] = slots[i] == kUnset ? out[i - 1] : static_cast<uint16_t>(slots[i]);
  return out;
}

// The 45 bytes of a record onto the end of out.
void append_entry(std::string& out, std::string_view name, uint16_t block, int16_t number) {
  // The span is made after the resize, which may move the string's storage. The first byte is the
  // full name width, whatever the length of the name.
  const size_t at = out.size();
  out.resize(at + kListRecordSize);
  std::span<uint8_t> b(reinterpret_cast<uint8_t*>(out.data()) + at, kListRecordSize);
  b[0] = static_cast<uint8_t>(kListNameWidth);
  terminal::pad_to_width_into(name, std::span<char>(out.data() + at + 1, kListNameWidth));
  platform::put_u16(b, kListBlockField, block);
  platform::put_i16(b, kListNumberField, number);
}

void flush_pending(ListWriter& w) {
  if (w.pending.empty() || w.sink) return;
  // The written count already includes the pending records, so their number is taken off to find
  // where they go. At the second flush, 2914 written less 1457 pending gives record 1457.
  const int64_t first = w.written - static_cast<int64_t>(w.pending.size() / kListRecordSize);
  platform::write_bytes(w.list, first * static_cast<int64_t>(kListRecordSize), w.pending.data(), w.pending.size());
  w.pending.clear();
}

}  // namespace

std::string list_file_name(int n) { return "ZKT07-" + terminal::number_to_text(n) + ".SRT"; }
std::string index_file_name(int n) { return "ZKT07S" + terminal::number_to_text(n) + ".IDX"; }

std::string encode_entry(std::string_view name, uint16_t block, int16_t number) {
  std::string rec;
  append_entry(rec, name, block, number);
  return rec;
}

std::string encode_index(const LetterSlots& slots) {
  std::string rec(kIndexSize, '\0');
  std::span<uint8_t> b(reinterpret_cast<uint8_t*>(rec.data()), rec.size());
  // Two bytes per letter: the slot for C, number 2, lies at bytes 4 and 5.
  for (size_t i = 0; i < kLetters; ++i) platform::put_u16(b, 2 * i, slots[i]);
  return rec;
}

// The size is checked before any field is read. The name keeps its padding, so it is always
// kListNameWidth characters long.
ListEntry decode_entry(std::string_view record) {
  const auto b = bytes_of(record);
  platform::check_fits(b.size(), 0, kListRecordSize);
  ListEntry e;
  e.name = std::string(record.substr(1, kListNameWidth));
  e.block = platform::get_u16(b, kListBlockField);
  e.number = platform::get_i16(b, kListNumberField);
  return e;
}

// The sink is kept as a pointer and not owned, so it must live until write_index has called it. A
// null sink means files.
ListWriter begin_list(int n, const ListSink* sink) {
  ListWriter w;
  w.n = n;
  w.slots.fill(kUnset);
  w.sink = sink;
  if (!sink) w.list = platform::replace_file(list_file_name(n), kListRecordSize);
  return w;
}

void write_entry(ListWriter& w, std::string_view name, uint16_t block, int16_t number) {
  append_entry(w.pending, name, block, number);
  // The slot is set from the name as stored in the record, so the index agrees with the bytes in
  // the list. The position is the count before this entry, which is why the increment follows, and
  // it comes before the flush, which counts back from it.
  take_part(w.slots, std::string_view(w.pending).substr(w.pending.size() - kListRecordSize + 1, kListNameWidth),
            w.written);
  ++w.written;
  if (w.pending.size() >= kFlushAt) flush_pending(w);
}

std::string index_bytes(const ListWriter& w) { return encode_index(complete(w.slots)); }

void write_index(ListWriter& w) {
  if (w.sink) {
    (*w.sink)(ListBytes{w.n, std::move(w.pending), index_bytes(w)});
    // A string that was moved from has no certain content; clearing it makes it empty for sure.
    w.pending.clear();
    return;
  }
  // The last records, fewer than a full batch, are still in memory.
  flush_pending(w);
  const std::string rec = index_bytes(w);
  w.index = platform::replace_file(index_file_name(w.n), kIndexSize);
  platform::write_record(w.index, 0, rec.data());
  // On their way to the disk while the caller goes on.
  platform::start_disk_writes(w.list);
  platform::start_disk_writes(w.index);
}

// For a writer with files. Both are moved out of it, so it cannot be used afterwards.
void finish_list(ListWriter& w) {
  write_index(w);
  // Both are whole before either replaces its old file.
  platform::DosFile both[] = {std::move(w.list), std::move(w.index)};
  platform::commit_files(both);
}

// Gives the slots a written list would get, without writing one. A name that sets no slot still
// takes up a position.
LetterSlots letter_slots_for(const std::vector<std::string>& names_in_order) {
  std::array<int32_t, kLetters> slots;
  slots.fill(kUnset);
  int32_t pos = 0;
  for (const std::string& name : names_in_order) take_part(slots, name, pos++);
  return complete(slots);
}

bool list_files_exist(int n) {
  return platform::file_exists(list_file_name(n)) && platform::file_exists(index_file_name(n));
}

ListReader open_list(int n) {
  ListReader r;
  r.list = platform::open_file_read_only(list_file_name(n), kListRecordSize);
  const int64_t count = platform::record_count(r.list);
  // Positions are 32-bit; a list that large is not one we wrote.
  r.count = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
  return r;
}

ListEntry read_entry(ListReader& r, int32_t pos) {
  if (pos < 0 || pos >= r.count)
    platform::run_error(platform::dos::kDiskRead, r.list.name() + ": record " + terminal::number_to_text(pos) +
                                                      " is outside the list");
  // With a window of 50 entries from position 100, positions 100 to 149 come from memory and 150
  // causes a new read.
  if (pos < r.ahead_first || pos >= r.ahead_first + r.ahead_count) {
    const int32_t n = std::min(kEntriesReadAhead, r.count - pos);
    r.ahead.resize(static_cast<size_t>(n) * kListRecordSize);
    // Marks the window empty before the read, so that a failed read, which may have overwritten
    // part of the buffer, is not used by a later call.
    r.ahead_count = 0;
    try {
      platform::read_records(r.list, pos, n, r.ahead.data());
    } catch (const platform::RunError&) {
      // The file lost entries after it was opened: the one asked for alone,
      // which fails only when it is gone itself.
      std::string rec(kListRecordSize, '\0');
      platform::read_record(r.list, pos, rec.data());
      return decode_entry(rec);
    }
    r.ahead_first = pos;
    r.ahead_count = n;
  }
  const size_t at = static_cast<size_t>(pos - r.ahead_first) * kListRecordSize;
  return decode_entry(std::string_view(r.ahead.data() + at, kListRecordSize));
}

// Limits each slot to the last entry, so an index that is out of step with its list cannot point
// past the end: with 10 entries a stored 12 becomes 9. With a count of 0 every slot becomes 0.
LetterSlots read_index(int n, int32_t count) {
  platform::DosFile f = platform::open_file_read_only(index_file_name(n), kIndexSize);
  uint8_t rec[kIndexSize];
  platform::read_record(f, 0, rec);
  const int32_t last = count > 0 ? count - 1 : 0;
  LetterSlots slots{};
  for (size_t i = 0; i < kLetters; ++i) {
    const uint16_t v = platform::get_u16(rec, 2 * i);
    slots[i] = v > last ? static_cast<uint16_t>(last) : v;
  }
  return slots;
}

LetterSlots read_index(int n) {
  int32_t count = 0;
  // The list is opened only for its count; a missing one counts as empty.
  if (platform::file_exists(list_file_name(n))) count = open_list(n).count;
  return read_index(n, count);
}

}  // namespace sorter
