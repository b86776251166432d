// gvdiff: two worlds compared record by record (docs/dump.md). Reads only.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dumper/dump_writer.h"
#include "dumper/world_compare.h"
#include "dumper/world_files.h"
#include "platform/program.h"
#include "updfile/block_store.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "gvdiff [--as-load] [--layouts DIR] A B";
// Differences are a result and not an error, so scripts can tell 1 from the code of a usage error.
constexpr int kExitDifferent = 1;
// Bounds the memory for blocks while A's records are walked: 1024 blocks of 2048 bytes are 2 MiB a
// side.
constexpr size_t kBatch = 1024;  // records read at a time from each side

// Collects lines and writes them in pieces of about 64 KiB, so the last piece needs a flush() by
// the caller. The different flag is kept apart from the text because --as-load prints its head
// lines even for equal worlds.
struct Output {
  std::string buffer;
  bool different = false;
  void put(const std::string& line) {
    buffer += line;
    buffer += '\n';
    if (buffer.size() >= (1u << 16)) flush();
  }
  void flush() {
    if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), stdout) != buffer.size())
      platform::run_error(platform::dos::kDiskWrite, "standard output: cannot write");
    buffer.clear();
  }
};

// Holds the two sides by reference, so both must outlive it.
struct Run {
  const dumper::Side& a;
  const dumper::Side& b;
  bool as_load = false;
  bool same_layouts = false;
  Output out;
};

// Gives the header form that gvdump writes, which lets the same words serve as a record header in
// the --as-load text.
std::string at_block(const dumper::RecordFields& r) {
  return dumper::record_words(r.header) + " at block " + std::to_string(r.block);
}

// The differences of one record present on both sides.
void compare_pair(Run& run, const dumper::RecordFields& ra, const dumper::RecordFields& rb) {
  // Fields are paired by key and not by position, so layouts that list them in another order still
  // compare. The first loop finds changed fields and those B lacks, the second those A lacks. A
  // PRICE of 15 in A and 77 in B prints "PRICE: 15 -> 77", or becomes the line "  PRICE = 77" for
  // loading.
  const std::vector<dumper::KeyedField> fa = dumper::keyed_fields(ra.fields), fb = dumper::keyed_fields(rb.fields);
  const std::string who = dumper::record_words(ra.header);
  std::vector<std::string> lines;  // as-load: the record's field lines
  for (const dumper::KeyedField& f : fa) {
    const std::string* other = dumper::value_of(fb, f.key);
    const std::string name = dumper::field_name_text(f.key.name);
    if (!other) {
      // A field that one layout lacks cannot be set from the other side, so the load text mentions
      // it only as a comment.
      lines.push_back("  # " + name + ": not in B's layout");
      if (!run.as_load) run.out.put(who + ": " + name + ": only in A's layout (" + f.value + ")");
    } else if (*other != f.value) {
      lines.push_back("  " + name + " = " + *other);
      if (!run.as_load) run.out.put(who + ": " + name + ": " + f.value + " -> " + *other);
    }
  }
  for (const dumper::KeyedField& f : fb)
    if (!dumper::value_of(fa, f.key)) {
      const std::string name = dumper::field_name_text(f.key.name);
      lines.push_back("  # " + name + ": not in A's layout");
      if (!run.as_load) run.out.put(who + ": " + name + ": only in B's layout (" + f.value + ")");
    }
  if (ra.block != rb.block) {
    run.out.different = true;
    // Goes in front so that it stands directly under the header. It is a comment because loading
    // the text leaves records in their blocks.
    if (run.as_load) lines.insert(lines.begin(), "  # in B at block " + std::to_string(rb.block));
    else run.out.put(who + ": moved from block " + std::to_string(ra.block) + " to block " + std::to_string(rb.block));
  }
  // A plain-mode move adds nothing to lines and leaves here; its difference was already noted
  // above.
  if (lines.empty()) return;
  run.out.different = true;
  if (!run.as_load) return;
  run.out.put("");
  // The header carries A's block, since A is the world the text will be applied to.
  run.out.put(at_block(ra));
  for (const std::string& l : lines) run.out.put(l);
}

void only_in(Run& run, const char* side, const dumper::RecordFields& r) {
  run.out.different = true;
  // The "# " turns the line into a comment in the load text, so it neither adds nor removes a
  // record.
  run.out.put(std::string(run.as_load ? "# " : "") + "only in " + side + ": " + at_block(r));
}

// One file of both sides: the update file, or the player file.
void compare_file(Run& run, const std::string& path_a, const std::string& path_b, bool players) {
  const std::vector<dumper::RecordAt> ra = dumper::scan_records(path_a, players);
  const std::vector<dumper::RecordAt> rb = dumper::scan_records(path_b, players);
  const std::vector<int> b_of_a = dumper::match_records(ra, rb);
  const std::vector<int> a_of_b = dumper::match_records(rb, ra);
  dumper::BlockBatch ba, bb;
  for (size_t from = 0; from < ra.size(); from += kBatch) {
    const size_t to = std::min(ra.size(), from + kBatch);
    ba.numbers.clear();
    bb.numbers.clear();
    for (size_t i = from; i < to; ++i) {
      ba.numbers.push_back(ra[i].block);
      // Only matched records add a block to B's batch, so it can be shorter than A's. It follows
      // A's order, which is what lets k below step through it.
      if (b_of_a[i] >= 0) bb.numbers.push_back(rb[static_cast<size_t>(b_of_a[i])].block);
    }
    dumper::read_batch(path_a, ba);
    dumper::read_batch(path_b, bb);
    size_t k = 0;  // the next block of bb
    for (size_t i = from; i < to; ++i) {
      const updfile::Block& x = ba.blocks[i - from];
      if (b_of_a[i] < 0) {
        only_in(run, "A", dumper::record_at(run.a, x, ra[i].block, players));
        continue;
      }
      const updfile::Block& y = bb.blocks[k++];
      const int32_t nb = rb[static_cast<size_t>(b_of_a[i])].block;
      // Equal bytes mean equal fields only under the same layouts, and a record in another block
      // must still be reported as moved. Only when all three agree can decoding be skipped.
      if (run.same_layouts && x == y && ra[i].block == nb) continue;
      compare_pair(run, dumper::record_at(run.a, x, ra[i].block, players), dumper::record_at(run.b, y, nb, players));
    }
  }
  // B's unmatched records are read in one batch, whatever their number.
  dumper::BlockBatch only_b;
  for (size_t j = 0; j < rb.size(); ++j)
    if (a_of_b[j] < 0) only_b.numbers.push_back(rb[j].block);
  dumper::read_batch(path_b, only_b);
  for (size_t j = 0; j < only_b.numbers.size(); ++j)
    only_in(run, "B", dumper::record_at(run.b, only_b.blocks[j], only_b.numbers[j], players));
}

constexpr platform::Option kOptions[] = {
    {.name = "as-load", .help = "print a gvload text that makes A's records B's"},
    {.name = "layouts", .value = "DIR", .help = "the layouts of files A and B lie in DIR"},
};

int run(const platform::Arguments& args) {
  const bool as_load = args.has("as-load");
  const std::string layouts = args.value("layouts");
  const std::vector<std::string>& worlds = args.operands;
  // The option table caps the operands at two; this catches none or one.
  if (worlds.size() != 2) platform::usage_error("two worlds to compare: A B");
  std::error_code ec;
  // With an error code is_directory does not throw, and a path that does not exist counts as no
  // folder. A folder against a missing path is thus refused below as a mixed pair.
  const bool folders = fs::is_directory(worlds[0], ec);
  if (folders != fs::is_directory(worlds[1], ec) ||
      (!folders && dumper::is_player_file(worlds[0]) != dumper::is_player_file(worlds[1])))
    platform::usage_error("A and B are two world folders, or two files of the same kind");
  const dumper::WorldFiles wa = dumper::locate_world(worlds[0], layouts);
  const dumper::WorldFiles wb = dumper::locate_world(worlds[1], layouts);
  const dumper::Side a = dumper::open_side("A", wa);
  const dumper::Side b = dumper::open_side("B", wb);
  updfile::init_store(updfile::StoreAccess::ReadOnly);

  // The sides are locals declared before r, which keeps its references valid until the function
  // returns.
  Run r{a, b, as_load, dumper::same_layouts(a, b), {}};
  if (as_load) {
    r.out.put(dumper::kDumpHeadLine);
    r.out.put("# gvdiff --as-load: applied to A by gvload, makes every record that A and B both hold B's");
  }
  // One side with a file is enough, so the other path may be empty here.
  if (!a.update.empty() || !b.update.empty()) compare_file(r, a.update, b.update, false);
  if (!a.players.empty() || !b.players.empty()) compare_file(r, a.players, b.players, true);
  r.out.flush();
  // fwrite may leave bytes in the stdio buffer, so a full disk can show up only at this point.
  // Without the check the exit status would vouch for output that was never written.
  if (std::fflush(stdout) != 0) platform::run_error(platform::dos::kDiskWrite, "standard output: cannot write");
  return r.out.different ? kExitDifferent : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramInfo info{
      .name = "gvdiff",
      .summary = "compares two worlds record by record and field by field",
      .usage = kUsage,
      .options = kOptions,
      .max_operands = 2,
      .about = "Compares world A with world B (two folders, or two update or player files\n"
               "with their layouts: --layouts DIR, else each file's folder or the current\n"
               "one), matching records by kind and number, not by block. Prints each changed\n"
               "field (item 1 \"Rusted Sword\": PRICE: 15 -> 77), each record only in A or\n"
               "only in B, and each record that moved to another block. --as-load prints\n"
               "instead a gvload text that, applied to A, makes every record that both hold\n"
               "B's. Reads only; adds and removes no record.\n",
      .files = "  QFHUPDAT.DAT, QFHUSERS.DAT    the records and players of A and B (read only)\n"
               "  ZKT07-1.INF, ZKT07-1A.INF     the layouts of each (read only)\n",
      .exit_status = "  0         the worlds hold the same records and fields\n"
                     "  1         they differ\n",
      .screen = false,
  };
  return platform::run_program(info, argc, argv, run);
}
