// What the record editors' tests share: keys typed by list, the items
// layout, a world of records run step by step through an editor, and the
// small world of items most of them use.
#pragma once
#include "editor/record_editor.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/value.h"
#include "fields/layout.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/video.h"
#include "sorter/name_list.h"
#include "testing/harness.h"
#include "testing/update_fixtures.h"
#include "updfile/block_store.h"
#include "updfile/type_index.h"

namespace editor_test {

using namespace std::string_literals;
using fields::Descriptor;
namespace scan = platform::scan;
namespace type = updfile::type;

constexpr int X = 0x100;  // an extended key in a key list

inline void keys(const std::vector<int>& list) {
  for (int k : list) {
    if (k >= X) gvtest::type_extended(static_cast<uint8_t>(k - X));
    else gvtest::type_key(static_cast<uint8_t>(k));
  }
}

// The items layout of these tests.
inline const std::vector<Descriptor> kItemFields = {
    {"ITEM NUMBER", 12, 2}, {"NAME", 14, 20},    {"SPELL #", 34, 2},       {"COST", 36, 4},
    {"WEIGHT", 40, 1},      {"BROKEN", 2047, 4}, {"DESCRIPTION", 41, 100}, {"ODD", 141, 3},
};

class Records : public gvtest::FileTest {
 protected:
  void SetUp() override {
    gvtest::FileTest::SetUp();
    fields::layouts() = fields::Layouts{};
    editor::editor_state() = editor::EditorState{};
    updfile::type_index() = updfile::TypeIndex{};
    updfile::init_store();
    set_layout(type::Items, kItemFields);
  }
  void TearDown() override { updfile::close_store(); }

  void set_layout(int t, const std::vector<Descriptor>& fields) {
    std::vector<uint8_t>& file = t == updfile::kPlayerKind ? fields::layouts().player : fields::layouts().fields;
    for (size_t s = 0; s < fields.size(); ++s) fields::put_descriptor(file, t, static_cast<int>(s + 1), fields[s]);
    fields::put_field_count(file, t, static_cast<int>(fields.size()));
  }

  // An item record: number, name, spell.
  int32_t add_item(int16_t number, const std::string& name, int16_t spell = 0) {
    const int32_t b = u.add_record(type::Items, number);
    u.set_name(b, 13, name);
    u.set_i16(b, 33, spell);
    return b;
  }

  void write(const char* file = updfile::kUpdateFile) { u.write(file); }

  // Runs an editor. Each time it waits for a key and none is left, the next
  // step runs: it sees the screen as the user does and may type more keys.
  // After the last step the run ends there. True when the editor returned.
  template <typename F>
  bool run_steps(F editor_entry, std::vector<std::function<void()>> steps = {}) {
    g_steps = std::move(steps);
    g_next_step = 0;
    platform::set_input_source(step_source);
    try {
      editor_entry();
      return true;
    } catch (const platform::ProgramEnd& e) {
      EXPECT_EQ(e.code, platform::kExitInputEnded);
      EXPECT_EQ(g_next_step, g_steps.size()) << "the editor ended before its last step";
      return false;
    }
  }
  bool items(std::vector<std::function<void()>> steps = {}) {
    return run_steps([] { editor::edit_records(type::Items); }, std::move(steps));
  }

  static void step_source(int wait_ms) {
    if (wait_ms <= 0 || platform::keys_waiting() > 0) return;
    if (g_next_step < g_steps.size()) {
      g_steps[g_next_step++]();
      if (platform::keys_waiting() > 0) return;
    }
    platform::end_program(platform::kExitInputEnded, "input ended");
  }
  static inline std::vector<std::function<void()>> g_steps;
  static inline size_t g_next_step = 0;

  static std::string header() {
    std::string h = gvtest::screen_text_at(20, 2, 60);
    while (!h.empty() && h.back() == ' ') h.pop_back();
    return h;
  }
  std::string block_number_shown() {
    std::string h = gvtest::screen_text_at(26, 2, 4);
    while (!h.empty() && h.back() == ' ') h.pop_back();
    return h;
  }
  std::string row(int r) { return gvtest::screen_row_trimmed(r); }
  std::string on_disk(int32_t n, size_t offset, size_t len) {
    const updfile::Block b = gvtest::read_file_block(updfile::kUpdateFile, n);
    return std::string(reinterpret_cast<const char*>(b.data()) + offset, len);
  }

  gvtest::UpdateFileBuilder u;
};

// A small world: a race, a run of items with gaps, then spells.
class ItemWorld : public Records {
 protected:
  void SetUp() override {
    Records::SetUp();
    u.add_blanks(2);                // 1-2
    u.add_record(type::Races, 1);   // 3
    add_item(1, "Dagger", 0);       // 4
    add_item(2, "Short sword", 2);  // 5
    u.add_blanks(1);                // 6
    add_item(3, "Axe", 0);          // 7 (p + 2 from 5)
    u.add_blanks(3);                // 8-10
    add_item(4, "Mace", 0);         // 11 (p + 4 from 7)
    u.add_record(type::Spells, 1);  // 12
    u.add_blank();                  // 13
    add_item(5, "Wand", 0);         // 14: block count - 1
    u.add_blank();                  // 15
    updfile::type_index().entry[type::Items] = 4;
    updfile::type_index().entry[type::Races] = 3;
    write();
  }
};

// Name list n as gvsort writes it, of these entries.
inline void write_list(int n, const std::vector<sorter::ListEntry>& entries) {
  sorter::ListWriter w = sorter::begin_list(n);
  for (const sorter::ListEntry& e : entries) sorter::write_entry(w, e.name, e.block, e.number);
  sorter::finish_list(w);
}

}  // namespace editor_test
