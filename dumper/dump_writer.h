// gvdump's text: every record of the update file in file order, then the
// players of the player file, one field to a line (docs/dump.md).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fields/names.h"

namespace dumper {

constexpr const char* kDumpHeadLine = "# gvdump 1";

struct DumpSource {
  std::string update_path;         // empty: no update file records
  std::string player_path;         // empty: no players
  const fields::NameIndex* names = nullptr;  // null: no names after reference values
};

enum class DumpFormat { Text, Json };
// A test of a record start (its block and kind): where given, only the
// records it passes are written.
using RecordTest = std::function<bool(updfile::BlockView block, int kind)>;

struct DumpOptions {
  std::vector<int> kinds;  // record kinds 1-11 to write; empty: all
  int32_t block = 0;       // only the record starting at this block; 0: all
  DumpFormat format = DumpFormat::Text;  // Json: JSON Lines (dumper/dump_json.h)
  RecordTest test;                       // only the records it passes (gvdump --where, --refs-to); none: all
};

using Sink = std::function<void(std::string_view)>;

// Writes the dump through sink, in pieces of whole records (64 KiB or more
// but the last), reading the files through the block store. The layouts must
// be loaded. JSON Lines have no head line; a record start of a type no
// layout describes, a comment line in the text, is a note on stderr there.
void write_dump(const DumpSource& source, const DumpOptions& options, const Sink& sink);

// The plain form of an update or player file for when its layouts are not
// to be had: a line per block with the FNV-1a hash of its bytes, and for a
// record start its kind, number and name where the sort utility reads them.
void write_block_summary(const std::string& path, bool players, const Sink& sink);

}  // namespace dumper
