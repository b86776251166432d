// Where-used and the search as the editor runs them, in the world of the
// current folder (bench/find_bench.sh runs it in the large world):
//
//   find_bench times QUERY...   the first where-used of a run (the index
//                               made), a where-used afterwards for every
//                               record (the slowest and the mean), one
//                               after a save (the block read again, then
//                               the look-up), and search_world per query;
//                               "NAME ms" lines
//   find_bench references       every reference to a record that exists,
//                               "KIND NUMBER <- KIND NUMBER at block N", one
//                               a line, for a comparison with gvdump's text
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "fields/layout.h"
#include "fields/search.h"
#include "fields/where_used.h"
#include "platform/dosfile.h"
#include "platform/program.h"
#include "terminal/text.h"
#include "updfile/block_store.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

fields::WorldFiles world() {
  return {updfile::kUpdateFile, platform::file_exists(updfile::kPlayerFile) ? updfile::kPlayerFile : ""};
}

int times(const std::vector<std::string>& queries) {
  Clock::time_point t = Clock::now();
  fields::ReferenceIndex index = fields::index_references(world());
  std::printf("first_where_used %.2f\n", ms_since(t));

  double slowest = 0, total = 0;
  size_t asked = 0;
  for (const fields::ReferenceIndex::Record& r : index.records) {
    t = Clock::now();
    const std::vector<fields::Referrer> found = fields::referrers(index, r.header.kind, r.header.number);
    const double ms = ms_since(t);
    slowest = std::max(slowest, ms);
    total += ms;
    ++asked;
    if (found.size() > 1000000) std::puts("");  // keeps the look-up
  }
  std::printf("later_where_used_slowest %.3f\n", slowest);
  std::printf("later_where_used_mean %.4f\n", asked ? total / static_cast<double>(asked) : 0.0);

  // After a save: the saved block's record read again, then the look-up of
  // the record most referred to.
  const auto most = std::max_element(index.by_target.begin(), index.by_target.end(),
                                     [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
  const fields::ReferenceIndex::Record some = index.records[index.records.size() / 2];
  t = Clock::now();
  fields::reindex_block(index, some.in_player_file ? index.files.player_path : index.files.update_path, some.block);
  if (most != index.by_target.end())
    fields::referrers(index, static_cast<int>(most->first >> 32),
                      static_cast<int32_t>(static_cast<uint32_t>(most->first)));
  std::printf("where_used_after_a_save %.3f\n", ms_since(t));

  for (const std::string& line : queries) {
    const fields::ParsedQuery q = fields::parse_query(line);
    if (!q.query) {
      std::fprintf(stderr, "find_bench: %s: %s\n", line.c_str(), q.error.c_str());
      return 1;
    }
    t = Clock::now();
    const size_t hits = fields::search_world(*q.query, world()).size();
    std::printf("search %.2f %zu %s\n", ms_since(t), hits, line.c_str());
  }
  return 0;
}

int references() {
  const fields::ReferenceIndex index = fields::index_references(world());
  std::set<std::pair<int, int16_t>> targets;
  for (const fields::ReferenceIndex::Record& r : index.records) targets.insert({r.header.kind, r.header.number});
  for (const auto& [kind, number] : targets)
    for (const fields::Referrer& r : fields::referrers(index, kind, number))
      std::printf("%s %d <- %s %d at block %d\n", std::string(fields::kind_word(kind)).c_str(), number,
                  std::string(fields::kind_word(r.header.kind)).c_str(), r.header.number, r.block);
  return 0;
}

int run(const platform::Arguments& args) {
  fields::load_field_layouts();
  if (platform::file_exists(updfile::kPlayerFile)) fields::load_player_layout();
  updfile::init_store(updfile::StoreAccess::ReadOnly);
  const std::vector<std::string>& words = args.operands;
  if (!words.empty() && words[0] == "times") return times({words.begin() + 1, words.end()});
  if (words.size() == 1 && words[0] == "references") return references();
  std::fputs("usage: find_bench times QUERY... | find_bench references\n", stderr);
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramInfo info{.name = "find_bench",
                                   .summary = "where-used and the search, timed",
                                   .usage = "find_bench times QUERY... | find_bench references",
                                   .max_operands = 100,
                                   .screen = false};
  return platform::run_program(info, argc, argv, run);
}
