// The name lists and their indexes against what gvsort would write now.
#include <map>

#include "checker/checks.h"
#include "platform/dosfile.h"
#include "platform/words.h"
#include "sorter/list_numbers.h"
#include "sorter/name_list.h"
#include "sorter/sort_run.h"

namespace checker {

namespace {

namespace list = sorter::list;

std::string content_of(int n) {
  if (n == list::Players) return "players";
  if (n >= list::kFirst && n <= list::Actions) return kind_plural(n);
  return "labels";
}

// Compares one file on disk with the bytes gvsort would write now, held in memory. The checks go
// from missing to equal to different, so at most one finding comes of a file; needed only
// lengthens the text for a missing one.
void check_list_file(const std::string& file, const std::string& now, bool needed, Report& r) {
  if (!platform::file_exists(file)) {
    r.findings.push_back(file_finding(
        Check::NameLists, file,
        std::string("missing: run gvsort") + (needed ? " (gvedit and gvconv do not start without it)" : "")));
    return;
  }
  const std::string held = read_whole_file(file);
  if (held == now) return;
  std::string how;
  // Sizes are named when they differ, since they show how far off the file is; at equal size the
  // text just says that the bytes differ.
  if (held.size() != now.size())
    how = "holds " + platform::plural(static_cast<int64_t>(held.size()), "byte", "bytes") + ", gvsort would write " +
          std::to_string(now.size());
  else how = "differs from what gvsort would write now";
  r.findings.push_back(file_finding(Check::NameLists, file, "stale: " + how + ": run gvsort"));
}

// For a list number gvsort would write nothing for. Existence alone decides, the contents are not
// read, and the list and its index are looked at apart, since one may be there without the other.
void check_left_over(int n, bool players_there, Report& r) {
  const std::string why = n == list::Players
                              ? std::string(players_there ? "QFHUSERS.DAT holds no list" : "there is no QFHUSERS.DAT")
                              : "QFHUPDAT.DAT has no " + content_of(n);
  for (const std::string& file : {sorter::list_file_name(n), sorter::index_file_name(n)})
    if (platform::file_exists(file))
      r.findings.push_back(file_finding(Check::NameLists, file,
                                        "stale: " + why +
                                            ", so gvsort writes no such list: this one is left "
                                            "from another world or an earlier run (delete it)"));
}

}  // namespace

void check_name_lists(const BlockFile& update, ListsNow& lists_now, Report& r) {
  if (!update.present || update.blocks < updfile::kFirstRecordBlock) return;  // gvsort cannot run: said above
  // The blocks were fed in during the one read of the update file; finish() has to come before the
  // lists are used below.
  lists_now.from_blocks.finish();
  const std::map<int, sorter::ListBytes>& now = lists_now.lists;
  const bool players_there = platform::file_exists(updfile::kPlayerFile);
  for (int n = list::kFirst; n <= list::kLast; ++n) {
    const auto at = now.find(n);
    // A number absent from the map is a list gvsort would not write, so a file of that name is a
    // leftover and not a stale list.
    if (at == now.end()) {
      check_left_over(n, players_there, r);
      continue;
    }
    // Applies to the list file alone: the index of the same number is passed false below.
    const bool needed = n == list::Races || n == list::Classes;
    check_list_file(sorter::list_file_name(n), at->second.list, needed, r);
    check_list_file(sorter::index_file_name(n), at->second.index, false, r);
  }
}

}  // namespace checker
