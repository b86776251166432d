// gvhistory --undo: the bytes a run overwrote put back, with every later
// run's (newest first) or the run's alone, all of it checked before a byte is
// written, and written as one run of the journal, so that it can be undone
// in turn.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "history/history.h"

namespace history {

struct FileUndo {
  std::string name;
  struct Region {
    int64_t offset = 0;
    std::vector<uint8_t> bytes;  // what goes back
  };
  std::vector<Region> regions;
  bool set_date = false;  // the date the file had before the first run undone
  timespec modified{}, accessed{};
};

struct UndoPlan {
  std::vector<size_t> runs;  // indexes of the runs taken back, newest first
  std::vector<FileUndo> files;
  std::string refused;  // why it cannot be done; empty when it can
  bool only = false;
  uint32_t from = 0, to = 0;  // the run numbers taken back
  // What the undo changes that other programs derive from.
  bool names_changed = false;        // a record's name or number, or a record start
  std::vector<int> converted_kinds;  // record types of the game files' kinds changed in the update file
  std::vector<std::string> records;  // "QFHUPDAT.DAT block 87: item 1 \"Rusted Sword\"", each record it changes
};

// Run `number` and every later one (only: that run alone, which no later
// run may have touched the same bytes of).
UndoPlan plan_undo(const Journal& j, Present& p, uint32_t number, bool only);

// Writes the plan as one run of the journal; returns its number (0 when
// nothing needed writing) and adds what failed after the writes (a date
// that could not be set) to told.
uint32_t apply_undo(const UndoPlan& plan, std::vector<std::string>& told);

}  // namespace history
