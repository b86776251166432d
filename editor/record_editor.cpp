#include "editor/record_editor.h"

#include <cstdint>
#include <string>

#include "dumper/names.h"
#include "editor/layout.h"
#include "editor/line_editor.h"
#include "editor/lookup.h"
#include "editor/value.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/video.h"
#include "sorter/list_numbers.h"
#include "sorter/name_list.h"
#include "terminal/pipe.h"
#include "terminal/text.h"
#include "updfile/block_store.h"
#include "updfile/framing.h"
#include "updfile/type_index.h"

namespace editor {

namespace {

constexpr int kListTopRow = 4;
constexpr int kListRows = 19;  // rows 4-22
constexpr int kAnyType = -1;

// What tells the three variants apart.
struct Variant {
  const char* file;
  int table;             // layout table; kPlayerTable for players
  int32_t first_block;   // b0
  int32_t shown_before;  // p before the first load
  int accept_type;       // the type byte a record start must hold, or kAnyType
  int title_field;
  uint8_t number_width;  // of the block number in the header
  int list;              // name list of F3
  int edit_type;         // record type given to the field edit
  bool f4;
  bool f10;
  bool texts;
  const char* title;
};

struct Screen {
  Variant v;
  int32_t count = 0;  // blocks in the file
  int32_t c = 0;      // the block asked for
  int32_t p = 0;      // the block in the working copy
  updfile::Block work{};
  bool shown = false;  // an acceptable block has been loaded
  int s = 1;
  int32_t f = 1;
  bool redraw = true;
  bool list_known = false;
  int last_s = 0;
  int32_t last_f = 0;
  bool leave = false;
};

// F6's names beside reference values (editor_state().show_names): read from
// the update file when they are switched on and again after every save.
dumper::NameIndex g_names;

void read_names() {
  g_names = {};
  try {
    g_names = dumper::index_names(updfile::kUpdateFile);
  } catch (const platform::RunError&) {
    // No update file to name records from: every reference shows as missing.
  }
}

int fields(const Screen& e) { return field_count(e.v.table); }
Descriptor field(const Screen& e, int s) { return descriptor(e.v.table, s); }

void draw_frame(const char* title) {
  const std::string words = std::string(" |\x03Grimvale |\x0B") + title + "|9 ";
  const int words_len = 11 + static_cast<int>(std::string(title).size());  // shown characters
  const int left = (78 - words_len) / 2;
  platform::goto_xy(1, 1);
  terminal::pipe_write("|9\xC9" + std::string(left, '\xCD') + words + std::string(78 - words_len - left, '\xC4') +
                       "\xBF");
  platform::goto_xy(1, 2);
  terminal::pipe_write("\xBA");
  for (int row = 2; row <= 23; ++row) {
    platform::goto_xy(80, row);
    terminal::pipe_write("\xB3\xBA");
  }
  platform::goto_xy(1, 24);
  terminal::pipe_write("\xD3" + std::string(78, '\xC4') + "\xD9");
}

// A message of its own on the cleared screen, then any key.
void show_message(const Screen& e, int col, const std::string& text) {
  platform::clear_screen();
  draw_frame(e.v.title);
  platform::goto_xy(col, 12);
  terminal::pipe_write(text);
}

// A failed save or extract: what failed, and that nothing typed is lost.
void show_failure(const Screen& e, const std::string& head, const platform::RunError& err) {
  show_message(e, 4, "|\x0C" + head + " |\x0F" + platform::dos_error_text(err.code));
  platform::goto_xy(4, 14);
  terminal::pipe_write("|\x0B" + terminal::pad_to_width(with_literal_bars(err.what), 74));
  platform::goto_xy(4, 16);
  terminal::pipe_write("|\x0B" "The record is kept as it is on the screen. Press any key.");
}

bool accepted(const Screen& e, const updfile::Block& b) {
  if (!updfile::is_record_start(b)) return false;
  return e.v.accept_type == kAnyType || updfile::record_type(b) == e.v.accept_type;
}

// Reads block c; on a block that is no record start, tries 2c - p next, so
// that the distance from p doubles with each try.
void move(Screen& e) {
  int32_t c = e.c;
  updfile::read_block(e.v.file, c, e.work);
  while (!updfile::is_record_start(e.work)) {
    const int64_t next = 2 * static_cast<int64_t>(c) - e.p;
    if (next < 1 || next > static_cast<int64_t>(e.count) - 1) break;
    c = static_cast<int32_t>(next);
    updfile::read_block(e.v.file, c, e.work);
  }
  if (accepted(e, e.work)) {
    e.c = c;
    e.p = c;
    e.shown = true;
  } else {
    e.c = e.p;
    if (e.shown) updfile::read_block(e.v.file, e.p, e.work);
  }
  // Either way the working copy is fresh from the file: a refused move drops
  // unsaved changes too, so the list must not go on showing them.
  e.list_known = false;
  if (e.v.texts && e.shown) {
    apply_text_layout(text_terminator(e.work));
    e.redraw = true;
  }
}

// The value column of a field's row: its display form, and with names on, the
// name of what a reference refers to in the columns the value leaves free.
std::string value_column(const Screen& e, const Descriptor& d) {
  constexpr uint8_t kWidth = 59;
  const std::string value = display_form(e.work, d);
  if (!editor_state().show_names || !field_usable(d) || d.width == 3 || d.width > 4) return terminal::pad_to_width(value, kWidth);
  const int list = dumper::referred_list(d, updfile::record_type(e.work), e.v.edit_type);
  if (!list || value.size() + 2 >= kWidth) return terminal::pad_to_width(value, kWidth);
  const std::string note = "-> " + dumper::reference_note(g_names, list, terminal::text_to_number(value));
  const auto room = static_cast<uint8_t>(kWidth - value.size() - 2);
  return value + "  |\x0A" + with_literal_bars(terminal::pad_to_width(note, room));
}

void draw_list(Screen& e) {
  const int count = fields(e);
  platform::goto_xy(2, 3);
  terminal::pipe_write(e.f > 1 ? "|\x0B\x18" : " ");
  for (int i = 0; i < kListRows; ++i) {
    const int32_t n = e.f + i;
    platform::goto_xy(2, kListTopRow + i);
    if (n > count) {
      terminal::pipe_write(std::string(78, ' '));
      continue;
    }
    const Descriptor d = field(e, static_cast<int>(n));
    const bool selected = n == e.s;
    terminal::pipe_write((selected ? "|\x0B" : "|\x03") + terminal::pad_to_width(d.name, 18) +
                         (selected ? "|9:|\x0B" : "|9:|\x03") + value_column(e, d));
  }
  platform::goto_xy(2, 23);
  terminal::pipe_write(e.f + 18 < count ? "|\x0B\x19" : " ");
  e.list_known = true;
  e.last_s = e.s;
  e.last_f = e.f;
}

void draw_header(const Screen& e) {
  platform::goto_xy(20, 2);
  const std::string number = terminal::number_to_text(e.c - e.v.first_block + 1);
  terminal::pipe_write("|\x03" "Block " + terminal::pad_to_width(number, e.v.number_width) + " " +
                       terminal::pad_to_width(display_form(e.work, field(e, e.v.title_field)), 30));
}

void look_up_by_name(Screen& e) {
  const uint16_t v = static_cast<uint16_t>(field_number(e.work, field(e, 1)));
  const PickResult r = name_picker(e.v.list, kPickBlock, v);
  // A block number outside the file (a stale or damaged list) is not followed.
  if (r.chosen && r.answer >= 1 && r.answer <= e.count) e.c = r.answer;
  e.redraw = true;
}

void save(Screen& e) {
  platform::clear_screen();
  draw_frame(e.v.title);
  try {
    updfile::write_block(e.v.file, e.c, e.work);
    if (editor_state().show_names) read_names();
    platform::goto_xy(37, 12);
    terminal::pipe_write("|\x0F" "Saved");
  } catch (const platform::RunError& err) {
    show_failure(e, "Not saved:", err);
  }
  wait_any_key();
  e.redraw = true;
}

void go_to_block(Screen& e) {
  e.redraw = true;
  const int32_t n = terminal::text_to_number(value_entry(5, kPromptGoto));
  int64_t c = static_cast<int64_t>(e.v.first_block) + n - 1;
  if (c > e.count) c = static_cast<int64_t>(e.count) - 1;
  if (c < 1) c = 1;
  e.c = static_cast<int32_t>(c);
}

// A name of the current directory only; control bytes cannot name a file.
bool plain_file_name(const std::string& name) {
  for (unsigned char ch : name)
    if (ch == '/' || ch < 32) return false;
  return true;
}

// The files the tools keep the world in: an extract must never replace one,
// or a slip of the fingers would wipe the world.
bool world_file_name(const std::string& name) {
  const std::string n = terminal::upper_case(name);
  static const char* const fixed[] = {"QFHUPDAT.DAT", "QFHUSERS.DAT", "ZKT07.IDX",    "ZKT07-1.INF",
                                      "ZKT07-1A.INF", "QFHITEMS.DAT", "QFHKNMSR.DAT", "QFHSPELS.DAT",
                                      "QFHRACE.DAT",  "QFHCLASS.DAT", "QFHSHOPS.DAT"};
  for (const char* f : fixed)
    if (n == f) return true;
  for (int list = sorter::list::kFirst; list <= sorter::list::kLast; ++list)
    if (n == terminal::upper_case(sorter::list_file_name(list)) ||
        n == terminal::upper_case(sorter::index_file_name(list)))
      return true;
  return false;
}

void extract(Screen& e) {
  e.redraw = true;
  const std::string name = value_entry(12, kPromptExtract);
  if (editor_state().cancelled || name.size() < 2) return;
  const char* refusal = !plain_file_name(name)  ? "a file name only, without '/' or control characters"
                        : world_file_name(name) ? "that name is one of the world's own files"
                                                : nullptr;
  if (refusal) {
    show_message(e, 4, std::string("|\x0C" "Not extracted: |\x0F") + refusal);
    platform::goto_xy(4, 16);
    terminal::pipe_write("|\x0B" "Press any key.");
    wait_any_key();
    return;
  }
  try {
    std::string text;
    const int count = fields(e);
    for (int s = 1; s <= count; ++s) text += display_form(e.work, field(e, s)) + "\r\n";
    platform::DosFile out = platform::create_file(name, 1);
    platform::write_bytes(out, 0, text.data(), text.size());
    platform::close_file(out);
  } catch (const platform::RunError& err) {
    show_failure(e, "Not extracted:", err);
    wait_any_key();
    return;
  }
  show_message(e, 37, "|\x0F" "Extracted");
  wait_any_key();
}

void edit_selected(Screen& e, int mode) {
  e.redraw = true;
  if (e.s > fields(e)) return;  // no fields, nothing to edit
  field_edit(e.v.edit_type, e.work, field(e, e.s), mode);
}

void line_edit_selected(Screen& e) {
  if (e.s > fields(e)) return;
  const Descriptor d = field(e, e.s);
  if (d.width <= 4) return;
  line_editor(e.work, d);
  e.redraw = true;
}

void toggle_names(Screen& e) {
  editor_state().show_names = !editor_state().show_names;
  if (editor_state().show_names) read_names();
  e.list_known = false;
}

void act_on_key(Screen& e, const Key& k) {
  namespace scan = platform::scan;
  if (!k.extended) {
    switch (upper_letter(k.code)) {
      case ' ': edit_selected(e, 1); break;
      case 'G': go_to_block(e); break;
      case kEsc:
      case 'Q': e.leave = true; break;
      default: break;
    }
    return;
  }
  switch (k.code) {
    case scan::Up: e.s -= 1; break;
    case scan::Down: e.s += 1; break;
    case scan::PgUp: e.s -= 18; break;
    case scan::PgDn: e.s += 18; break;
    case scan::Home: e.s = 1; break;
    case scan::End: e.s = fields(e); break;
    case scan::Left:
      if (e.c > 1) e.c -= 1;
      break;
    case scan::Right:
      if (e.c < e.count) e.c += 1;
      break;
    case scan::F1: e.redraw = true; break;
    case scan::F2: edit_selected(e, 1); break;
    case scan::F3: look_up_by_name(e); break;
    case scan::F4:
      if (e.v.f4) edit_selected(e, 0);
      break;
    case scan::F5: line_edit_selected(e); break;
    case scan::F6: toggle_names(e); break;
    case scan::F8: save(e); break;
    case scan::F10:
      if (e.v.f10) extract(e);
      break;
    default: break;
  }
}

void keep_in_range(Screen& e) {
  const int count = fields(e);
  if (e.s > count) e.s = count;
  if (e.s < 1) e.s = 1;
  if (e.s < e.f) e.f = e.s;
  if (e.s > e.f + 18) e.f = e.s - 18;
  if (e.f > count - 18) e.f = count - 18;
  if (count < 19) e.f = 1;
  if (e.c < 1) e.c = 1;
}

void no_records(const Screen& e) {
  show_message(e, 28, "|\x0F" "No records of this type");
  wait_any_key();
}

void run(const Variant& v) {
  Screen e;
  e.v = v;
  e.c = v.first_block;
  e.p = v.shown_before;
  editor_state().character_base = v.texts ? 32 : 0;
  editor_state().record_type = v.edit_type;
  e.count = updfile::block_count(v.file);

  // No first block (type index entry 0), or one past the file's end.
  if (e.c < 1 || e.c > e.count) {
    no_records(e);
    return;
  }
  for (;;) {
    if (e.redraw) {
      platform::clear_screen();
      draw_frame(v.title);
      e.redraw = false;
      e.list_known = false;
    }
    if (e.c != e.p) {
      move(e);
      // The first block leads to no acceptable record: there is nothing to show.
      if (!e.shown) {
        no_records(e);
        return;
      }
    }
    if (!e.list_known || e.f != e.last_f || e.s != e.last_s) draw_list(e);
    draw_header(e);
    act_on_key(e, read_editor_key());
    if (e.leave) return;
    keep_in_range(e);
  }
}

}  // namespace

void edit_records(int record_type) {
  const bool rooms = record_type == updfile::type::Rooms;
  const Variant v{updfile::kUpdateFile,
                  record_type,
                  updfile::is_known_type(record_type) ? updfile::type_index().entry[record_type] : 0,
                  0,
                  record_type,
                  rooms ? 3 : 2,
                  static_cast<uint8_t>(rooms ? 5 : 4),
                  record_type,
                  record_type,
                  true,
                  true,
                  false,
                  "Record Editor"};
  run(v);
}

void edit_texts() {
  const Variant v{updfile::kUpdateFile,
                  kTextsType,
                  updfile::type_index().entry[kTextsType],
                  0,
                  kTextsType,
                  2,
                  4,
                  kTextsType,
                  kTextsType,
                  false,
                  true,
                  true,
                  "Texts Editor"};
  run(v);
}

void edit_players() {
  const Variant v{updfile::kPlayerFile, kPlayerTable, 5, 2, kAnyType, 2, 4, sorter::list::Players,
                  kPlayerTable, true, false, false, "Player Editor"};
  run(v);
}

}  // namespace editor
