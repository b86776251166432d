#include "editor/hints.h"

#include <array>
#include <optional>

#include "fields/names.h"
#include "platform/program.h"
#include "sorter/list_numbers.h"
#include "sorter/name_list.h"
#include "updfile/type_index.h"

namespace editor {

namespace {

std::array<bool, sorter::list::Players + 1> g_stale_lists{};
bool g_index_doubted = false;

}  // namespace

void note_saved_names(const updfile::Block& before, const updfile::Block& after, int record_type) {
  if (record_type < sorter::list::kFirst || record_type > sorter::list::Players) return;
  const std::optional<fields::RecordKey> was = fields::record_key(before, record_type);
  const std::optional<fields::RecordKey> is = fields::record_key(after, record_type);
  if (!was || !is) return;  // a kind gvsort lists no names of (rooms)
  if (was->number != is->number || was->name != is->name) g_stale_lists[static_cast<size_t>(record_type)] = true;
}

void doubt_type_index() { g_index_doubted = true; }

std::vector<std::string> exit_hints() {
  std::vector<std::string> out;
  std::string lists;
  int stale = 0;
  for (int n = sorter::list::kFirst; n <= sorter::list::Players; ++n) {
    if (!g_stale_lists[static_cast<size_t>(n)]) continue;
    lists += std::string(lists.empty() ? "" : ", ") + "the " + std::string(fields::kind_word(n)) + " list " +
             sorter::list_file_name(n);
    ++stale;
  }
  if (stale)
    out.push_back("F8 saved new names or numbers: " + lists + (stale == 1 ? " is" : " are") +
                  " now stale (the pickers and F3 show the old ones): run gvsort");
  // An index built in this run is as the file is; one loaded may be stale.
  if (g_index_doubted && !updfile::type_index().built) {
    try {
      for (const std::string& entry : updfile::stale_entries_now())
        out.push_back(std::string(updfile::kTypeIndexFile) + " is stale: " + entry +
                      " (a kind it misses shows "
                      "\"No records of this type\"): delete ZKT07.IDX and gvedit builds it anew");
    } catch (const platform::RunError&) {
      // The update file cannot be read to the end now: nothing to compare.
    }
  }
  return out;
}

ExitHints::~ExitHints() {
  try {
    for (const std::string& hint : exit_hints()) platform::note(hint);
  } catch (...) {
    // A hint is never worth a second failure at the end.
  }
}

}  // namespace editor
