// gvmerge: a three-way merge of worlds by record and field (docs/dump.md),
// a git merge driver for QFHUPDAT.DAT and QFHUSERS.DAT. Writes OURS in place
// through gvload's loader, or nothing.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dumper/dump_reader.h"
#include "dumper/loader.h"
#include "dumper/world_compare.h"
#include "dumper/world_files.h"
#include "platform/program.h"
#include "platform/words.h"
#include "platform/world_lock.h"
#include "sorter/list_numbers.h"
#include "terminal/text.h"
#include "updfile/block_store.h"

namespace {

namespace fs = std::filesystem;

// The brackets leave out --layouts, which kOptions also takes; the three worlds are required and
// read_options checks their count.
constexpr const char* kUsage = "gvmerge [--ours | --theirs] [--resolve TEXT] [--path P] BASE OURS THEIRS";
// Git takes a non-zero status from a merge driver as a merge left unfinished, so errors in the
// resolution text end with this status as well as open conflicts.
constexpr int kExitConflicts = 1;
// How many of OURS's records merge_file compares at a time. Up to three blocks are held for each
// record, so this bounds the memory a large file needs in that loop.
constexpr size_t kBatch = 1024;

// None leaves a conflict open unless the resolution text settles it. Ours settles conflicts of
// both sorts, Theirs only those of a field, because taking THEIRS's side of a record's conflict
// would mean adding or removing a record.
enum class Winner { None, Ours, Theirs };

struct Options {
  Winner winner = Winner::None;
  std::string resolve;  // a gvload text with the chosen values
  std::string path;     // the file's path in the repository (git's %P)
  std::string layouts;
};

// Two sorts share this type, told apart by field. With a field name, base, ours and theirs hold
// the three values; with an empty field, the whole record is in dispute and what tells why. The
// block, kind, number and key are kept so that run can still hand THEIRS's value to take after the
// records themselves are gone.
struct Conflict {
  std::string record;  // "item 1 \"Rusted Sword\" at block 87" (OURS's block)
  std::string field;   // "" for a record that one side lacks
  std::string base, ours, theirs;
  std::string what;  // a record's conflict: what happened to it
  bool players = false;
  int32_t block = 0;  // OURS's block; 0 when OURS lacks the record
  int kind = 0;       // the record's, as OURS holds it
  int16_t number = 0;
  dumper::FieldKey key;
};

// A record as a text gives it: its first line and its field lines.
struct GivenRecord {
  dumper::TextRecord head;
  std::vector<dumper::TextField> fields;
};

// A whole text read into records, for the few a resolution text holds.
struct GivenText {
  std::vector<GivenRecord> records;
  std::vector<dumper::LineError> errors;
};

// Errors are gathered and do not stop the reading, so run can report them all at once. A field
// goes to the last record pushed, so a record must reach the callbacks before its first field.
GivenText read_given(const std::string& text) {
  GivenText g;
  dumper::TextLines lines(text);
  dumper::DumpParts parts;
  parts.record = [&g](const dumper::TextRecord& r) { g.records.push_back({r, {}}); };
  parts.field = [&g](const dumper::TextField& f) { g.records.back().fields.push_back(f); };
  parts.error = [&g](const dumper::LineError& e) { g.errors.push_back(e); };
  dumper::read_dump(lines, parts);
  return g;
}

// Holds references to the three sides, which must outlive it. The merge only fills the two lists;
// nothing is written from here. The bool in the key of changes keeps the files apart, as block 87
// of the update file and block 87 of the player file are different records.
struct Merge {
  const dumper::Side& base;
  const dumper::Side& ours;
  const dumper::Side& theirs;
  std::vector<Conflict> conflicts;
  // THEIRS's values for OURS's records, by (players, block): the fields to set.
  std::map<std::pair<bool, int32_t>, GivenRecord> changes;
};

std::string at_block(const dumper::RecordFields& r) {
  return dumper::record_words(r.header) + " at block " + std::to_string(r.block);
}

// A value for a field of OURS's record at block.
void take(Merge& m, bool players, int kind, int16_t number, int32_t block, const dumper::FieldKey& key,
          const std::string& value) {
  // The first field taken for a block creates the entry and later ones join it, so a record with
  // several changed fields is loaded as one record. Setting the head again is harmless, as it is
  // the same record of OURS.
  GivenRecord& r = m.changes[{players, block}];
  r.head.kind = kind;
  r.head.number = number;
  r.head.block = block;
  r.fields.push_back({0, key.name, value, ""});
}

// One record that all three hold, or OURS and THEIRS (base: null).
void merge_record(Merge& m, bool players, const dumper::RecordFields& o, const dumper::RecordFields* b,
                  const dumper::RecordFields& t) {
  // Fields are paired by key and not by position, so the sides may list them in a different order.
  const std::vector<dumper::KeyedField> fo = dumper::keyed_fields(o.fields), ft = dumper::keyed_fields(t.fields);
  const std::vector<dumper::KeyedField> fb = b ? dumper::keyed_fields(b->fields) : std::vector<dumper::KeyedField>{};
  for (const dumper::KeyedField& f : fo) {
    const std::string* vt = dumper::value_of(ft, f.key);
    // Null when BASE lacks the record or the field. Without a base value it cannot be told who
    // made the change, so two different values are then a conflict.
    const std::string* vb = b ? dumper::value_of(fb, f.key) : nullptr;
    // With base 10, ours 11 and theirs 10, only OURS changed the field and its 11 stays. With ours
    // and theirs both 12, both sides agree, whatever the base was.
    if (!vt || *vt == f.value || (vb && *vt == *vb)) continue;  // THEIRS changed nothing OURS lacks
    // OURS still has the base value, so the change is THEIRS's alone: base 10, ours 10, theirs 12
    // takes 12. Base 10, ours 11, theirs 12 falls through to a conflict.
    if (vb && f.value == *vb) {
      take(m, players, o.header.kind, o.header.number, o.block, f.key, *vt);
      continue;
    }
    m.conflicts.push_back({at_block(o), dumper::field_name_text(f.key.name), vb ? *vb : "(no such record)", f.value,
                           *vt, "", players, o.block, o.header.kind, o.header.number, f.key});
  }
}

// r is the record as the side that still holds it has it, so the block in its words is that
// side's. ours_block is passed separately and is 0 when OURS lacks the record. The empty field
// name marks the conflict as one of a whole record.
void record_conflict(Merge& m, bool players, const dumper::RecordFields& r, int32_t ours_block, std::string what) {
  m.conflicts.push_back(
      {at_block(r), "", "", "", "", std::move(what), players, ours_block, r.header.kind, r.header.number, {}});
}

// One file of the three: the update file or the player file.
void merge_file(Merge& m, const std::string& pb, const std::string& po, const std::string& pt, bool players) {
  // A record may lie in a different block in each file, so the files are first listed and matched;
  // block numbers are never compared across sides.
  const std::vector<dumper::RecordAt> rb = dumper::scan_records(pb, players);
  const std::vector<dumper::RecordAt> ro = dumper::scan_records(po, players);
  const std::vector<dumper::RecordAt> rt = dumper::scan_records(pt, players);
  // Each list runs parallel to the first argument and holds an index into the second, or a
  // negative number for no match. Both directions are needed: OURS's records drive the first loop,
  // and the second picks out the records OURS lacks.
  const std::vector<int> t_of_o = dumper::match_records(ro, rt), b_of_o = dumper::match_records(ro, rb);
  const std::vector<int> o_of_t = dumper::match_records(rt, ro), b_of_t = dumper::match_records(rt, rb);
  // Equal bytes mean equal fields only under equal layouts. When BASE's and THEIRS's layouts
  // differ, the byte comparisons below are not relied on and the fields are compared instead.
  const bool same = dumper::same_layouts(m.base, m.theirs);
  auto block_of = [](const std::vector<dumper::RecordAt>& r, int i) { return r[static_cast<size_t>(i)].block; };

  dumper::BlockBatch bo, bt, bb;
  // With 2500 records the batches are 0 to 1023, 1024 to 2047 and 2048 to 2499.
  for (size_t from = 0; from < ro.size(); from += kBatch) {
    const size_t to = std::min(ro.size(), from + kBatch);
    bo.numbers.clear();
    bt.numbers.clear();
    bb.numbers.clear();
    // The three number lists must stay parallel: entry i - from is the same record on each side. A
    // side without the record gets 0 as a placeholder, not a gap.
    for (size_t i = from; i < to; ++i) {
      bo.numbers.push_back(ro[i].block);
      bt.numbers.push_back(t_of_o[i] >= 0 ? block_of(rt, t_of_o[i]) : 0);
      bb.numbers.push_back(b_of_o[i] >= 0 ? block_of(rb, b_of_o[i]) : 0);
    }
    // Blocks a side lacks are read as nothing (block 0 is skipped).
    auto read_present = [](const std::string& path, dumper::BlockBatch& batch) {
      dumper::BlockBatch present;
      for (int32_t n : batch.numbers)
        if (n) present.numbers.push_back(n);
      dumper::read_batch(path, present);
      // Spreads the blocks read back over the placeholders. Numbers 5, 0, 9 are read as 5, 9 and
      // become block 5, an empty block, block 9; k moves on only for a number that was read.
      batch.blocks.assign(batch.numbers.size(), updfile::Block{});
      for (size_t i = 0, k = 0; i < batch.numbers.size(); ++i)
        if (batch.numbers[i]) batch.blocks[i] = present.blocks[k++];
    };
    // OURS needs no placeholders, since the batch is made of its own records.
    dumper::read_batch(po, bo);
    read_present(pt, bt);
    read_present(pb, bb);
    for (size_t i = from; i < to; ++i) {
      const size_t k = i - from;
      const bool in_theirs = t_of_o[i] >= 0, in_base = b_of_o[i] >= 0;
      if (!in_theirs && !in_base) continue;                                        // OURS's own record
      if (in_theirs && in_base && same && bt.blocks[k] == bb.blocks[k]) continue;  // THEIRS left it as it was
      // Each side's block is decoded with that side's own layouts, so a value is read as the world
      // it comes from means it.
      const dumper::RecordFields o = dumper::record_at(m.ours, bo.blocks[k], ro[i].block, players);
      // BASE has the record here, as the case of neither side is gone already. It is a conflict
      // even when OURS never touched the record, because the merge does not remove records.
      if (!in_theirs) {
        record_conflict(m, players, o, o.block, "THEIRS no longer holds it, OURS does");
        continue;
      }
      const dumper::RecordFields t = dumper::record_at(m.theirs, bt.blocks[k], bt.numbers[k], players);
      if (in_base) {
        const dumper::RecordFields b = dumper::record_at(m.base, bb.blocks[k], bb.numbers[k], players);
        merge_record(m, players, o, &b, t);
      } else {
        // Both sides added the record since BASE. Fields with equal values pass; each one that
        // differs becomes a conflict.
        merge_record(m, players, o, nullptr, t);
      }
    }
  }
  // THEIRS's records that OURS lacks: added there, or changed there and gone here.
  dumper::BlockBatch only_t, only_t_base;
  for (size_t j = 0; j < rt.size(); ++j)
    if (o_of_t[j] < 0) {
      only_t.numbers.push_back(rt[j].block);
      // Kept parallel to only_t, again with 0 for a record BASE lacks; the loop below tells an
      // added record from a changed one by it.
      only_t_base.numbers.push_back(b_of_t[j] >= 0 ? block_of(rb, b_of_t[j]) : 0);
    }
  dumper::read_batch(pt, only_t);
  for (size_t j = 0; j < only_t.numbers.size(); ++j) {
    const dumper::RecordFields t = dumper::record_at(m.theirs, only_t.blocks[j], only_t.numbers[j], players);
    if (!only_t_base.numbers[j]) {
      record_conflict(m, players, t, 0, "only THEIRS holds it: gvmerge adds no records");
      continue;
    }
    dumper::BlockBatch base_block;
    base_block.numbers = {only_t_base.numbers[j]};
    dumper::read_batch(pb, base_block);
    // If THEIRS left the record as BASE had it, OURS's removal stands and nothing is reported.
    // With different layouts the bytes prove nothing, so the record is reported as changed.
    const bool changed = !same || base_block.blocks[0] != only_t.blocks[j];
    if (changed) record_conflict(m, players, t, 0, "THEIRS changed it, OURS no longer holds it");
  }
}

// The chosen values of a text, by OURS's block, and each field's key.
struct Chosen {
  GivenText dump;
  // Points into dump.records, so that vector must not grow or move once this map is filled, and a
  // copied Chosen would still point into the one it was copied from.
  std::map<std::pair<bool, int32_t>, const GivenRecord*> by_block;
  // Asked only about conflicts of a field, whose block is OURS's. A record of the text counts only
  // for the fields it names, so its other conflicts stay open.
  bool gives(const Conflict& c) const {
    const auto it = by_block.find({c.players, c.block});
    if (it == by_block.end()) return false;
    for (const dumper::KeyedField& f : keyed(*it->second))
      if (f.key == c.key) return true;
    return false;
  }
  // Turns text fields into the lines keyed_fields takes, so both sources of values are compared by
  // the same keys. to_load relies on the result having one entry for each field, in the same
  // order.
  static std::vector<dumper::KeyedField> keyed(const GivenRecord& r) {
    std::vector<dumper::FieldLine> lines;
    for (const dumper::TextField& f : r.fields) lines.push_back({0, f.name, f.value, 0, 0});
    return dumper::keyed_fields(lines);
  }
};

// The records to load into OURS: THEIRS's changes, and over them the text's
// values.
std::vector<GivenRecord> to_load(const Merge& m, const Chosen& chosen) {
  // A copy, because m is not to change; the entries are moved out of it at the end. The map's
  // order puts the update file's records first, then the players', each by rising block.
  std::map<std::pair<bool, int32_t>, GivenRecord> records = m.changes;
  for (const GivenRecord& r : chosen.dump.records) {
    const std::pair<bool, int32_t> at{r.head.kind == updfile::kPlayerKind, r.head.block};
    auto it = records.find(at);
    if (it == records.end()) {
      // A record of the text is loaded whole, even where THEIRS changed nothing in that block and
      // even for fields that were in no conflict.
      records[at] = r;
      continue;
    }
    // The text's fields win over THEIRS's of the same key.
    const std::vector<dumper::KeyedField> given = Chosen::keyed(r);
    GivenRecord& mine = it->second;
    std::vector<dumper::TextField> kept;
    const std::vector<dumper::KeyedField> mine_keyed = Chosen::keyed(mine);
    for (size_t i = 0; i < mine.fields.size(); ++i) {
      bool overridden = false;
      // Suppose THEIRS sets A to 12 and B to 7, and the text gives B as 9. B's 7 is dropped here,
      // A's 12 is kept, and the text's 9 is added after the loop, so no key is given twice with
      // two values.
      for (const dumper::KeyedField& g : given) overridden = overridden || g.key == mine_keyed[i].key;
      if (!overridden) kept.push_back(mine.fields[i]);
    }
    for (const dumper::TextField& f : r.fields) kept.push_back(f);
    mine.fields = std::move(kept);
    mine.head = r.head;
  }
  std::vector<GivenRecord> out;
  for (auto& [at, r] : records) out.push_back(std::move(r));
  return out;
}

std::string conflict_line(const Conflict& c) {
  if (c.field.empty()) return c.record + ": " + c.what;
  return c.record + ": " + c.field + ": base " + c.base + ", ours " + c.ours + ", theirs " + c.theirs;
}

std::string plural(size_t n, const char* one, const char* many) {
  return platform::plural(static_cast<int64_t>(n), one, many);
}

void say(const std::string& line) {
  // The temporary string lives until the end of the whole condition, so the pointer stays valid
  // during the write. The count includes the newline.
  if (std::fwrite((line + "\n").data(), 1, line.size() + 1, stdout) != line.size() + 1)
    platform::run_error(platform::dos::kDiskWrite, "standard output: cannot write");
}

constexpr platform::Option kOptions[] = {
    {.name = "ours", .help = "OURS wins every conflict"},
    {.name = "theirs", .help = "THEIRS wins every conflict of a field"},
    {.name = "resolve", .value = "TEXT", .help = "a gvload text of the values chosen for conflicts"},
    {.name = "path", .value = "PATH", .help = "the file's path in the repository (git's %P)"},
    {.name = "layouts", .value = "DIR", .help = "the layouts of the files lie in DIR"},
};

Options read_options(const platform::Arguments& args) {
  Options o;
  // Refused here because the line below would otherwise let --ours win silently.
  if (args.has("ours") && args.has("theirs")) platform::usage_error("--ours or --theirs, not both");
  o.winner = args.has("ours") ? Winner::Ours : args.has("theirs") ? Winner::Theirs : Winner::None;
  o.resolve = args.value("resolve");
  o.path = args.value("path");
  o.layouts = args.value("layouts");
  // Exactly three: locate and run index the worlds without checking, and the program's own limit
  // only caps the number.
  if (args.operands.size() != 3) platform::usage_error("three worlds: BASE OURS THEIRS");
  return o;
}

// The files of the three sides: folders, or files of one kind whose
// layouts are --layouts, else those of --path's folder, else each file's.
std::vector<dumper::WorldFiles> locate(const Options& o, const std::vector<std::string>& worlds) {
  std::error_code ec;
  // OURS decides what the other two must be. With an error code the test does not throw, and a
  // path that does not exist counts as a file.
  const bool folders = fs::is_directory(worlds[1], ec);
  for (const std::string& w : worlds)
    if (fs::is_directory(w, ec) != folders)
      platform::usage_error("BASE, OURS and THEIRS are three folders or three files");
  std::string layouts = o.layouts;
  // Made absolute first, because a bare file name has an empty parent path. In the folder /w,
  // QFHUPDAT.DAT becomes /w/QFHUPDAT.DAT and gives /w.
  if (layouts.empty() && !o.path.empty() && !folders) layouts = fs::absolute(o.path, ec).parent_path().string();
  std::vector<dumper::WorldFiles> files;
  // One answer for all three files, so that they are never merged as different kinds.
  const bool players = dumper::is_player_file(o.path.empty() ? worlds[1] : o.path);
  for (const std::string& w : worlds) {
    dumper::WorldFiles f = dumper::locate_world(w, layouts);
    if (!folders) {
      // A copy git hands a merge driver is named by git, not by us: what it
      // is comes from --path, or from OURS's name.
      const std::string file = f.update.empty() ? f.players : f.update;
      f.update = players ? "" : file;
      f.players = players ? file : "";
    }
    files.push_back(std::move(f));
  }
  return files;
}

int run(const platform::Arguments& args) {
  const std::vector<std::string>& worlds = args.operands;
  const Options o = read_options(args);
  std::error_code ec;
  const std::vector<dumper::WorldFiles> files = locate(o, worlds);
  // OURS is written: as a world, under its lock for the whole run.
  if (fs::is_directory(worlds[1], ec)) platform::hold_world(files[1].world, "gvmerge");
  // The sides are opened after the lock is taken, so a locked OURS cannot be read first and then
  // changed by another program that honours the lock.
  const dumper::Side base = dumper::open_side("BASE", files[0]);
  const dumper::Side ours = dumper::open_side("OURS", files[1]);
  const dumper::Side theirs = dumper::open_side("THEIRS", files[2]);
  Chosen chosen;
  if (!o.resolve.empty()) {
    chosen.dump = read_given(dumper::read_text_file(o.resolve));
    // The pointers are taken only now that the list of records is complete.
    for (const GivenRecord& r : chosen.dump.records)
      chosen.by_block[{r.head.kind == updfile::kPlayerKind, r.head.block}] = &r;
  }
  const std::string text_name = o.resolve;
  // Reports the errors and returns the status; the caller must return it to stop. A line above 0
  // is a line of the resolution text, anything else concerns OURS itself.
  auto refuse = [&](const std::vector<dumper::LineError>& errors) {
    for (const dumper::LineError& e : errors) {
      if (e.line > 0) std::fprintf(stderr, "%s:%d: %s\n", text_name.c_str(), e.line, e.what.c_str());
      else platform::note("OURS: " + e.what);
    }
    std::fprintf(stderr, "gvmerge: %s: nothing written\n", plural(errors.size(), "error", "errors").c_str());
    return kExitConflicts;
  };
  if (!chosen.dump.errors.empty()) return refuse(chosen.dump.errors);

  updfile::init_store(updfile::StoreAccess::ReadOnly);
  Merge m{base, ours, theirs, {}, {}};
  if (!ours.update.empty()) merge_file(m, base.update, ours.update, theirs.update, false);
  if (!ours.players.empty() || !theirs.players.empty()) merge_file(m, base.players, ours.players, theirs.players, true);

  // Each conflict once, and how it ends.
  size_t open = 0;
  // The text's value goes before --ours and --theirs, so a text can settle some fields and a
  // winner the rest. take adds to changes and not to conflicts, so calling it inside this loop is
  // sound.
  for (const Conflict& c : m.conflicts) {
    std::string how;
    if (!c.field.empty() && chosen.gives(c)) {
      // Nothing is taken here: to_load brings in the text's records itself.
      how = ": the text's value";
    } else if (o.winner == Winner::Ours) {
      how = ": OURS kept";
    } else if (o.winner == Winner::Theirs && !c.field.empty()) {
      how = ": THEIRS taken";
      take(m, c.players, c.kind, c.number, c.block, c.key, c.theirs);
    } else {
      // Left without an ending in the list. The loop goes on, so that one run shows every
      // conflict.
      ++open;
    }
    say(conflict_line(c) + how);
  }
  // One open conflict holds back the whole merge, also the changes that met none. Up to here they
  // exist only in memory.
  if (open) {
    std::fprintf(stderr, "gvmerge: %s: nothing written (--ours, --theirs, or --resolve TEXT with the chosen values)\n",
                 plural(open, "conflict", "conflicts").c_str());
    return kExitConflicts;
  }

  // The values go into OURS's blocks, so they are loaded by OURS's layouts, not by those of the
  // side they came from.
  dumper::use_layouts(ours);
  const std::vector<GivenRecord> records = to_load(m, chosen);
  dumper::LoadOptions load;
  load.update_file = ours.update;
  load.player_file = ours.players;
  // Planning and writing are separate steps, so that an error in any record is found before the
  // first block is written. The callback replays the records as a dump would give them, each head
  // before its fields.
  const dumper::LoadPlan plan = dumper::plan_load(
      [&records](const dumper::DumpParts& parts) {
        for (const GivenRecord& r : records) {
          parts.record(r.head);
          for (const dumper::TextField& f : r.fields) parts.field(f);
        }
      },
      load);
  if (plan.error_count > 0) return refuse(plan.errors);
  for (const dumper::LineError& w : plan.warnings)
    if (w.line > 0) std::fprintf(stderr, "%s:%d: warning: %s\n", text_name.c_str(), w.line, w.what.c_str());
    else platform::note("warning: OURS: " + w.what);
  // Also reached when values were given but the plan finds no block to change.
  if (plan.writes.empty()) {
    say("Nothing to merge: OURS holds every change of THEIRS.");
    return 0;
  }
  for (const std::string& told : dumper::apply_load(plan)) platform::note(told);
  for (const std::string& file : {ours.update, ours.players}) {
    const auto written = plan.writes.find(file);
    // A file the plan does not touch has no entry and gets no line.
    if (written == plan.writes.end()) continue;
    const auto counted = plan.fields_changed.find(file);
    const size_t fields = counted == plan.fields_changed.end() ? 0 : counted->second;
    say("Merged " + plural(fields, "field", "fields") + " into " + plural(written->second.size(), "block", "blocks") +
        " of " + fs::path(file).filename().string() + ".");
  }
  if (plan.names_changed) say("Names or numbers changed: run gvsort to bring the name lists up to date.");
  // Output is buffered, so a full disk may show only at this flush. By then OURS has been
  // rewritten, which the message has to say.
  if (std::fflush(stdout) != 0)
    platform::run_error(platform::dos::kDiskWrite, "standard output: cannot write (OURS is written)");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramInfo info{
      .name = "gvmerge",
      .summary = "merges two worlds' changes, record by record and field by field",
      .usage = kUsage,
      .options = kOptions,
      .max_operands = 3,
      .about = "Applies the field changes that THEIRS made to BASE to OURS, in place (three\n"
               "world folders, or three update or player files: a git merge driver, with\n"
               "--path %P). Records are matched by kind and number, fields by name. Where\n"
               "OURS and THEIRS changed a field differently, each conflict is listed once\n"
               "(record, field, base, ours, theirs) and nothing is written, unless --ours or\n"
               "--theirs says who wins, or --resolve TEXT (a gvload text) gives the chosen\n"
               "values. Records are never added or removed: one that only one side holds is\n"
               "reported, never written.\n",
      .files = "  QFHUPDAT.DAT, QFHUSERS.DAT    OURS's written in place, only the blocks that\n"
               "                                change; BASE's and THEIRS's read only\n"
               "  ZKT07-1.INF, ZKT07-1A.INF     the layouts (read only)\n"
               "  the folder, QFHUPDAT.DAT      OURS's, locked (flock) for the run when OURS\n"
               "                                is a world folder: the world's lock\n"
               "  FILE.gvdate                   FILE's date and time while FILE is rewritten\n",
      .exit_status = "  0         merged (or nothing to merge)\n"
                     "  1         conflicts, or errors in the text: nothing was written\n"
                     "  73        another program writes OURS (it is named on stderr)\n"
                     "  77        OURS's lock cannot be taken (why, and what to do, on\n"
                     "            stderr): nothing was changed\n",
      .screen = false,
  };
  return platform::run_program(info, argc, argv, run);
}
