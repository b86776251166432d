// gvhistory's list of runs and --show of one run.
#pragma once
#include <string>
#include <vector>

#include "fields/names.h"
#include "history/history.h"

namespace history {

// One line per run, newest first:
// `3  2026-12-24 18:02  gvedit  sysop  QFHUPDAT.DAT 1 block: item 1 "Rusted Sword"`
std::vector<std::string> list_lines(const Journal& j, Present& p);
std::string run_line(const Journal& j, Present& p, size_t run);

// What the run changed, record by record, as gvdump's lines: the run's line,
// then for each record where it lies and what it is, each field line that
// changed as before (`-`) and after (`+`). names: for the notes of
// references (null: none).
std::string show_run(const Journal& j, Present& p, size_t run, const fields::NameIndex* names);

// The journal's damage for a warning ("" when whole).
std::string damage_text(const Journal& j);

}  // namespace history
