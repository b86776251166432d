// gvhistory on the built programs: every writer's run taken back to the
// byte and the date, undo of an undo, runs taken back alone, refusals, kills
// in the middle of writes, and the journal's bound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/harness.h"
#include "testing/programs.h"

namespace {

namespace fs = std::filesystem;
using fs::path;

const std::string kDown = "\x1b[B", kRight = "\x1b[C", kF4 = "\x1bOS", kF8 = "\x1b[19~", kEsc = "\x1b";

struct FileState {
  std::string bytes;
  timespec modified{};
  bool operator==(const FileState& o) const {
    return bytes == o.bytes && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};
using World = std::map<std::string, FileState>;

// Every file of the world but the writers' journal: bytes and
// modification time to the nanosecond. A file left behind (an intent file,
// a temporary) shows as a file more.
World world_state(const path& dir) {
  World out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == "ZKT07.JNL") continue;
    struct stat st {};
    stat(e.path().c_str(), &st);
    out[name] = {gvtest::read_file(e.path().string()), st.st_mtim};
  }
  return out;
}

// The names of the files that differ, for the failure message.
std::string differences(const World& a, const World& b) {
  std::string out;
  for (const auto& [name, state] : a)
    if (!b.count(name) || !(b.at(name) == state))
      out += name + (b.count(name) && b.at(name).bytes == state.bytes ? " (date) " : " ");
  for (const auto& [name, state] : b)
    if (!a.count(name)) out += name + " (new) ";
  return out;
}

void set_old_dates(const path& dir) {
  const timespec times[2] = {{1'500'000'000, 111'111'111}, {1'500'000'000, 222'222'222}};
  for (const auto& e : fs::directory_iterator(dir)) ASSERT_EQ(utimensat(AT_FDCWD, e.path().c_str(), times, 0), 0);
}

gvtest::Ran run_in(const path& dir, const std::string& program, std::string_view input,
                   const std::vector<std::string>& args = {}) {
  return gvtest::run_built(dir, program, input, args);
}

std::string dump(const path& dir) { return run_in(dir, "gvdump", "").out; }

// Every number field that holds 0 set to 1 (the record numbers left alone).
std::string with_zeros_set_to_one(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.rfind("  ", 0) == 0 && line.rfind("  NUMBER =", 0) != 0) {
      const size_t at = line.find(" = 0");
      if (at != std::string::npos && (at + 4 == line.size() || line.compare(at + 4, 4, "  ->") == 0))
        line = line.substr(0, at) + " = 1";
    }
    out += line + "\n";
  }
  return out;
}

gvtest::Ran load(const path& dir, const std::string& text) {
  gvtest::write_file((dir / "edit.dump").string(), text);
  const gvtest::Ran r = run_in(dir, "gvload", "", {".", "edit.dump"});
  fs::remove(dir / "edit.dump");
  return r;
}

std::vector<std::string> history_lines(const path& dir) {
  const gvtest::Ran r = run_in(dir, "gvhistory", "");
  EXPECT_EQ(r.code, 0) << r.err;
  return gvtest::lines(r.out);
}

// The number of the newest run.
uint32_t newest_run(const path& dir) {
  const std::vector<std::string> lines = history_lines(dir);
  return lines.empty() ? 0 : static_cast<uint32_t>(std::stoul(lines[0]));
}

class GvhistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = dir_.path() / "world";
    gvtest::copy_sample_world(world_);
    // The type index made first: made by gvedit and gvconv when it is
    // missing, whole, it is no part of a run.
    ASSERT_EQ(run_in(world_, "gvedit", kEsc).code, 0);
    set_old_dates(world_);
  }
  gvtest::ScratchDir dir_;
  path world_;
};

struct WriterCase {
  const char* name;
  const char* program;
  std::function<void(const path& world)> setup;  // before the copy is taken
  std::function<void(const path& world)> write;
  const char* listed;  // what the run's line says
};

const std::string kItemWeight = kDown + kDown + kRight + kDown + kDown + kDown + kDown;

const WriterCase kWriters[] = {
    {"gvedit F8 on an item",
     "gvedit",
     {},
     [](const path& w) {
       const gvtest::Ran r = run_in(w, "gvedit", kItemWeight + kF4 + "9\r" + kF8 + "x" + kEsc + kEsc);
       EXPECT_EQ(r.code, 0) << r.err;
     },
     "gvedit  root  QFHUPDAT.DAT 1 block: item 1 \"Rusted Sword\""},
    {"gvedit F8 on a player",
     "gvedit",
     {},
     [](const path& w) {
       std::string keys;
       for (int i = 0; i < 10; ++i) keys += kDown;
       keys += kRight + kDown + kDown + kDown + kDown + kDown + kF4 + "7\r" + kF8 + "x" + kEsc + kEsc;
       const gvtest::Ran r = run_in(w, "gvedit", keys);
       EXPECT_EQ(r.code, 0) << r.err;
     },
     "QFHUSERS.DAT 1 block: player 1 \"Morwen Ashby\""},
    {"gvload of a change in many records",
     "gvload",
     {},
     [](const path& w) {
       const gvtest::Ran r = load(w, with_zeros_set_to_one(dump(w)));
       EXPECT_EQ(r.code, 0) << r.err;
     },
     "gvload  root  QFHUPDAT.DAT "},
    {"gvconv", "gvconv",
     [](const path& w) {
       const gvtest::Ran r = load(w, with_zeros_set_to_one(dump(w)));
       EXPECT_EQ(r.code, 0) << r.err;
     },
     [](const path& w) {
       const gvtest::Ran r = run_in(w, "gvconv", "");
       EXPECT_EQ(r.code, 0) << r.err;
     },
     "gvconv  root  QFHITEMS.dat "},
};

class EachWriter : public GvhistoryTest, public ::testing::WithParamInterface<WriterCase> {};

// The world after the undo is the copy taken before the run, every file's
// bytes and date; the undo of the undo brings the run's changes back, dates
// and all.
TEST_P(EachWriter, AnUndoPutsBackEveryByteAndDateAndCanBeUndoneInTurn) {
  const WriterCase& c = GetParam();
  if (c.setup) c.setup(world_);
  const World before = world_state(world_);
  c.write(world_);
  const World after = world_state(world_);
  ASSERT_FALSE(after == before) << "the run changed nothing";

  const uint32_t run = newest_run(world_);
  ASSERT_GT(run, 0u);
  const std::vector<std::string> lines = history_lines(world_);
  EXPECT_NE(lines[0].find(std::string("  ") + c.program + "  "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(c.listed), std::string::npos) << lines[0];

  const gvtest::Ran undo = run_in(world_, "gvhistory", "", {"--undo", std::to_string(run)});
  ASSERT_EQ(undo.code, 0) << undo.err;
  EXPECT_NE(undo.out.find("Took back run " + std::to_string(run) + " ("), std::string::npos) << undo.out;
  EXPECT_TRUE(world_state(world_) == before) << differences(before, world_state(world_));

  const uint32_t undo_run = newest_run(world_);
  EXPECT_EQ(undo_run, run + 1);
  EXPECT_NE(undo.out.find("gvhistory --undo " + std::to_string(undo_run) + " takes it back"), std::string::npos)
      << undo.out;
  const gvtest::Ran again = run_in(world_, "gvhistory", "", {"--undo", std::to_string(undo_run)});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_TRUE(world_state(world_) == after) << differences(after, world_state(world_));
}

INSTANTIATE_TEST_SUITE_P(Writers, EachWriter, ::testing::ValuesIn(kWriters),
                         [](const auto& param_info) { return gvtest::case_name(param_info.param.name); });

// Several runs of several programs taken back at once, newest first.
TEST_F(GvhistoryTest, AnUndoTakesBackTheRunAndEveryLaterOne) {
  const World before = world_state(world_);
  ASSERT_EQ(load(world_, with_zeros_set_to_one(dump(world_))).code, 0);
  ASSERT_EQ(run_in(world_, "gvconv", "").code, 0);
  ASSERT_EQ(run_in(world_, "gvedit", kItemWeight + kF4 + "3\r" + kF8 + "x" + kEsc + kEsc).code, 0);
  ASSERT_EQ(newest_run(world_), 3u);

  const gvtest::Ran dry = run_in(world_, "gvhistory", "", {"--undo", "1", "--dry-run"});
  ASSERT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out.rfind("Would take back runs 1-3 (gvload, gvconv, gvedit): ", 0), 0u) << dry.out;
  EXPECT_NE(dry.out.find("\n  QFHUPDAT.DAT block 87: item 1 \"Rusted Sword\"\n"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("Dry run: nothing written."), std::string::npos) << dry.out;
  EXPECT_EQ(newest_run(world_), 3u);

  const gvtest::Ran undo = run_in(world_, "gvhistory", "", {"--undo", "1"});
  ASSERT_EQ(undo.code, 0) << undo.err;
  EXPECT_TRUE(world_state(world_) == before) << differences(before, world_state(world_));
  EXPECT_EQ(history_lines(world_)[0].find("4  "), 0u);
  EXPECT_NE(history_lines(world_)[0].find("undo of runs 1-3: "), std::string::npos);
}

// One run alone where no later run touched its bytes; refused, with the
// runs that did, otherwise.
TEST_F(GvhistoryTest, OnlyTakesBackARunAloneWhereNoLaterRunTouchedItsBytes) {
  const std::string players = [] {
    std::string keys;
    for (int i = 0; i < 10; ++i) keys += kDown;
    return keys + kRight + kDown + kDown + kDown + kDown + kDown + kF4 + "7\r" + kF8 + "x" + kEsc + kEsc;
  }();
  ASSERT_EQ(run_in(world_, "gvedit", kItemWeight + kF4 + "9\r" + kF8 + "x" + kEsc + kEsc).code, 0);  // run 1
  const World after_item = world_state(world_);
  ASSERT_EQ(run_in(world_, "gvedit", players).code, 0);                                              // run 2
  ASSERT_EQ(run_in(world_, "gvedit", kItemWeight + kF4 + "4\r" + kF8 + "x" + kEsc + kEsc).code, 0);  // run 3

  const World before = world_state(world_);
  const gvtest::Ran clash = run_in(world_, "gvhistory", "", {"--only", "1"});
  EXPECT_EQ(clash.code, 1);
  EXPECT_EQ(clash.err,
            "gvhistory: cannot undo: run 1 cannot be taken back alone: run 3 changed the same bytes after it "
            "(gvhistory --undo 1 takes it back with every later run); nothing written\n");
  EXPECT_TRUE(world_state(world_) == before);

  const gvtest::Ran alone = run_in(world_, "gvhistory", "", {"--undo", "2", "--only", "2"});
  ASSERT_EQ(alone.code, 0) << alone.err;
  World expected = before;
  expected["QFHUSERS.DAT"] = after_item.at("QFHUSERS.DAT");
  EXPECT_TRUE(world_state(world_) == expected) << differences(expected, world_state(world_));
  EXPECT_NE(history_lines(world_)[0].find("undo of run 2 alone: QFHUSERS.DAT 1 block"), std::string::npos);
}

// What would be lost is never written over: a change made outside the tools,
// a file replaced since the run.
TEST_F(GvhistoryTest, AnUndoThatWouldLoseAChangeIsRefused) {
  ASSERT_EQ(run_in(world_, "gvedit", kItemWeight + kF4 + "9\r" + kF8 + "x" + kEsc + kEsc).code, 0);
  const path update = world_ / "QFHUPDAT.DAT";
  std::string bytes = gvtest::read_file(update.string());
  bytes[86 * 2048 + 100] ^= 1;  // block 87, by hand
  gvtest::write_file(update.string(), bytes);
  World before = world_state(world_);
  gvtest::Ran r = run_in(world_, "gvhistory", "", {"--undo", "1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("QFHUPDAT.DAT block 87 has changed since run 1 (gvedit) wrote it"), std::string::npos) << r.err;
  EXPECT_TRUE(world_state(world_) == before);

  // Replaced whole by a new file of the same bytes, as gvworld --force
  // replaces it (made beside it, renamed over it).
  bytes[86 * 2048 + 100] ^= 1;
  gvtest::write_file((world_ / "new.DAT").string(), bytes);
  fs::rename(world_ / "new.DAT", update);
  before = world_state(world_);
  r = run_in(world_, "gvhistory", "", {"--undo", "1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("QFHUPDAT.DAT was replaced since run 1 (gvedit)"), std::string::npos) << r.err;
  EXPECT_TRUE(world_state(world_) == before);

  r = run_in(world_, "gvhistory", "", {"--undo", "7"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "gvhistory: cannot undo: run 7 is not in the journal (it holds runs 1 to 1); nothing written\n");
}

// --show prints the lines of the dump that the run changed.
TEST_F(GvhistoryTest, ShowPrintsTheDumpsLinesBeforeAndAfter) {
  std::string text = dump(world_);
  const size_t at = text.find("  PRICE = 15\n");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 13, "  PRICE = 77\n");
  ASSERT_EQ(load(world_, text).code, 0);
  const gvtest::Ran r = run_in(world_, "gvhistory", "", {"--show", "1"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> lines = gvtest::lines(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0].find("1  "), 0u);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "QFHUPDAT.DAT block 87: item 1 \"Rusted Sword\"");
  EXPECT_EQ(lines[3], "-  PRICE = 15");
  EXPECT_EQ(lines[4], "+  PRICE = 77");
}

// Starts program in dir with the keys on stdin; once the journal has grown,
// waits `delay` more and kills it with SIGKILL.
void run_and_kill(const path& dir, const std::string& program, const std::vector<std::string>& args, const path& keys,
                  std::chrono::microseconds delay) {
  const path journal = dir / "ZKT07.JNL";
  const auto journal_size = [&] {
    struct stat st {};
    return stat(journal.c_str(), &st) == 0 ? st.st_size : 0;
  };
  const off_t start = journal_size();
  const std::string exe = gvtest::built_program(program);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(keys.c_str(), O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (journal_size() == start && waitpid(pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  std::this_thread::sleep_for(delay);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Writers killed at random moments while they write, each followed by a
// writer that closes the run cut short; then one undo of everything puts the
// world back, every byte and every date, as it was before the first.
TEST_F(GvhistoryTest, AfterKillsInTheMiddleOfWritesAnUndoRestoresTheWorldExactly) {
  // Room for every run, so that the first is still there to take back.
  setenv("GV_JOURNAL_SIZE", "256M", 1);
  struct Unset {
    ~Unset() { unsetenv("GV_JOURNAL_SIZE"); }
  } unset;
  const World before = world_state(world_);
  const path keys = dir_.path() / "keys";
  std::string saves = kItemWeight;
  for (int i = 0; i < 400; ++i) saves += kF4 + (i % 2 ? "2" : "1") + "\r" + kF8 + "x";
  gvtest::write_file(keys.string(), saves);
  const path changed = world_ / "changed.dump", original = world_ / "original.dump";
  const std::string text = dump(world_);
  gvtest::write_file(original.string(), text);
  gvtest::write_file(changed.string(), with_zeros_set_to_one(text));
  // The texts are files of the folder now; the lists gvsort writes whole
  // below are no part of any run.
  const auto without_lists = [](World w) {
    for (auto it = w.begin(); it != w.end();)
      it = it->first.find(".SRT") != std::string::npos || it->first.rfind("ZKT07S", 0) == 0 ? w.erase(it)
                                                                                            : std::next(it);
    return w;
  };
  const World start = without_lists(world_state(world_));

  std::mt19937 rng(22);
  std::uniform_int_distribution<int> delay_us(0, 2'000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  for (int i = 0; i < 15 && std::chrono::steady_clock::now() < deadline; ++i) {
    switch (i % 3) {
      case 0: run_and_kill(world_, "gvedit", {}, keys, std::chrono::microseconds(delay_us(rng))); break;
      case 1:
        run_and_kill(world_, "gvload", {".", i % 2 ? "changed.dump" : "original.dump"}, "/dev/null",
                     std::chrono::microseconds(delay_us(rng)));
        break;
      default: run_and_kill(world_, "gvconv", {}, "/dev/null", std::chrono::microseconds(delay_us(rng))); break;
    }
    const gvtest::Ran next = run_in(world_, "gvsort", "");  // a writer: closes what was cut short
    ASSERT_EQ(next.code, 0) << next.err;
  }
  const std::vector<std::string> lines = history_lines(world_);
  ASSERT_FALSE(lines.empty());
  int cut_short = 0;
  for (const std::string& l : lines) cut_short += l.find("(cut short)") != std::string::npos;
  std::cout << lines.size() << " runs, " << cut_short << " of them cut short\n";
  const gvtest::Ran undo = run_in(world_, "gvhistory", "", {"--undo", "1"});
  ASSERT_EQ(undo.code, 0) << undo.err << "\n" << run_in(world_, "gvhistory", "").out;
  World now = without_lists(world_state(world_));
  EXPECT_TRUE(now == start) << differences(start, now);
  fs::remove(changed);
  fs::remove(original);
  now = without_lists(world_state(world_));
  EXPECT_TRUE(now == without_lists(before)) << differences(without_lists(before), now);
}

// The bound keeps the newest runs; the oldest are gone, whole.
TEST_F(GvhistoryTest, TheBoundKeepsTheNewestRuns) {
  std::string text = dump(world_);
  const std::string changed = with_zeros_set_to_one(text);
  for (int i = 0; i < 8; ++i) {
    gvtest::write_file((world_ / "edit.dump").string(), i % 2 ? text : changed);
    const gvtest::Ran r = gvtest::run({.program = gvtest::built_program("gvload"),
                                       .args = {".", "edit.dump"},
                                       .dir = world_,
                                       .env = {"GV_JOURNAL_SIZE=600K"}});
    ASSERT_EQ(r.code, 0) << r.err;
  }
  fs::remove(world_ / "edit.dump");
  EXPECT_LE(fs::file_size(world_ / "ZKT07.JNL"), 600u * 1024);
  const std::vector<std::string> lines = history_lines(world_);
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(lines.size(), 8u);
  EXPECT_EQ(lines[0].find("8  "), 0u);
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].find(std::to_string(8 - i) + "  "), 0u) << lines[i];
  const gvtest::Ran r = run_in(world_, "gvhistory", "", {"--undo", "1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("run 1 is not in the journal"), std::string::npos) << r.err;
}

}  // namespace
