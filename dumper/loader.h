// gvload's work: a dump's records checked against the world and turned into
// the blocks to write, every error with its line, before anything is written.
// The layouts are loaded and the world's files lie in the current folder.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dumper/dump_reader.h"
#include "updfile/block_store.h"

namespace dumper {

struct Change {
  std::string file;
  int32_t block = 0;
  std::string record;  // its first line, without the block
  std::string field;
  std::string old_value, new_value;
};

struct LoadPlan {
  std::vector<LineError> errors;
  // A reference the load writes to a record or label that does not exist,
  // once the load is made (fields::Referable's rule, gvcheck's); only fields
  // whose value changes are looked at.
  std::vector<LineError> warnings;
  std::vector<Change> changes;
  // Per file, only the blocks that change, in the text's order.
  std::map<std::string, std::vector<updfile::NumberedBlock>> writes;
  bool names_changed = false;      // a record's name or number: the name lists are stale
};

// Reads the world through the block store opened for reading only: a plan
// opens no file for writing.
LoadPlan plan_load(const ParsedDump& dump);

// Writes the plan's blocks through the block store (opened anew for reading
// and writing), each file's as one
// rewrite in place; ending signals wait until the last one is written.
// Returns what the store told of failures after the blocks reached the file
// (a date and time that could not be set back).
std::vector<std::string> apply_load(const LoadPlan& plan);

}  // namespace dumper
