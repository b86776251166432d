// gvhistory's view of the journal (platform/journal_format.h): the runs as
// they stand, the world's files as they are now, and from both the bytes a
// file held right after any run: its present bytes with the old bytes of
// every later run put back, newest first.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/dosfile.h"
#include "platform/journal_format.h"

namespace history {

// A region of a run in the journal, with the file it lies in by name.
struct RegionRef {
  size_t run = 0;    // index in Journal::contents.runs
  size_t bytes = 0;  // index in that run's bytes
  std::string file;
  int64_t offset = 0;
  uint32_t length = 0;
};

struct Journal {
  std::string path = platform::kJournalFile;
  platform::JournalContents contents;
  // Every region of every run, in journal order; run r's from first_region[r].
  std::vector<RegionRef> regions;
  std::vector<size_t> first_region;
  // Per file, the regions' indexes by their offset, and the longest region:
  // what lies over a range is found from the offsets near it.
  std::map<std::string, std::multimap<int64_t, size_t>> by_offset;
  uint32_t longest = 0;
  std::unique_ptr<platform::DosFile> reader;  // the journal, open for old bytes
};

// The journal of the current folder.
Journal load_journal();

// The name of a run's file, by its id.
std::string file_name(const platform::JournalRun& run, uint8_t id);
// The run's index in the journal for its number, or -1.
int run_index(const Journal& j, uint32_t number);

// The world's files as they are now, opened for reading as they are needed.
struct Present {
  std::map<std::string, platform::DosFile> files;
};
std::vector<uint8_t> present_bytes(Present& p, const std::string& file, int64_t offset, size_t n);
int64_t present_size(Present& p, const std::string& file);

// The regions of later runs than `run` that overlap the range, in journal order.
std::vector<size_t> later_regions_over(const Journal& j, size_t run, const std::string& file, int64_t offset,
                                       int64_t length);

// The old bytes of a region, from the journal.
std::vector<uint8_t> old_bytes(const Journal& j, const RegionRef& r);

// The bytes of a file's range as they were right after the run of index
// `run`: the old bytes of every later run's region over it (the first of
// them winning: it was the first to overwrite), the present bytes elsewhere.
std::vector<uint8_t> bytes_after(const Journal& j, Present& p, size_t run, const std::string& file, int64_t offset,
                                 size_t n);

// What a run's regions of one file were made of: blocks (the update and
// player files), pages (a game data file, of its size), or bytes.
struct Unit {
  const char* one;
  const char* many;
  uint32_t size;
};
Unit unit_of(const std::string& file);

// The records a region holds, each as gvdump names it (`item 1 "Rusted
// Sword"`), from its bytes before and after: every block of it, and of a page
// the slots that changed. `where` says where each lies ("block 87", "page 3
// slot 1").
struct RegionRecord {
  std::string where;
  std::string words;  // empty: no record there
  int kind = 0;       // the record kind (1-10, 11 players); 0 none
  // The record's bytes as the update file frames them (a game file's slot
  // laid into a block as its update file record would be), before and after.
  std::vector<uint8_t> before, after;
};
std::vector<RegionRecord> region_records(const std::string& file, int64_t offset, std::span<const uint8_t> before,
                                         std::span<const uint8_t> after);

// "12 blocks" / "1 page"
std::string count_text(const std::string& file, int64_t bytes);

// "2026-12-24 18:02", local time.
std::string run_time(const platform::RunHead& h);

// The layouts of the current folder, where they are (rooms' titles, --show's
// fields); false when they are not.
bool load_layouts();

}  // namespace history
