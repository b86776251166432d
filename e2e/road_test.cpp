// The road of one change, with the built programs in a sample world: gvworld,
// gvsort, then gvedit with real keys. Open Edit Items, step to the next item,
// pick a spell by name for its "SPELL #" field, save, leave. Afterwards the
// block holds the spell's number in that field, no other byte of the update
// file has changed, and the file keeps its modification time. Once headless
// with the keys on stdin, once in a real terminal under tmux.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fields/layout.h"
#include "platform/le.h"
#include "platform/program.h"
#include "sorter/name_list.h"
#include "testing/harness.h"
#include "testing/programs.h"
#include "testing/update_fixtures.h"
#include "updfile/framing.h"

namespace {

namespace fs = std::filesystem;

using gvtest::run_built;

timespec modified(const std::string& file) {
  struct stat st{};
  if (stat(file.c_str(), &st) != 0) return {};
  return st.st_mtim;
}

// What the road does in this world, worked out from its files.
struct Road {
  int spell_field = 0;      // descriptor number of the items' "SPELL #" field
  fields::Descriptor field;
  int32_t first = 0;        // the type index's first items block
  int32_t target = 0;       // the block Right steps to
  int16_t old_value = 0;
  char letter = 0;          // pressed in the picker
  int16_t spell = 0;        // the record number it chooses
  std::string spell_name;
};

class RoadOfOneChange : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"gvworld", "gvsort", "gvedit"})
      if (!gvtest::is_built(p)) GTEST_SKIP() << p << " is not built";
    world_ = (dir_.path() / "world").string();
    const gvtest::Ran w = run_built(dir_.path(), "gvworld", {}, {world_});
    ASSERT_EQ(w.code, 0) << w.out << w.err;
    const gvtest::Ran s = run_built(world_, "gvsort");
    ASSERT_EQ(s.code, 0) << s.out << s.err;
    // A first start makes the type index; Esc in the menu ends the editor.
    const gvtest::Ran first = gvedit_headless("\x1b");
    ASSERT_EQ(first.code, 0) << first.out << first.err;
    fs::current_path(world_);
    plan_road();
  }

  // gvedit in the world, the keys on stdin.
  gvtest::Ran gvedit_headless(const std::string& keys) { return run_built(world_, "gvedit", keys); }

  void plan_road() {
    fields::load_field_layouts();
    for (int s = 1; s <= fields::field_count(updfile::type::Items) && road_.spell_field == 0; ++s) {
      const fields::Descriptor d = fields::descriptor(updfile::type::Items, s);
      if (terminal_upper(d.name).find("SPELL #") != std::string::npos && d.width == 2 && fields::field_usable(d)) {
        road_.spell_field = s;
        road_.field = d;
      }
    }
    ASSERT_NE(road_.spell_field, 0) << "the items layout has no SPELL # field";

    const std::string index = gvtest::read_file("ZKT07.IDX");
    ASSERT_EQ(index.size(), 20u);
    road_.first = static_cast<uint8_t>(index[8]) | (static_cast<uint8_t>(index[9]) << 8);
    ASSERT_GT(road_.first, 0);

    // Right: the next block, the distance from the first doubling over blocks
    // that start no record.
    const int32_t count = static_cast<int32_t>(fs::file_size(updfile::kUpdateFile) / updfile::kBlockSize);
    int32_t c = road_.first + 1;
    updfile::Block b = gvtest::read_file_block(updfile::kUpdateFile, c);
    while (!updfile::is_record_start(b) && 2 * c - road_.first <= count - 1) {
      c = 2 * c - road_.first;
      b = gvtest::read_file_block(updfile::kUpdateFile, c);
    }
    ASSERT_TRUE(updfile::is_record_start(b) && updfile::record_type(b) == updfile::type::Items)
        << "the world has no second item to step to";
    road_.target = c;
    road_.old_value = platform::get_i16(b, road_.field.position - 1);

    // A letter whose first spell is not the field's present value.
    const sorter::LetterSlots slots = sorter::read_index(6);
    sorter::ListReader list = sorter::open_list(6);
    for (int l = 0; l < sorter::kLetters && road_.letter == 0; ++l) {
      const uint16_t slot = slots[static_cast<size_t>(l)];
      if (slot >= list.count) continue;
      const sorter::ListEntry e = sorter::read_entry(list, slot);
      const char first = static_cast<char>(terminal_upper(e.name.substr(0, 1))[0]);
      if (first == 'A' + l && e.number != road_.old_value) {
        road_.letter = first;
        road_.spell = e.number;
        road_.spell_name = e.name;
      }
    }
    ASSERT_NE(road_.letter, 0) << "no spell to choose by letter";
  }

  static std::string terminal_upper(std::string s) {
    for (char& ch : s)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return s;
  }

  // The field's row in the list once it holds the chosen spell.
  std::string field_row() const {
    std::string name = road_.field.name;
    name.resize(18, ' ');
    return name + ":" + std::to_string(road_.spell) + " ";
  }

  // The update file as it must be after the change.
  std::string expected_after(const std::string& before) const {
    std::string after = before;
    const size_t at = static_cast<size_t>(road_.target - 1) * updfile::kBlockSize + road_.field.position - 1;
    after[at] = static_cast<char>(static_cast<uint16_t>(road_.spell) & 0xFF);
    after[at + 1] = static_cast<char>(static_cast<uint16_t>(road_.spell) >> 8);
    return after;
  }

  void age_update_file() {
    // An old time, which a write that forgot to set it back would replace.
    const timespec old[2] = {{981'173'106, 789'000'000}, {981'173'106, 789'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (world_ + "/" + updfile::kUpdateFile).c_str(), old, 0), 0);
  }

  gvtest::TempDir dir_;
  std::string world_;
  Road road_;
};

const std::string kDown = "\x1b[B", kRight = "\x1b[C", kF2 = "\x1bOQ", kF8 = "\x1b[19~", kEsc = "\x1b";

TEST_F(RoadOfOneChange, HeadlessWithKeysOnStdin) {
  age_update_file();
  const timespec stamp = modified(updfile::kUpdateFile);
  const std::string before = gvtest::read_file(updfile::kUpdateFile);

  std::string to_field = kDown + kDown + kRight + kRight;
  for (int i = 1; i < road_.spell_field; ++i) to_field += kDown;
  const std::string pick = to_field + kF2 + std::string(1, road_.letter) + kRight;

  // First without saving: the keys end on the record, whose screen shows the
  // chosen number; the file is untouched.
  const gvtest::Ran look = gvedit_headless(pick);
  EXPECT_EQ(look.code, platform::kExitInputEnded) << look.out << look.err;
  EXPECT_NE(look.out.find("Block 2 "), std::string::npos) << look.out;
  EXPECT_NE(look.out.find(field_row()), std::string::npos) << field_row() << "\n" << look.out;
  EXPECT_EQ(gvtest::read_file(updfile::kUpdateFile), before);

  // The whole road: F8, any key, Esc to the menu, Esc to end the editor.
  const gvtest::Ran road = gvedit_headless(pick + kF8 + "x" + kEsc + kEsc);
  EXPECT_EQ(road.code, 0) << road.out << road.err;
  EXPECT_EQ(gvtest::read_file(updfile::kUpdateFile), expected_after(before))
      << "spell " << road_.spell << " (" << road_.spell_name << ") in block " << road_.target;
  const timespec after = modified(updfile::kUpdateFile);
  EXPECT_EQ(after.tv_sec, stamp.tv_sec);
  EXPECT_EQ(after.tv_nsec, stamp.tv_nsec);
}

// ---- in a real terminal ----

// A private tmux server whose one pane, gv, runs a program; the pane stays
// after the program ends, so that its exit status can be read.
class Tmux {
 public:
  explicit Tmux(const fs::path& dir) : sock_((dir / "tmux.sock").string()), status_(dir / "status") {
    // Box characters in the captured pane need a UTF-8 locale for tmux.
    for (const std::string& l : gvtest::lines(gvtest::run({.program = "locale", .args = {"-a"}}).out))
      if (l == "C.UTF-8" || l == "C.utf8") env_ = {"LC_ALL=" + l};
  }
  ~Tmux() { run({"kill-server"}); }
  static bool installed() { return gvtest::run({.program = "tmux", .args = {"-V"}}).code == 0; }

  gvtest::Ran run(std::vector<std::string> args) {
    args.insert(args.begin(), {"-S", sock_});
    return gvtest::run({.program = "tmux", .args = args, .env = env_});
  }
  // The program in an 80x25 pane, started in dir with TERM=screen. A shell
  // keeps its exit status in a file: a loaded tmux may mark the pane dead
  // long before it reaps the program, with no status to show.
  gvtest::Ran start(const std::string& dir, const std::string& program) {
    return run({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", "gv", "-c", dir, "env",
                "TERM=screen", "sh", "-c", "\"$0\"; echo $? > \"$1\"", program, status_.string()});
  }
  std::string pane() { return run({"capture-pane", "-p", "-t", "gv"}).out; }
  // Waits up to 20 s for the pane to hold the text.
  bool wait_for(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  void keys(std::vector<std::string> names) {
    names.insert(names.begin(), {"send-keys", "-t", "gv"});
    run(names);
  }
  // Waits up to 20 s for the program to end; its exit status, or -1.
  int exit_status() {
    for (int i = 0; i < 200; ++i) {
      const std::string kept = gvtest::read_file(status_);
      if (!kept.empty() && kept.back() == '\n') return std::stoi(kept);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }

 private:
  std::string sock_;
  fs::path status_;
  std::vector<std::string> env_;
};

TEST_F(RoadOfOneChange, InARealTerminal) {
  if (!Tmux::installed()) GTEST_SKIP() << "tmux is not installed";
  age_update_file();
  const timespec stamp = modified(updfile::kUpdateFile);
  const std::string before = gvtest::read_file(updfile::kUpdateFile);

  Tmux t(dir_.path());
  const gvtest::Ran started = t.start(world_, gvtest::built_program("gvedit"));
  ASSERT_EQ(started.code, 0) << started.err;
  ASSERT_TRUE(t.wait_for("Edit Items")) << t.pane();
  t.keys({"Down", "Down", "Right"});
  ASSERT_TRUE(t.wait_for("Block 1 ")) << t.pane();
  t.keys({"Right"});
  ASSERT_TRUE(t.wait_for("Block 2 ")) << t.pane();
  for (int i = 1; i < road_.spell_field; ++i) t.keys({"Down"});
  t.keys({"F2"});
  ASSERT_TRUE(t.wait_for("╒═══")) << t.pane();
  t.keys({std::string(1, road_.letter)});
  ASSERT_TRUE(t.wait_for(road_.spell_name.substr(0, 10))) << t.pane();
  t.keys({"Right"});
  ASSERT_TRUE(t.wait_for(field_row())) << t.pane();
  EXPECT_EQ(gvtest::read_file(updfile::kUpdateFile), before);  // nothing saved yet
  t.keys({"F8"});
  ASSERT_TRUE(t.wait_for("Saved")) << t.pane();
  t.keys({"x"});
  ASSERT_TRUE(t.wait_for("Block 2 ")) << t.pane();
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_for("Edit Items")) << t.pane();
  t.keys({"Escape"});
  EXPECT_EQ(t.exit_status(), 0) << t.pane();

  EXPECT_EQ(gvtest::read_file(updfile::kUpdateFile), expected_after(before));
  const timespec after = modified(updfile::kUpdateFile);
  EXPECT_EQ(after.tv_sec, stamp.tv_sec);
  EXPECT_EQ(after.tv_nsec, stamp.tv_nsec);
}

}  // namespace
