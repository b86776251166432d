// The checks of a world, one function per check, and what they share: the
// record starts of the update file and the player file as one scan found them.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "checker/findings.h"
#include "sorter/sort_run.h"
#include "updfile/framing.h"
#include "updfile/type_index.h"

namespace checker {

struct RecordStart {
  int32_t block = 0;
  uint8_t type = 0;               // byte 10; for players whatever it holds
  std::optional<int16_t> number;  // where the kind keeps a number
};

// A file of blocks (the update file or the player file) as scanned once.
struct BlockFile {
  std::string file;
  bool present = false;
  int64_t bytes = 0;
  int32_t blocks = 0;
  std::vector<RecordStart> starts;  // every record start, in block order
};

// The record's number where its kind keeps one (updfile::kPlayerKind for players).
std::optional<int16_t> record_number_of(const updfile::Block& b, int kind);

// A finding about the record that starts in block b of a scanned file; kind
// is the record's type (updfile::kPlayerKind for players).
Finding record_finding(Check check, const std::string& file, const updfile::Block& b, int32_t block, int kind,
                       std::string field, std::string message);
// The same, reading the block again.
Finding record_finding(Check check, const std::string& file, int32_t block, int kind, std::string field,
                       std::string message);
Finding file_finding(Check check, const std::string& file, std::string message, Severity severity = Severity::Problem);

// A file's bytes, read for reading only.
int64_t file_bytes(const std::string& name);  // its size; RunError when it cannot be opened to be read
std::string read_whole_file(const std::string& name);
// Every whole block of a file from block `from` on, in order, read in large
// pieces (a scan from start to end needs no read window).
void for_each_block(const std::string& name, int32_t from,
                    const std::function<void(int32_t, const updfile::Block&)>& fn);

// What the other checks take from each block of the update file as the
// framing scan passes it, so that one read of the file serves them all.
using BlockVisitor = std::function<void(int32_t block, const updfile::Block& b)>;

// Framing of the update file (and its record starts for the other checks);
// each block also goes to `visit` when it is set.
BlockFile check_update_framing(Report& r, const BlockVisitor& visit = {});
// ZKT07.IDX against the runs of the update file as they stand now (the
// type index scan given every block as the framing scan passed it). Gives
// the type index that gvconv would use (the file's, or the one it would
// build), or nothing when gvconv could not start on it.
std::optional<updfile::TypeIndexEntries> check_type_index(const BlockFile& update, const updfile::TypeIndexScan& scan,
                                                          Report& r);
// Framing of the player file, when there is one.
BlockFile check_player_framing(Report& r);

// The layout files; true for each that could be loaded (into fields::layouts()).
struct LayoutsLoaded {
  bool fields = false;
  bool player = false;
};
LayoutsLoaded check_layouts(Report& r);

// The values of the update file's reference fields, taken from each record
// start as the framing scan passes it and checked once the scan has found
// every record that can be referred to.
struct ReferenceValues {
  struct Held;  // the fields of each record type and the values met
  std::unique_ptr<Held> held;
  ReferenceValues();
  ReferenceValues(ReferenceValues&&) noexcept;
  ~ReferenceValues();
};
ReferenceValues start_reference_values(const LayoutsLoaded& loaded);
void take_reference_values(ReferenceValues& v, int32_t block, const updfile::Block& b);  // every block, in order
// Every reference field of every record (as taken) and of every player holds
// 0 or a record or code that exists.
void check_references(const BlockFile& update, const BlockFile& players, const LayoutsLoaded& loaded,
                      const ReferenceValues& values, Report& r);

// The lists gvsort would write now, made from the update file's blocks as
// the framing scan passes them (from_blocks), then finished.
struct ListsNow {
  std::map<int, sorter::ListBytes> lists;  // by number: the last one made
  sorter::ListSink sink = [this](sorter::ListBytes&& l) { lists[l.n] = std::move(l); };
  sorter::ListsFromBlocks from_blocks{sink};
};
// Each name list and index against what gvsort would write now.
void check_name_lists(const BlockFile& update, ListsNow& now, Report& r);

// The journal ZKT07.JNL, where there is one: a plain file of ours, every
// byte in a whole record; what is damaged, and what can still be undone.
void check_journal(Report& r);

// The game data files: there, whole, and as gvconv would leave them.
// The conversion preview, with the type index gvconv would use; a stale one
// (index_stale) is said in a note, since the preview then leaves out what
// the index misses.
void check_game_files(const BlockFile& update, const std::optional<updfile::TypeIndexEntries>& index, bool index_stale,
                      Report& r);

}  // namespace checker
