// gvload's work: a dump's records checked against the world and turned into
// the blocks to write, every error with its line, before anything is written.
// The layouts are loaded and the world's files lie in the current folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dumper/dump_reader.h"
#include "updfile/framing.h"

namespace dumper {

struct Change {
  std::string file;
  int32_t block = 0;
  std::string record;  // its first line, without the block
  std::string field;
  std::string old_value, new_value;
};

struct BlockWrite {
  std::string file;
  int32_t block = 0;
  updfile::Block bytes{};
};

struct LoadPlan {
  std::vector<LineError> errors;
  std::vector<Change> changes;
  std::vector<BlockWrite> writes;  // only blocks that change, in the text's order
  bool names_changed = false;      // a record's name or number: the name lists are stale
};

LoadPlan plan_load(const ParsedDump& dump);

// Writes the plan's blocks through the block store; ending signals wait until
// the last one is written. Returns what write_block told of failures after a
// block reached the file (a date and time that could not be set back).
std::vector<std::string> apply_load(const LoadPlan& plan);

}  // namespace dumper
