// The checks of a dump text (or JSON Lines) through gvload's reader and
// checks, shared by the dump_text and dump_json targets (fuzz/dump_load_check.h).
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/dump_load_check.h"

#include "dumper/dump_reader.h"
#include "dumper/dump_writer.h"
#include "dumper/loader.h"
#include "fields/layout.h"
#include "fields/names.h"
#include "fuzz/fuzz_support.h"
#include "platform/program.h"
#include "sorter/list_numbers.h"
#include "sorter/sort_run.h"
#include "updfile/block_store.h"
#include "updfile/framing.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;

struct SampleWorld {
  fs::path folder;
  std::string update, players;  // the files' bytes as made
};

// The error_code form does not throw when the removal fails, which matters in an exit handler,
// where an escaping exception ends in std::terminate.
void remove_world(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// Made on the first call and kept for the rest of the process. Its two strings are the reference
// that check_dump_load compares the files on disk with after each text.
const SampleWorld& sample_world() {
  static const SampleWorld w = [] {
    SampleWorld s;
    std::string pattern = (fs::temp_directory_path() / "gvfuzz-world-XXXXXX").string();
    // mkdtemp replaces the six X's in the buffer itself, so pattern holds the folder's real name
    // afterwards.
    if (!mkdtemp(pattern.data())) fuzz::fail("cannot make a folder for the sample world in " + pattern);
    s.folder = pattern;
    const fs::path previous = fs::current_path();
    world::write_world(s.folder.string(), {});
    fs::current_path(s.folder);
    updfile::init_store();
    sorter::sort_run();
    updfile::close_store();
    // Read after the sort run and with the store closed, so the bytes include what the sort wrote.
    s.update = fuzz::read_file(updfile::kUpdateFile);
    s.players = fuzz::read_file(updfile::kPlayerFile);
    fs::current_path(previous);
    return s;
  }();
  // Registered once, and after w is complete: exit handlers and static destructors run in reverse
  // order, so the folder is removed while w still holds its path.
  static const bool removed_at_exit = [] {
    std::atexit([] { remove_world(sample_world().folder); });
    return true;
  }();
  (void)removed_at_exit;
  return w;
}

void check_writes(const dumper::LoadPlan& plan, const SampleWorld& w) {
  for (const auto& [file, blocks] : plan.writes) {
    const std::string& bytes = file == updfile::kPlayerFile ? w.players : w.update;
    if (file != updfile::kUpdateFile && file != updfile::kPlayerFile) fuzz::fail("a write to " + file);
    // One entry more than there are blocks, since blocks count from 1: 10 blocks give entries 0 to
    // 10, and 0 stays unused.
    std::vector<bool> seen(bytes.size() / updfile::kBlockSize + 1, false);
    for (const updfile::NumberedBlock& b : blocks) {
      // Comes first because the two checks below index by b.n. In a file of 10 blocks, block 10
      // ends exactly at the file's end and passes, and 11 does not. Testing for less than 1 first
      // keeps a negative number from becoming a huge size_t.
      if (b.n < 1 || static_cast<size_t>(b.n) * updfile::kBlockSize > bytes.size())
        fuzz::fail(file + ": a write of block " + std::to_string(b.n) + ", outside the file");
      if (seen[static_cast<size_t>(b.n)]) fuzz::fail(file + ": block " + std::to_string(b.n) + " written twice");
      seen[static_cast<size_t>(b.n)] = true;
      if (bytes.compare(static_cast<size_t>(b.n - 1) * updfile::kBlockSize, updfile::kBlockSize,
                        reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size()) == 0)
        fuzz::fail(file + ": block " + std::to_string(b.n) + " written as it is");
    }
  }
}

// The world's files with the plan's blocks in them, in the current folder.
void write_loaded_copy(const dumper::LoadPlan& plan, const SampleWorld& w) {
  // Both files are written, even one the plan leaves alone, so that the copy is a whole world.
  for (const char* file : {updfile::kUpdateFile, updfile::kPlayerFile}) {
    // A copy, since w serves later inputs too. As file is a C string, the other side is made a
    // std::string to compare characters, not addresses.
    std::string bytes = file == std::string(updfile::kPlayerFile) ? w.players : w.update;
    const auto written = plan.writes.find(file);
    if (written != plan.writes.end())
      for (const updfile::NumberedBlock& b : written->second)
        bytes.replace(static_cast<size_t>(b.n - 1) * updfile::kBlockSize, updfile::kBlockSize,
                      reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
    fuzz::write_file(file, bytes);
  }
}

// The dump of the changed records, each as gvdump --block writes it.
std::string dump_of_changes(const dumper::LoadPlan& plan, dumper::DumpFormat format) {
  // The store is still open on return; check_dump_load closes it after the reload.
  updfile::init_store(updfile::StoreAccess::ReadOnly);
  const fields::NameIndex names = fields::index_names(updfile::kUpdateFile);
  std::string text;
  for (const auto& [file, blocks] : plan.writes) {
    dumper::DumpSource source;
    source.names = &names;
    dumper::DumpOptions options;
    options.format = format;
    if (file == updfile::kPlayerFile) {
      source.player_path = file;
      options.kinds = {updfile::kPlayerKind};
    } else {
      source.update_path = file;
    }
    for (const updfile::NumberedBlock& b : blocks) {
      options.block = b.n;
      dumper::write_dump(source, options, [&](std::string_view part) { text.append(part); });
    }
  }
  return text;
}

}  // namespace

namespace fuzz {

int check_dump_load(const uint8_t* data, size_t size, dumper::DumpFormat format) {
  const SampleWorld& w = sample_world();
  const fuzz::InputRun run;
  const fs::path scratch = fs::current_path();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  fs::current_path(w.folder);
  fields::load_field_layouts();
  fields::load_player_layout();
  dumper::LoadPlan plan;
  bool planned = false;
  fuzz::run_to_end([&] {
    plan = dumper::plan_load(text, {.keep_changes = true, .format = format});
    planned = true;
  });
  updfile::close_store();
  // Tested before planned is looked at, so a text whose check did not finish must leave the files
  // alone too.
  if (fuzz::read_file(updfile::kUpdateFile) != w.update || fuzz::read_file(updfile::kPlayerFile) != w.players)
    fuzz::fail("checking a text changed the world");
  if (!planned) return 0;
  if (plan.error_count > 0) {
    if (!plan.writes.empty() || !plan.changes.empty()) fuzz::fail("a text with errors plans writes");
    // error_count may exceed the number of errors held, which stops at kErrorLines, but at least
    // one must be there: the message for a refused reload takes errors.front() on that ground.
    if (plan.errors.empty() || plan.errors.size() > dumper::kErrorLines) fuzz::fail("errors counted but not held");
    return 0;
  }
  check_writes(plan, w);
  if (plan.writes.empty()) return 0;

  // Loaded into a copy of the world, the changed records' dump reads back
  // with no error and changes nothing more.
  fs::current_path(scratch);
  // In the scratch folder the file names lead to the copy; in w.folder this would overwrite the
  // sample world that later inputs are checked against.
  write_loaded_copy(plan, w);
  const std::string again = dump_of_changes(plan, format);
  const dumper::LoadPlan reload = dumper::plan_load(again, {.format = format});
  updfile::close_store();
  if (reload.error_count > 0)
    fuzz::fail("the dump of a loaded text is refused at line " + std::to_string(reload.errors.front().line) + ": " +
               reload.errors.front().what + "\n" + again);
  if (!reload.writes.empty()) fuzz::fail("the dump of a loaded text changes the world again:\n" + again);
  return 0;
}

}  // namespace fuzz
