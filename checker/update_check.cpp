// The framing of the update file and the player file, and the type index.
#include <array>
#include <climits>
#include <map>
#include <set>

#include "checker/checks.h"
#include "fields/field_forms.h"
#include "fields/layout.h"
#include "fields/references.h"
#include "platform/dosfile.h"
#include "platform/le.h"
#include "platform/words.h"
#include "sorter/sort_run.h"
#include "updfile/block_store.h"
#include "updfile/type_index.h"

namespace checker {

namespace {

// A room's title is found through its layout and not at a fixed offset, so the layouts must be
// loaded before a finding names a room.
constexpr int32_t kRoomTitleField = 3;
// The text in check_reach spells this number out as 65535; the two must change together.
constexpr int32_t kLastReachable = updfile::kMaxIndexedBlock;

// The record's number where its kind keeps one: offsets 11-12, actions at
// the block's head (as the name lists take them); none for unknown types.
}  // namespace

// The caller passes kPlayerKind for a block of the player file, whatever type the block itself
// carries; the number is then read at the player's own offset.
std::optional<int16_t> record_number_of(const updfile::Block& b, int kind) {
  if (kind == updfile::kPlayerKind) return platform::get_i16(b, sorter::kPlayerPosition.number_offset);
  return fields::referable_number(b, kind);
}

namespace {

// Players and rooms are taken out first because their names are found in ways of their own. For
// the others the name's offset comes from the sorter, so a finding shows the name as the lists
// hold it; an unknown type or one without a position has no name.
std::optional<std::string> name_of(const updfile::Block& b, int kind) {
  if (kind == updfile::kPlayerKind) return sorter::record_name(b, 0, sorter::kPlayerPosition.name_offset);
  if (kind == updfile::type::Rooms)
    return fields::display_form(b, fields::descriptor(updfile::type::Rooms, kRoomTitleField), 0);
  const std::optional<sorter::Position> p = sorter::position_of(kind);
  if (!p || !updfile::is_known_type(kind)) return std::nullopt;
  return sorter::record_name(b, kind, p->name_offset);
}

// Reads a file once and notes where its records start, in rising block order, which the run and
// duplicate checks rely on. A kind_of_all of 0 takes each record's kind from its type; the player
// file passes kPlayerKind for the lot.
BlockFile scan(const std::string& file, int kind_of_all, const BlockVisitor& visit = {}) {
  BlockFile f;
  f.file = file;
  f.present = platform::file_exists(file);
  // An absent file comes back with present false and no starts, and visit is not called.
  if (!f.present) return f;
  f.blocks = updfile::block_count(file);
  f.bytes = file_bytes(file);
  // Begins at block 1 and not at the first record block, so that record starts in the blocks
  // before it are found and can be reported.
  for_each_block(file, 1, [&](int32_t n, const updfile::Block& b) {
    // Before the test for a record start, so the visitor sees every block, blank ones too.
    if (visit) visit(n, b);
    if (!updfile::is_record_start(b)) return;
    const int kind = kind_of_all ? kind_of_all : updfile::record_type(b);
    // Stores the block's own type even where kind_of_all overrides it; that is why the checks
    // below take a players flag instead of trusting s.type.
    f.starts.push_back({n, updfile::record_type(b), record_number_of(b, kind)});
  });
  return f;
}

void check_part_block(const BlockFile& f, Check check, Report& r) {
  // With blocks of 2048 bytes, a file of 4196 holds 2 whole blocks and a rest of 100.
  const int64_t rest = f.bytes % updfile::kBlockSize;
  if (rest != 0)
    r.findings.push_back(file_finding(check, f.file,
                                      "ends in a part block of " + platform::plural(rest, "byte", "bytes") +
                                          " after block " + std::to_string(f.blocks) + ", which no program reads"));
}

// Record starts that the 16-bit block numbers of the type index and the
// name lists cannot reach: one finding per kind, at its first such record.
void check_reach(const BlockFile& f, Check check, bool players, Report& r) {
  std::map<int, std::pair<int32_t, int64_t>> beyond;  // kind -> first block, count
  for (const RecordStart& s : f.starts) {
    if (s.block <= kLastReachable) continue;
    // try_emplace leaves an entry that is there alone, so the first block stays while the count
    // goes up. Messages at 65536, 65537 and 65538 give (65536, 3), told as block 65536 "and 2
    // messages after it".
    auto [at, fresh] = beyond.try_emplace(players ? updfile::kPlayerKind : s.type, s.block, 0);
    ++at->second.second;
  }
  for (const auto& [kind, first] : beyond)
    r.findings.push_back(record_finding(
        check, f.file, first.first, kind, "",
        "lies beyond block 65535" +
            (first.second > 1 ? ", and " + count_of(first.second - 1, kind) + " after it" : std::string()) + ": " +
            (players ? "list 11 holds" : "the type index and the name lists hold") +
            " 16-bit block numbers and cannot reach them"));
}

// One pass with a table of 65536 places per kind, made when the kind's first numbered record turns
// up. Every later record of the same number gets a finding that points to the first one.
void check_duplicates(const BlockFile& f, Check check, bool players, Report& r) {
  // Per kind, the block of each 16-bit number's first record (0: none yet).
  std::array<std::vector<int32_t>, updfile::kPlayerKind + 1> first_of;
  for (const RecordStart& s : f.starts) {
    const int kind = players ? updfile::kPlayerKind : s.type;
    // Stands before the kind is used as an index into first_of, so an unknown type cannot reach
    // past the array. Rooms are not compared.
    if (!s.number || (!players && (!updfile::is_known_type(kind) || kind == updfile::type::Rooms))) continue;
    std::vector<int32_t>& blocks = first_of[static_cast<size_t>(kind)];
    if (blocks.empty()) blocks.assign(1 << 16, 0);
    // The cast to unsigned gives negative numbers a place too: -1 goes to 65535. Blocks count from
    // 1, so 0 is free to mean none yet.
    int32_t& first = blocks[static_cast<uint16_t>(*s.number)];
    if (first == 0) {
      first = s.block;
      continue;
    }
    r.findings.push_back(record_finding(check, f.file, s.block, kind, "",
                                        "number " + std::to_string(*s.number) + " again: " + kind_name(kind) + " " +
                                            std::to_string(*s.number) + " is at block " + std::to_string(first) +
                                            " already"));
  }
}

bool numbered_in_order(int type) {
  // The kinds whose record number is the record's first field; the
  // converter's search relies on their order.
  return updfile::is_known_type(type) && type != updfile::type::Rooms && type != updfile::type::Actions;
}

// A run is a row of record starts of one type; blank blocks between them do not end it, since
// f.starts leaves them out. Races in blocks 11 and 12, a class in 13 and a race in 14 make a
// second run of races at 14.
void check_runs(const BlockFile& f, Report& r) {
  std::map<int, int32_t> first_run;  // type -> its first run's first block
  int type = -1;
  // Lies outside the 16-bit range, so no record number can be taken for it.
  constexpr int32_t kNone = INT32_MIN;
  int32_t previous = kNone;  // the run's last number
  for (const RecordStart& s : f.starts) {
    // Early starts have a finding of their own; counted here, one could pass for its type's first
    // run and make the real one look like the second.
    if (s.block < updfile::kFirstRecordBlock) continue;
    if (s.type != type) {
      type = s.type;
      // Order is judged within a run, so a new run may begin at a lower number than the last one
      // ended with.
      previous = kNone;
      auto [at, fresh] = first_run.try_emplace(type, s.block);
      // Unknown types get no finding here but still end the run before them: item, type 37, item
      // counts as two runs of items.
      if (!fresh && updfile::is_known_type(type))
        r.findings.push_back(record_finding(
            Check::Framing, f.file, s.block, type, "",
            "a second run of " + kind_plural(type) + " (the first begins at block " + std::to_string(at->second) +
                "): gvedit and gvconv see only the first run, gvsort's list holds only the last"));
    }
    if (numbered_in_order(type) && s.number) {
      // Equal numbers pass here, as check_duplicates reports those.
      if (previous != kNone && *s.number < previous)
        r.findings.push_back(record_finding(Check::Framing, f.file, s.block, type, "",
                                            "number " + std::to_string(*s.number) + " comes after " +
                                                std::to_string(previous) +
                                                ": numbers must ascend within a run (gvconv's search may miss it)"));
      // Set after a descent as well: in 5, 3, 4 just the 3 is reported, since 4 is compared with
      // 3.
      previous = *s.number;
    }
  }
}

}  // namespace

// Takes number and name from the block in memory, for a caller that has it at hand. kind decides
// where both are read, so it must be kPlayerKind for a player's block.
Finding record_finding(Check check, const std::string& file, const updfile::Block& b, int32_t block, int kind,
                       std::string field, std::string message) {
  Finding f;
  f.check = check;
  f.file = file;
  f.block = block;
  f.kind = kind_name(kind);
  f.number = record_number_of(b, kind);
  f.name = name_of(b, kind);
  f.field = std::move(field);
  f.message = std::move(message);
  return f;
}

// Reads the block again, because a RecordStart keeps no bytes to take a name from. The extra read
// is paid per finding and not per record.
Finding record_finding(Check check, const std::string& file, int32_t block, int kind, std::string field,
                       std::string message) {
  updfile::Block b{};
  updfile::read_block(file, block, b);
  return record_finding(check, file, b, block, kind, std::move(field), std::move(message));
}

// Leaves block, kind, number and name as they are by default, for a fault of the file as a whole
// or one with no record to name.
Finding file_finding(Check check, const std::string& file, std::string message, Severity severity) {
  Finding f;
  f.check = check;
  f.severity = severity;
  f.file = file;
  f.message = std::move(message);
  return f;
}

// Holds the one pass over the update file: visit runs inside scan, so what the caller gathers is
// complete when this returns. The order of the checks is the order of the findings, since
// check_world sorts by check alone and keeps the order within one.
BlockFile check_update_framing(Report& r, const BlockVisitor& visit) {
  BlockFile f = scan(updfile::kUpdateFile, 0, visit);
  if (!f.present) {
    r.findings.push_back(file_finding(Check::Framing, f.file, "missing: gvedit, gvsort and gvconv need it"));
    return f;
  }
  check_part_block(f, Check::Framing, r);
  // Does not return: block 1 or 2 of such a short file may still hold a record start, which the
  // loop reports.
  if (f.blocks < updfile::kFirstRecordBlock)
    r.findings.push_back(file_finding(Check::Framing, f.file,
                                      "holds " + platform::plural(f.blocks, "block", "blocks") +
                                          ": the records begin at block 3 (gvsort ends with runtime error 100)"));
  for (const RecordStart& s : f.starts) {
    if (s.block < updfile::kFirstRecordBlock) {
      r.findings.push_back(
          record_finding(Check::Framing, f.file, s.block, s.type, "",
                         "a record start before block 3, where the records begin: no program reads it"));
      // An early start gets this one finding and is not also told to be of an unknown type or
      // before block 11.
      continue;
    }
    if (!updfile::is_known_type(s.type))
      r.findings.push_back(record_finding(
          Check::Framing, f.file, s.block, s.type, "",
          "a record start of type " + std::to_string(s.type) + ", which no editor opens and no list holds"));
    else if (s.type != updfile::type::Messages && s.block < updfile::kFirstTypeIndexBlock)
      r.findings.push_back(record_finding(Check::Framing, f.file, s.block, s.type, "",
                                          "lies before block 11, where the type index begins its scan: ZKT07.IDX "
                                          "never points here"));
  }
  check_runs(f, r);
  check_duplicates(f, Check::Framing, false, r);
  check_reach(f, Check::Framing, false, r);
  return f;
}

// Gives the index the later checks shall work with: the one on disk if it can be loaded, what a
// build would give if the file is missing, and none if the file is too short or there is nothing
// to build from.
std::optional<updfile::TypeIndexEntries> check_type_index(const BlockFile& update, const updfile::TypeIndexScan& scan,
                                                          Report& r) {
  const std::string file = updfile::kTypeIndexFile;
  std::optional<updfile::TypeIndexEntries> now;  // what a build would give now
  // Left empty when the update file ends before block 11, where the index's scan begins.
  if (update.present && update.blocks >= updfile::kFirstTypeIndexBlock) now = updfile::type_index_scanned(scan);

  if (!platform::file_exists(file)) {
    // A note and not a problem, since the programs make the file themselves. With no update file
    // nothing is said here, as its own absence is reported already.
    if (now) {
      r.findings.push_back(file_finding(Check::TypeIndex, file, "missing: gvedit and gvconv build it from QFHUPDAT.DAT",
                                        Severity::Note));
    } else if (update.present) {
      r.findings.push_back(file_finding(Check::TypeIndex, file,
                                        "missing, and QFHUPDAT.DAT holds " +
                                            platform::plural(update.blocks, "block", "blocks") +
                                            ", too few to build it from (block 11 on): gvedit and gvconv "
                                            "end with runtime error 100"));
    }
    return now;
  }
  const int64_t bytes = file_bytes(file);
  // Tested before the load below, which needs the full size. A longer file passes.
  if (bytes < static_cast<int64_t>(updfile::kTypeIndexFileSize)) {
    r.findings.push_back(file_finding(Check::TypeIndex, file,
                                      platform::plural(bytes, "byte", "bytes") +
                                          ", shorter than the 20 of a type index: gvedit "
                                          "and gvconv end with runtime error 100 (delete it, "
                                          "gvedit builds it anew)"));
    return std::nullopt;
  }
  updfile::load_type_index();
  // A copy of the entries just loaded into the store's shared index.
  const updfile::TypeIndexEntries held = updfile::type_index().entry;
  // Without a fresh index there is nothing to compare, and the one on disk goes back unjudged.
  if (!now) return held;
  // One finding for each entry that differs, so two wrong entries give two lines.
  for (const std::string& is : updfile::stale_entries(held, *now))
    r.findings.push_back(
        file_finding(Check::TypeIndex, file, "stale: " + is + " (delete ZKT07.IDX: gvedit builds it anew)"));
  return held;
}

// A missing player file is no finding, unlike a missing update file. What comes back holds just
// the starts from block 5 on, so the reference check does not see the ones before it.
BlockFile check_player_framing(Report& r) {
  BlockFile f = scan(updfile::kPlayerFile, updfile::kPlayerKind);
  if (!f.present) return f;
  check_part_block(f, Check::Players, r);
  for (const RecordStart& s : f.starts)
    if (s.block < updfile::kFirstPlayerBlock)
      r.findings.push_back(record_finding(Check::Players, f.file, s.block, updfile::kPlayerKind, "",
                                          "a record start before block 5, where the players begin: the player "
                                          "editor and gvsort never read it"));
  // After they are reported and before duplicates are sought: a copy of a player in block 2 would
  // otherwise make the real record look like the second of its number.
  std::erase_if(f.starts, [](const RecordStart& s) { return s.block < updfile::kFirstPlayerBlock; });
  check_duplicates(f, Check::Players, true, r);
  check_reach(f, Check::Players, true, r);
  return f;
}

}  // namespace checker
