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

struct DumpOptions {
  std::vector<int> kinds;  // record kinds 1-11 to write; empty: all
  int32_t block = 0;       // only the record starting at this block; 0: all
};

using Sink = std::function<void(std::string_view)>;

// Writes the dump through sink, in pieces of whole records (64 KiB or more
// but the last), reading the files through the block store. The layouts must
// be loaded.
void write_dump(const DumpSource& source, const DumpOptions& options, const Sink& sink);

}  // namespace dumper
