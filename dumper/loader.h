// gvload's work: a dump's records checked against the world and turned into
// the blocks to write, every error with its line, before anything is written.
// The field layouts are loaded and the world's files lie in the current
// folder.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dumper/dump_reader.h"
#include "dumper/dump_writer.h"
#include "updfile/block_store.h"

namespace dumper {

struct Change {
  std::string file;
  int32_t block = 0;
  std::string record;  // its first line, without the block
  std::string field;
  std::string old_value, new_value;
};

// Errors held to be shown: the first ones by line; the rest are counted.
constexpr size_t kErrorLines = 100;

struct LoadPlan {
  std::vector<LineError> errors;  // the first kErrorLines, by line
  size_t error_count = 0;         // all of them
  // A reference the load writes to a record or label that does not exist,
  // once the load is made (fields::Referable's rule, gvcheck's); only fields
  // whose value changes are looked at.
  std::vector<LineError> warnings;
  std::vector<Change> changes;    // with LoadOptions::keep_changes
  std::map<std::string, size_t> fields_changed;  // per file
  // Per file, only the blocks that change, in the text's order. Once an error
  // is found nothing is gathered any more: no block will be written.
  std::map<std::string, std::vector<updfile::NumberedBlock>> writes;
  bool names_changed = false;      // a record's name or number: the name lists are stale
};

struct LoadOptions {
  bool keep_changes = false;  // every change, for --dry-run to print
  DumpFormat format = DumpFormat::Text;  // the text's: gvdump's text or its JSON Lines
  // Where the records go: the world's files in the current folder, or other
  // paths (gvmerge's OURS, a copy git hands a merge driver); "" has none.
  // Changes and writes name the files so.
  std::string update_file = updfile::kUpdateFile;
  std::string player_file = updfile::kPlayerFile;
  // Loads the player layout at the text's first player (gvload: only a text
  // with players needs ZKT07-1A.INF); otherwise the caller has loaded it.
  bool load_player_layout = false;
};

// Reads the text line by line and checks each record against the world as
// it comes, so that what is held is bounded by the world (a block per block
// that changes), not by the text. Reads the world through the block store
// opened for reading only: a plan opens no file for writing.
[[nodiscard]] LoadPlan plan_load(TextLines& text, const LoadOptions& options = {});
[[nodiscard]] LoadPlan plan_load(std::string_view text, const LoadOptions& options = {});
// The same for records handed over by a reader of the caller's own: feed
// gives each part to the parts it is given, in order.
[[nodiscard]] LoadPlan plan_load(const std::function<void(const DumpParts&)>& feed, const LoadOptions& options = {});

// Writes the plan's blocks through the block store (opened anew for reading
// and writing), each file's as one
// rewrite in place; ending signals wait until the last one is written.
// Returns what the store told of failures after the blocks reached the disk
// (a date and time that could not be set back), which it noted already.
[[nodiscard]] std::vector<std::string> apply_load(const LoadPlan& plan);

}  // namespace dumper
