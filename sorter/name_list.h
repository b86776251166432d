// Sorted name lists ZKT07-n.SRT (45-byte records) and their indexes
// ZKT07Sn.IDX (26 letter slots): the writer of the sort utility and the
// reader of the editor's name picker are this one piece of code.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfile.h"

namespace sorter {

constexpr size_t kListRecordSize = 45;
constexpr size_t kListNameWidth = 40;    // the name: its length (40) in byte 0, then 40 bytes
constexpr size_t kListBlockField = 41;   // then the block, unsigned 16-bit
constexpr size_t kListNumberField = 43;  // and the record number, signed 16-bit
constexpr size_t kIndexSize = 52;
constexpr int kLetters = 26;

std::string list_file_name(int n);   // "ZKT07-" n ".SRT"
std::string index_file_name(int n);  // "ZKT07S" n ".IDX"

struct ListEntry {
  std::string name;    // 40 bytes, as stored
  uint16_t block = 0;  // block number; the code in label lists
  int16_t number = 0;  // record number; the code in label lists
};

using LetterSlots = std::array<uint16_t, kLetters>;

// A list and its index as they would be written, byte for byte.
struct ListBytes {
  int n = 0;
  std::string list;   // the 45-byte records
  std::string index;  // the 52 bytes of the letter slots
};
// Where lists go instead of their files.
using ListSink = std::function<void(ListBytes&&)>;

// Writing one list: records in sorted order, then the index.
struct ListWriter {
  platform::DosFile list;
  platform::DosFile index;
  int32_t written = 0;
  std::array<int32_t, kLetters> slots;  // -1: unset
  int n = 0;                            // the list number
  const ListSink* sink = nullptr;       // set: no files, the bytes go there
  std::string pending;                  // records not yet on the disk
};
// Starts the list's new file; finish_list writes the index's and puts both in
// place of the old ones (platform::replace_file), so that a run that fails
// half-way leaves the old list and index whole. Given a sink, the writer
// makes no file: write_index hands the list and its index to the sink.
ListWriter begin_list(int n, const ListSink* sink = nullptr);
void write_entry(ListWriter& w, std::string_view name, uint16_t block, int16_t number);  // name padded or cut to 40
// The 52 bytes of the index for the records written so far.
std::string index_bytes(const ListWriter& w);
// Writes the rest of the records and the index: both are then whole in their
// new files, which are not yet in place (platform::commit_files puts them,
// with others, in place of the old ones); or, given a sink, goes to the sink.
void write_index(ListWriter& w);
void finish_list(ListWriter& w);  // write_index, then both put in place

// The letter-slot rule on its own, for names in list order.
LetterSlots letter_slots_for(const std::vector<std::string>& names_in_order);

// Reading, for the picker. A list that is not a whole number of records is
// read as its whole records; a slot past the end is brought into the list.
struct ListReader {
  platform::DosFile list;
  int32_t count = 0;
  // Entries read ahead of the one asked for, so that a scan of the list or a
  // window of it takes one read for many entries: positions ahead_first on.
  std::vector<char> ahead;
  int32_t ahead_first = 0;
  int32_t ahead_count = 0;
};
constexpr int32_t kEntriesReadAhead = 256;
bool list_files_exist(int n);
ListReader open_list(int n);                       // RunError when missing
ListEntry read_entry(ListReader& r, int32_t pos);  // 0 <= pos < count
LetterSlots read_index(int n);                     // RunError when missing or short
LetterSlots read_index(int n, int32_t count);      // the same, for a list of count records
// The 52 bytes of an index that holds these slots.
std::string encode_index(const LetterSlots& slots);
// A stored record of 45 bytes, and back.
std::string encode_entry(std::string_view name, uint16_t block, int16_t number);
ListEntry decode_entry(std::string_view record);  // record holds 45 bytes

}  // namespace sorter
