// The checks of a world, one function per check, and what they share: the
// record starts of the update file and the player file as one scan found them.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checker/findings.h"
#include "updfile/framing.h"

namespace checker {

constexpr int kPlayerType = 11;  // the player records' kind, as the player editor's record type

struct RecordStart {
  int32_t block = 0;
  uint8_t type = 0;             // byte 10; for players whatever it holds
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

// A finding about the record that starts in block b of a scanned file; kind
// is the record's type (kPlayerType for players).
Finding record_finding(Check check, const std::string& file, const updfile::Block& b, int32_t block, int kind,
                       std::string field, std::string message);
// The same, reading the block again.
Finding record_finding(Check check, const std::string& file, int32_t block, int kind, std::string field,
                       std::string message);
Finding file_finding(Check check, const std::string& file, std::string message,
                     Severity severity = Severity::Problem);

// A file that is there, and its bytes, read for reading only.
bool file_present(const std::string& name);
int64_t file_bytes(const std::string& name);  // its size; RunError when it cannot be opened to be read
std::string read_whole_file(const std::string& name);
// Every whole block of a file from block `from` on, in order, read in large
// pieces (a scan from start to end needs no read window).
void for_each_block(const std::string& name, int32_t from, const std::function<void(int32_t, const updfile::Block&)>& fn);

// Framing of the update file (and its record starts for the other checks).
BlockFile check_update_framing(Report& r);
// ZKT07.IDX against the runs of the update file as they stand now. Gives
// the type index that gvconv would use (the file's, or the one it would
// build), or nothing when gvconv could not start on it.
std::optional<std::array<uint16_t, 11>> check_type_index(const BlockFile& update, Report& r);
// Framing of the player file, when there is one.
BlockFile check_player_framing(Report& r);

// The layout files; true for each that could be loaded (into editor::layouts()).
struct LayoutsLoaded {
  bool fields = false;
  bool player = false;
};
LayoutsLoaded check_layouts(Report& r);
// Every reference field of every record (and player) holds 0 or a record or
// code that exists.
void check_references(const BlockFile& update, const BlockFile& players, const LayoutsLoaded& loaded, Report& r);

// Each name list and index against what gvsort would write now.
void check_name_lists(const BlockFile& update, Report& r);

// The game data files: there, whole, and as gvconv would leave them.
void check_game_files(const BlockFile& update, const std::optional<std::array<uint16_t, 11>>& index, Report& r);

}  // namespace checker
