// gvhistory: the runs of the world's journal (ZKT07.JNL), what each changed,
// and the way back.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "converter/game_file.h"
#include "fields/names.h"
#include "history/history.h"
#include "history/listing.h"
#include "history/undo.h"
#include "platform/program.h"
#include "platform/world_lock.h"
#include "terminal/text.h"
#include "updfile/block_store.h"
#include "updfile/framing.h"

namespace {

constexpr const char* kUsage = "gvhistory [--show N | --undo N [--only N] [--dry-run]] [DIR]";
// Each return of this status comes before apply_undo is called, so the world's files are as they
// were.
constexpr int kExitRefused = 1;

void say(const std::string& line) { std::fwrite((line + "\n").data(), 1, line.size() + 1, stdout); }

// Takes plain decimal digits only: a sign or a space is a usage error. The code counts on
// usage_error not returning.
uint32_t run_number(const std::string& option, const std::string& text) {
  uint32_t n = 0;
  for (char c : text) {
    // The limit is tested before the multiplication: n is at most 100,000,000 here, so the result
    // is at most 1,000,000,009 and fits 32 bits.
    if (c < '0' || c > '9' || n > 100'000'000) platform::usage_error(option + " takes a run number: " + text);
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  // Empty text passes the loop untouched, and "000" comes out as 0; neither names a run, as 0 is
  // what apply_undo returns for no run at all.
  if (text.empty() || n == 0) platform::usage_error(option + " takes a run number from 1: " + text);
  return n;
}

// The names must match the strings parse looks up. An entry without .value is a plain switch, so
// parse asks only whether it is there.
constexpr platform::Option kOptions[] = {
    {.name = "show", .value = "N", .help = "what run N changed, as gvdump's lines before (-) and after (+)"},
    {.name = "undo", .value = "N", .help = "take back run N and every later run"},
    {.name = "only", .value = "N", .help = "take back run N alone (no later run changed its bytes)"},
    {.name = "dry-run", .help = "with --undo or --only: say what would change, write nothing"},
};

// After parse, undo is set for --only as well, and only tells the two apart. With neither show nor
// undo set, the runs are listed.
struct Options {
  std::optional<uint32_t> show, undo, only;
  bool dry_run = false;
  std::string dir = ".";
};

Options parse(const platform::Arguments& args) {
  Options o;
  for (const char* name : {"show", "undo", "only"}) {
    if (!args.has(name)) continue;
    // The conditional below yields the member itself, not a copy, so the number lands in the
    // optional that the name picks.
    const uint32_t n = run_number(std::string("--") + name, args.value(name));
    (std::string(name) == "show" ? o.show : std::string(name) == "undo" ? o.undo : o.only) = n;
  }
  o.dry_run = args.has("dry-run");
  if (!args.operands.empty()) o.dir = args.operands[0];
  // --undo 5 --only 5 is accepted and means --only 5; --undo 4 --only 5 is refused, since it is
  // unclear which run is meant.
  if (o.undo && o.only && *o.undo != *o.only)
    platform::usage_error("--undo " + std::to_string(*o.undo) + " and --only " + std::to_string(*o.only) +
                          " name two runs: --only N takes back run N alone");
  // Has to follow the comparison above and precede the two checks below: they look at undo alone,
  // and this makes them cover --only too.
  if (o.only) o.undo = o.only;
  if (o.show && o.undo) platform::usage_error("--show and --undo: one at a time");
  if (o.dry_run && !o.undo) platform::usage_error("--dry-run goes with --undo or --only");
  return o;
}

std::string kinds_text(const std::vector<int>& kinds) {
  std::string out;
  for (size_t i = 0; i < kinds.size(); ++i) {
    std::string word(fields::kind_word(kinds[i]));
    out += (i ? ", " : "") + word + "s";
  }
  return out;
}

std::string runs_words(const history::Journal& j, const history::UndoPlan& plan) {
  std::string programs;
  // plan.runs is newest first, so walking it backwards names the programs in the order they ran.
  for (auto r = plan.runs.rbegin(); r != plan.runs.rend(); ++r) {
    const std::string& p = j.contents.runs[*r].head.program;
    if (programs.find(p) == std::string::npos) programs += (programs.empty() ? "" : ", ") + p;
  }
  const std::string runs = plan.from == plan.to ? "run " + std::to_string(plan.from)
                                                : "runs " + std::to_string(plan.from) + "-" + std::to_string(plan.to);
  return runs + " (" + programs + ")";
}

std::string files_words(const history::UndoPlan& plan) {
  std::string out;
  for (const history::FileUndo& f : plan.files) {
    int64_t bytes = 0;
    for (const history::FileUndo::Region& r : f.regions) bytes += static_cast<int64_t>(r.bytes.size());
    // plan_undo keeps a file in the plan even when none of its bytes differ, so such a file is
    // passed over here.
    if (bytes == 0) continue;
    out += (out.empty() ? "" : ", ") + f.name + " " + history::count_text(f.name, bytes);
  }
  return out;
}

// Lock, layouts, journal, plan, then the writes: every refusal is settled before apply_undo runs.
// A dry run takes the same path up to that call but holds no lock, so its answer may be out of
// date once another program writes.
int undo(const Options& o) {
  // A writer like the others: one at a time, the dates a killed run left set
  // back before anything is read.
  if (!o.dry_run) platform::hold_world("", "gvhistory");
  // Comes before plan_undo, which puts the changed records into words. The result is not checked,
  // as the bytes to put back come from the journal, not from the layouts.
  history::load_layouts();
  history::Journal j = history::load_journal();
  if (!j.contents.present) {
    std::fprintf(stderr, "gvhistory: no journal (%s) in this folder: nothing to take back\n", j.path.c_str());
    return kExitRefused;
  }
  if (!j.contents.refused.empty()) {
    std::fprintf(stderr, "gvhistory: %s: %s: not read\n", j.path.c_str(), j.contents.refused.c_str());
    return kExitRefused;
  }
  history::Present present;
  // The number is there for --only too, because parse copies it into undo; the last argument alone
  // says which of the two was asked for.
  const history::UndoPlan plan = history::plan_undo(j, present, *o.undo, o.only.has_value());
  if (!plan.refused.empty()) {
    std::fprintf(stderr, "gvhistory: cannot undo: %s; nothing written\n", plan.refused.c_str());
    return kExitRefused;
  }
  const std::string what = runs_words(j, plan);
  const std::string files = files_words(plan);
  // Happens when run 6 took back run 5 and --undo 5 follows: undoing 6 and then 5 ends at the
  // bytes already there. apply_undo is not called, so no new run is recorded and no date is set.
  if (files.empty()) {
    say("Nothing to take back: the files hold what they held before run " + std::to_string(plan.from) + ".");
    return 0;
  }
  if (o.dry_run) {
    say("Would take back " + what + ": " + files + ".");
    for (const std::string& r : plan.records) say("  " + r);
  } else {
    // What present holds of the files goes stale with the writes below; the plan carries all the
    // bytes apply_undo needs.
    present.files.clear();
    std::vector<std::string> told;
    const uint32_t number = history::apply_undo(plan, told);
    // With --only, later runs' bytes stay and plan_undo sets no dates, so the promise about whole
    // files and their dates is left out.
    say("Took back " + what + ": " + files +
        (plan.only ? "." : "; every file as it was before run " + std::to_string(plan.from) + ", its date too."));
    // 0 means no run was recorded, so there is no number to offer for taking this back.
    if (number)
      say("This undo is run " + std::to_string(number) + ": gvhistory --undo " + std::to_string(number) +
          " takes it back.");
  }
  // Both hints are given for a dry run too, since they come from the plan and not from the
  // writing.
  if (plan.names_changed) say("Names or numbers changed: run gvsort to bring the name lists up to date.");
  // describe leaves out the kinds whose own game file this undo writes, so gvconv is not suggested
  // for those.
  if (!plan.converted_kinds.empty())
    say("Records the game files hold changed (" + kinds_text(plan.converted_kinds) +
        "): run gvconv to carry them into the game files.");
  if (o.dry_run) say("Dry run: nothing written.");
  return 0;
}

// Only reads and takes no lock, so a program that is writing is warned about, not waited for; its
// run may be listed as not ended.
int show_or_list(const Options& o) {
  if (const auto writer = platform::world_writer(""))
    platform::note("warning: " + *writer + " writes this world now; its run may be under way");
  history::Journal j = history::load_journal();
  if (!j.contents.present) {
    // A run asked for by number cannot be shown without a journal, which is a failure; an empty
    // list is an ordinary answer and exits with 0.
    if (o.show) {
      std::fprintf(stderr, "gvhistory: no journal (%s) in this folder\n", j.path.c_str());
      return kExitRefused;
    }
    say("No journal (" + j.path + ") in this folder: no save has been made here since the tools keep one.");
    return 0;
  }
  if (!j.contents.refused.empty()) {
    std::fprintf(stderr, "gvhistory: %s: %s: not read\n", j.path.c_str(), j.contents.refused.c_str());
    return kExitRefused;
  }
  // Damage is only a warning here: the runs that could be read are still shown, while plan_undo
  // may refuse over it.
  if (const std::string damage = history::damage_text(j); !damage.empty())
    platform::note("warning: " + j.path + " is damaged: " + damage);
  history::Present present;
  if (o.show) {
    // Turns the run number into an index, negative when the journal lacks it; the cast further
    // down relies on this check.
    const int at = history::run_index(j, *o.show);
    if (at < 0) {
      std::fprintf(stderr, "gvhistory: run %u is not in the journal\n", *o.show);
      return kExitRefused;
    }
    const bool layouts = history::load_layouts();
    updfile::init_store(updfile::StoreAccess::ReadOnly);
    fields::NameIndex names;
    // The index needs both the layouts and the update file. Without either, show_run gets null and
    // prints references without notes.
    const bool named = layouts && platform::file_exists(updfile::kUpdateFile);
    if (named) names = fields::index_names(updfile::kUpdateFile);
    // The text is complete before any of it is printed, so a RunError from show_run leaves no half
    // listing on standard output.
    const std::string text = history::show_run(j, present, static_cast<size_t>(at), named ? &names : nullptr);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  history::load_layouts();
  const std::vector<std::string> lines = history::list_lines(j, present);
  if (lines.empty()) say("The journal holds no runs.");
  for (const std::string& l : lines) say(l);
  return 0;
}

// The change of folder comes before any file is touched, because the files are opened by bare
// names; options are parsed first, so a wrong one is reported whatever the folder.
int run(const platform::Arguments& args) {
  const Options o = parse(args);
  if (::chdir(o.dir.c_str()) != 0)
    platform::run_error(platform::dos::kPathNotFound, o.dir + ": cannot change to the folder");
  const int code = o.undo ? undo(o) : show_or_list(o);
  // Output may still sit in the buffer, so a full disk can show up only here. An undo has already
  // been written by then: this error does not mean it failed.
  if (std::fflush(stdout) != 0) platform::run_error(platform::dos::kDiskWrite, "standard output: cannot write");
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // max_operands is why parse reads operands[0] alone, and the exit status text has to stay in
  // step with kExitRefused.
  const platform::ProgramInfo info{
      .name = "gvhistory",
      .summary = "lists, shows and takes back the saves of a world's journal",
      .usage = kUsage,
      .options = kOptions,
      .max_operands = 1,
      .about = "Every program that rewrites a world file in place (gvedit's F8, gvload,\n"
               "gvconv, an undo of gvhistory) first puts the bytes it overwrites into the\n"
               "journal ZKT07.JNL in the world's folder. gvhistory lists those runs in DIR\n"
               "(default: the current directory), newest first, one line each. --show N\n"
               "prints what run N changed as gvdump's lines, before (-) and after (+).\n"
               "--undo N takes back run N and every later run, newest first, all or\n"
               "nothing: every file is then byte for byte what it was before run N, its\n"
               "date too. --only N takes back run N alone, where no later run changed the\n"
               "same bytes. --dry-run says what would change. An undo is itself a run:\n"
               "it can be taken back the same way.\n",
      .files = "  ZKT07.JNL                  the journal (read; an undo adds its own run)\n"
               "  QFHUPDAT.DAT, QFHUSERS.DAT, QFHITEMS.dat and the other game data files\n"
               "                             read, and written in place by an undo\n"
               "  ZKT07-1.INF, ZKT07-1A.INF  the layouts, for the records' names and fields\n"
               "  the folder, QFHUPDAT.DAT   locked (flock) for an undo: the world's lock\n",
      .exit_status = "  0         done (an undo: the files are as they were before the run)\n"
                     "  1         the undo was refused (why on stderr), or --show of a run the\n"
                     "            journal does not hold; nothing was written\n"
                     "  73        another program writes the world (it is named on stderr)\n"
                     "  77        the world's lock cannot be taken (why, and what to do, on\n"
                     "            stderr): nothing was changed\n",
      .screen = false,
  };
  return platform::run_program(info, argc, argv, run);
}
