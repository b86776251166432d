#include "editor/record_editor.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/find.h"
#include "editor/hints.h"
#include "editor/line_editor.h"
#include "editor/lookup.h"
#include "editor/value.h"
#include "fields/layout.h"
#include "fields/lookup_rules.h"
#include "fields/names.h"
#include "platform/dosfile.h"
#include "platform/glyphs.h"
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

namespace colour = terminal::colour;

constexpr int kListTopRow = 4;
constexpr int kListRows = 19;                           // rows 4-22
constexpr int kLastShown = kListRows - 1;               // from the top field to the last one shown; PgUp/PgDn's step
constexpr int kInnerWidth = platform::kScreenCols - 2;  // inside the frame's two sides
constexpr int kNameColumn = static_cast<int>(fields::kFieldNameSize);
constexpr int kValueColumn = kInnerWidth - kNameColumn - 1;  // after the name and its colon
constexpr int kAnyType = -1;

// What tells the three variants apart.
struct Variant {
  const char* file;
  int table;             // layout table: the record type, updfile::kPlayerKind for players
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

// The value column of a field's row: its display form, and with names on,
// the name of what a reference refers to in the columns the value leaves
// free (the note, with its colour).
struct ValueColumn {
  std::string value;
  std::string note;
  bool operator==(const ValueColumn&) const = default;
};

// A row of the field list as it was last drawn: a row whose field,
// highlight and value are as they were is not drawn again, and one whose
// value alone changed gets its value column alone, from where the name part
// left the cursor and the colours. The cells are those the whole row's
// write leaves.
struct ShownRow {
  bool valid = false;
  int32_t field = 0;  // 0: a blank row, past the last field
  bool selected = false;
  uint8_t entry_attr = 0;  // the attribute the row's write began with
  ValueColumn column;      // the value column as written
  int value_col = 0, value_row = 0;
  uint8_t value_attr = 0;  // the attribute the value column is written from
  uint8_t end_attr = 0;    // the attribute the row's write left
};

// The block numbers are the file's (1-based); fields are numbered from 1 as
// in the layout.
struct Screen {
  Variant v;
  int32_t count = 0;   // blocks in the file
  int32_t asked = 0;   // c: the block asked for by the last key
  int32_t loaded = 0;  // p: the block in the working copy
  updfile::Block work{};
  bool shown = false;  // an acceptable block has been loaded
  int selected = 1;    // s: the field the cursor is on
  int32_t top = 1;     // f: the field on the list's first row
  bool redraw = true;
  bool list_known = false;
  int drawn_selected = 0;  // selected and top as the list was last drawn
  int32_t drawn_top = 0;
  std::array<ShownRow, kListRows> rows{};  // valid since the screen was last cleared
  bool leave = false;
  // The working copy as the file holds it (loaded or saved), and the steps
  // of U and R: the working copy before each change, and before each undo.
  updfile::Block clean{};
  std::vector<updfile::Block> undo, redo;
  std::string status;  // a line for the status row, until the next key
  bool status_drawn = false;
};

constexpr int kStatusColumn = 4;  // row 23, after the down arrow's column
constexpr int kStatusWidth = platform::kScreenCols - kStatusColumn;
constexpr const char* kReadOnly = "Read-only: started with --browse";
// Records opened from a where-used or search box, one inside another: as many
// as the screens may stack before the box asks to leave one.
constexpr int kMostOpen = 16;
int g_opened = 0;

// F6's names beside reference values (editor_state().show_names): read from
// the update file when they are switched on and again after every save.
fields::NameIndex g_names;
bool g_names_read = false;

void read_names() {
  g_names = {};
  g_names_read = true;
  try {
    g_names = fields::index_names(updfile::kUpdateFile);
  } catch (const platform::RunError&) {
    // No update file to name records from: every reference shows as missing.
  }
}

int fields(const Screen& e) { return fields::field_count(open_layout(e.v.table)); }
fields::Descriptor field(const Screen& e, int s) { return fields::descriptor(open_layout(e.v.table), s); }

void draw_frame(const char* title) { draw_editor_frame(title); }

}  // namespace

void draw_editor_frame(const char* title) {
  namespace glyph = platform::glyph;
  const std::string words =
      std::string(" ") + colour::kCyan + "Grimvale " + colour::kLightCyan + title + colour::kLightBlue + " ";
  const int words_len = 11 + static_cast<int>(std::string(title).size());  // shown characters
  const int left = (kInnerWidth - words_len) / 2;
  platform::goto_xy(1, 1);
  terminal::pipe_write(colour::kLightBlue + std::string(1, glyph::kDoubleDownRight) +
                       std::string(static_cast<size_t>(left), glyph::kDoubleHorizontal) + words +
                       std::string(static_cast<size_t>(kInnerWidth - words_len - left), glyph::kHorizontal) +
                       glyph::kDownLeft);
  platform::goto_xy(1, 2);
  terminal::pipe_write(std::string(1, glyph::kDoubleVertical));
  // The right side, each row's cell 80 then the next row's cell 1.
  for (int row = 2; row <= 23; ++row) {
    platform::goto_xy(platform::kScreenCols, row);
    terminal::pipe_write(std::string(1, glyph::kVertical) + glyph::kDoubleVertical);
  }
  platform::goto_xy(1, 24);
  terminal::pipe_write(glyph::kUpDoubleRightSingle + std::string(kInnerWidth, glyph::kHorizontal) + glyph::kUpLeft);
}

namespace {

// A message of its own on the cleared screen, then any key.
void show_message(const Screen& e, int col, const std::string& text) {
  platform::clear_screen();
  draw_frame(e.v.title);
  platform::goto_xy(col, 12);
  terminal::pipe_write(text);
}

// A failed save or extract: what failed, and that nothing typed is lost.
void show_failure(const Screen& e, const std::string& head, const platform::RunError& err) {
  show_message(e, 4, colour::kLightRed + head + " " + colour::kWhite + platform::dos_error_text(err.code));
  platform::goto_xy(4, 14);
  terminal::pipe_write(colour::kLightCyan + terminal::pad_to_width(terminal::with_literal_bars(err.what), 74));
  platform::goto_xy(4, 16);
  terminal::pipe_write(std::string(colour::kLightCyan) + "The record is kept as it is on the screen. Press any key.");
}

bool accepted(const Screen& e, const updfile::Block& b) {
  if (!updfile::is_record_start(b)) return false;
  return e.v.accept_type == kAnyType || updfile::record_type(b) == e.v.accept_type;
}

// Reads the block asked for (c); on a block that is no record start, tries
// 2c - p next (p the block loaded), so that the distance from p doubles with
// each try.
void move(Screen& e) {
  int32_t c = e.asked;
  updfile::read_block(e.v.file, c, e.work);
  while (!updfile::is_record_start(e.work)) {
    const int64_t next = 2 * static_cast<int64_t>(c) - e.loaded;
    if (next < 1 || next > static_cast<int64_t>(e.count) - 1) break;
    c = static_cast<int32_t>(next);
    updfile::read_block(e.v.file, c, e.work);
  }
  if (accepted(e, e.work)) {
    e.asked = c;
    e.loaded = c;
    e.shown = true;
  } else {
    e.asked = e.loaded;
    if (e.shown) updfile::read_block(e.v.file, e.loaded, e.work);
  }
  // Either way the working copy is fresh from the file: a refused move drops
  // unsaved changes too, so the list must not go on showing them.
  e.list_known = false;
  e.clean = e.work;
  e.undo.clear();
  e.redo.clear();
  if (e.v.texts && e.shown) {
    editor_state().text_end = fields::text_terminator(e.work);
    e.redraw = true;
  }
}

// The value column of a field's row: its display form, and with names on, the
// name of what a reference refers to in the columns the value leaves free.
ValueColumn value_column(const Screen& e, const fields::Descriptor& d) {
  constexpr uint8_t kWidth = kValueColumn;
  ValueColumn c{display_form(e.work, d), {}};
  const bool number = fields::is_number_width(d.width);
  if (!editor_state().show_names || !number || !fields::field_usable(d)) return c;
  const int list = fields::referred_list(d, updfile::record_type(e.work), e.v.edit_type);
  if (!list || c.value.size() + 2 >= kWidth) return c;
  const std::string note = "-> " + fields::reference_note(g_names, list, terminal::text_to_number(c.value));
  const auto room = static_cast<uint8_t>(kWidth - c.value.size() - 2);
  c.note = "  " + std::string(colour::kLightGreen) + terminal::with_literal_bars(terminal::pad_to_width(note, room));
  return c;
}

// The column as written: the value padded to the column's width, or the
// value and its note.
std::string column_text(const ValueColumn& c) {
  return c.note.empty() ? terminal::pad_to_width(c.value, kValueColumn) : c.value + c.note;
}

// The row's value column, from where its name part left the cursor. Over
// a plain value (no note, no pipe code, within the column) in the same
// cells, only the characters from the first that differs to the last are
// written: past the longer of the two values both columns hold spaces.
void write_value(ShownRow& shown, bool selected, ValueColumn column, bool over_old) {
  platform::Video& v = platform::video();
  const char* text_colour = selected ? colour::kLightCyan : colour::kCyan;
  const auto plain = [](const ValueColumn& c) {
    return c.note.empty() && c.value.size() <= kValueColumn && c.value.find('|') == std::string::npos;
  };
  v.attr = shown.value_attr;
  if (over_old && plain(column) && plain(shown.column) && shown.value_col + kValueColumn <= platform::kScreenCols + 1) {
    const std::string& now = column.value;
    const std::string& was = shown.column.value;
    const auto at = [](const std::string& t, size_t i) { return i < t.size() ? t[i] : ' '; };
    size_t from = 0, to = std::max(now.size(), was.size());
    while (from < to && at(now, from) == at(was, from)) ++from;
    while (to > from && at(now, to - 1) == at(was, to - 1)) --to;
    char span[2 + kValueColumn];
    std::memcpy(span, text_colour, 2);
    for (size_t i = from; i < to; ++i) span[2 + i - from] = at(now, i);
    platform::goto_xy(shown.value_col + static_cast<int>(from), shown.value_row);
    terminal::pipe_write(std::string_view(span, 2 + to - from));
  } else {
    platform::goto_xy(shown.value_col, shown.value_row);
    terminal::pipe_write(text_colour + column_text(column));
  }
  shown.column = std::move(column);
  shown.end_attr = v.attr;
}

void draw_row(Screen& e, int i, int count) {
  platform::Video& v = platform::video();
  ShownRow& shown = e.rows[static_cast<size_t>(i)];
  const int32_t n = e.top + i;
  const bool same_start = shown.valid && shown.entry_attr == v.attr;
  platform::goto_xy(2, kListTopRow + i);
  if (n > count) {
    if (same_start && shown.field == 0) {
      v.attr = shown.end_attr;
      return;
    }
    shown = {true, 0, false, v.attr, {}, 0, 0, 0, 0};
    terminal::pipe_write(std::string(kInnerWidth, ' '));
    shown.end_attr = v.attr;
    return;
  }
  const fields::Descriptor d = field(e, static_cast<int>(n));
  const bool selected = n == e.selected;
  ValueColumn value = value_column(e, d);
  if (same_start && shown.field == n && shown.selected == selected) {
    if (!(shown.column == value)) {
      platform::set_highlight(selected);
      write_value(shown, selected, std::move(value), true);
      platform::set_highlight(false);
    }
    v.attr = shown.end_attr;
    return;
  }
  shown = {true, static_cast<int32_t>(n), selected, v.attr, {}, 0, 0, 0, 0};
  platform::set_highlight(selected);
  terminal::pipe_write((selected ? colour::kLightCyan : colour::kCyan) + terminal::pad_to_width(d.name, kNameColumn) +
                       colour::kLightBlue + ":");
  shown.value_col = v.col;
  shown.value_row = v.row;
  shown.value_attr = v.attr;
  write_value(shown, selected, std::move(value), false);
  platform::set_highlight(false);
}

void draw_list(Screen& e) {
  const int count = fields(e);
  platform::goto_xy(2, 3);
  terminal::pipe_write(e.top > 1 ? colour::kLightCyan + std::string(1, platform::glyph::kArrowUp) : " ");
  for (int i = 0; i < kListRows; ++i) draw_row(e, i, count);
  platform::goto_xy(2, 23);
  terminal::pipe_write(e.top + kLastShown < count ? colour::kLightCyan + std::string(1, platform::glyph::kArrowDown)
                                                  : " ");
  e.list_known = true;
  e.drawn_selected = e.selected;
  e.drawn_top = e.top;
}

void draw_header(const Screen& e) {
  platform::goto_xy(20, 2);
  const std::string number = terminal::number_to_text(e.asked - e.v.first_block + 1);
  terminal::pipe_write(colour::kCyan + ("Block " + terminal::pad_to_width(number, e.v.number_width)) + " " +
                       terminal::pad_to_width(display_form(e.work, field(e, e.v.title_field)), 30));
}

void draw_status(Screen& e) {
  if (e.status.empty() || e.status_drawn) return;
  platform::goto_xy(kStatusColumn, 23);
  terminal::pipe_write(colour::kWhite + terminal::with_literal_bars(terminal::pad_to_width(e.status, kStatusWidth)));
  e.status_drawn = true;
}

// The status line goes with the key after it.
void clear_status(Screen& e) {
  if (e.status_drawn) {
    platform::goto_xy(kStatusColumn, 23);
    terminal::pipe_write(terminal::spaces(kStatusWidth));
  }
  e.status.clear();
  e.status_drawn = false;
}

void say(Screen& e, std::string line) {
  e.status = std::move(line);
  e.status_drawn = false;
}

// A cleared screen with the frame: nothing of the field list is on it.
void clear_to_frame(Screen& e) {
  platform::clear_screen();
  draw_frame(e.v.title);
  e.list_known = false;
  e.rows = {};
}

// The screen as it stands, drawn again: for a box that was drawn over it.
void draw_screen(Screen& e) {
  clear_to_frame(e);
  draw_list(e);
  draw_header(e);
}

void look_up_by_name(Screen& e) {
  const uint16_t v = static_cast<uint16_t>(field_number(e.work, field(e, 1)));
  const PickResult r = name_picker(e.v.list, kPickBlock, v);
  // A block number outside the file (a stale or damaged list) is not followed.
  if (r.chosen && r.answer >= 1 && r.answer <= e.count) e.asked = r.answer;
  e.redraw = true;
}

// Writes the working copy to block n; false when it failed (the working copy
// is kept as it is).
bool save(Screen& e, int32_t n) {
  platform::clear_screen();
  draw_frame(e.v.title);
  bool saved = false;
  try {
    // The block as the file holds it, to tell whether a listed name changes;
    // a block that cannot be read is still written.
    std::optional<updfile::Block> before = updfile::Block{};
    try {
      updfile::read_block(e.v.file, n, *before);
    } catch (const platform::RunError&) {
      before.reset();
    }
    const std::string told = updfile::write_block(e.v.file, n, e.work);
    block_written(e.v.file, n);
    if (before) note_saved_names(*before, e.work, e.v.edit_type);
    saved = true;
    // What U and R could take back is in the file now: gvhistory's to undo.
    e.clean = e.work;
    e.undo.clear();
    e.redo.clear();
    if (editor_state().show_names) read_names();
    platform::goto_xy(37, 12);
    terminal::pipe_write(std::string(colour::kWhite) + "Saved");
    // The block is in the file; what failed after its write is only told.
    if (!told.empty()) {
      platform::goto_xy(4, 14);
      terminal::pipe_write(std::string(colour::kYellow) + "Warning: " + colour::kLightCyan +
                           terminal::with_literal_bars(terminal::pad_to_width(told, 65)));
    }
  } catch (const platform::RunError& err) {
    show_failure(e, "Not saved:", err);
  }
  wait_any_key();
  e.redraw = true;
  return saved;
}

void go_to_block(Screen& e) {
  e.redraw = true;
  const int32_t n = terminal::text_to_number(value_entry(5, kPromptGoto));
  int64_t c = static_cast<int64_t>(e.v.first_block) + n - 1;
  if (c > e.count) c = static_cast<int64_t>(e.count) - 1;
  if (c < 1) c = 1;
  e.asked = static_cast<int32_t>(c);
}

// A name of the current directory only; control bytes cannot name a file.
bool plain_file_name(const std::string& name) {
  for (const char c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 32) return false;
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
  // A link would carry the extract into the file it names.
  const char* refusal = !plain_file_name(name)      ? "a file name only, without '/' or control characters"
                        : world_file_name(name)     ? "that name is one of the world's own files"
                        : platform::is_linked(name) ? "that name is a link, another file would be replaced"
                                                    : nullptr;
  if (refusal) {
    show_message(e, 4, std::string(colour::kLightRed) + "Not extracted: " + colour::kWhite + refusal);
    platform::goto_xy(4, 16);
    terminal::pipe_write(std::string(colour::kLightCyan) + "Press any key.");
    wait_any_key();
    return;
  }
  try {
    std::string text;
    const int count = fields(e);
    for (int s = 1; s <= count; ++s) text += display_form(e.work, field(e, s)) + "\r\n";
    platform::DosFile out = platform::replace_file(name, 1);
    platform::write_bytes(out, 0, text.data(), text.size());
    platform::commit_file(out);
  } catch (const platform::RunError& err) {
    show_failure(e, "Not extracted:", err);
    wait_any_key();
    return;
  }
  show_message(e, 37, std::string(colour::kWhite) + "Extracted");
  wait_any_key();
}

// A change to the working copy is a step U takes back; it clears what R
// would redo.
void keep_step(Screen& e, const updfile::Block& before) {
  if (before == e.work) return;
  e.undo.push_back(before);
  e.redo.clear();
}

void edit_selected(Screen& e, EditMode mode) {
  e.redraw = true;
  if (e.selected > fields(e)) return;  // no fields, nothing to edit
  const updfile::Block before = e.work;
  field_edit(e.v.edit_type, e.work, field(e, e.selected), mode);
  keep_step(e, before);
}

void line_edit_selected(Screen& e) {
  if (e.selected > fields(e)) return;
  const fields::Descriptor d = field(e, e.selected);
  if (!fields::is_text_width(d.width)) return;
  const updfile::Block before = e.work;
  line_editor(e.work, d);
  keep_step(e, before);
  e.redraw = true;
}

// U: the working copy as it was before its last change; R: that change
// again. Each field edit is one step.
void step_back(Screen& e, std::vector<updfile::Block>& from, std::vector<updfile::Block>& to) {
  if (from.empty()) return;
  to.push_back(e.work);
  e.work = from.back();
  from.pop_back();
  e.list_known = false;
}

bool changed(const Screen& e) { return e.shown && e.work != e.clean; }

// --ask's mark in the frame's top row: a changed working copy.
void draw_changed_mark(Screen& e) {
  if (!editor_state().ask_to_save || editor_state().browse) return;
  const bool now = changed(e);
  platform::goto_xy(3, 1);
  terminal::pipe_write(now ? std::string(colour::kYellow) + "*"
                           : colour::kLightBlue + std::string(1, platform::glyph::kDoubleHorizontal));
}

enum class Leave { Go, Stay };

// --ask, before the working copy is left with changes: Y saves it (to the
// block it came from), N drops them, Esc stays. Browsing saves nothing, so
// it never asks.
Leave ask_before_leaving(Screen& e) {
  if (!editor_state().ask_to_save || editor_state().browse || !changed(e)) return Leave::Go;
  platform::goto_xy(2, 23);
  terminal::pipe_write(std::string(colour::kWhite) + "Save changes? (Y/N, Esc stays)");
  for (;;) {
    const Key k = read_editor_key();
    if (k.extended) continue;
    const uint8_t c = upper_letter(k.code);
    if (c == 'N') {
      e.redraw = true;
      return Leave::Go;
    }
    if (c == kEsc) {
      e.redraw = true;
      return Leave::Stay;
    }
    if (c == 'Y') return save(e, e.loaded) ? Leave::Go : Leave::Stay;
  }
}

void show_where_used(Screen& e) {
  const fields::RecordHeader record = fields::record_header(e.work, e.v.edit_type);
  const std::string nothing = where_used(record, [&e] { draw_screen(e); });
  e.redraw = nothing.empty();
  if (!nothing.empty()) say(e, nothing);
}

void find_records(Screen& e) {
  search([&e] { draw_screen(e); });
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
      case ' ': edit_selected(e, EditMode::LookUp); break;
      case 'G': go_to_block(e); break;
      case 'U': step_back(e, e.undo, e.redo); break;
      case 'R': step_back(e, e.redo, e.undo); break;
      case '/': find_records(e); break;
      case kEsc:
      case 'Q': e.leave = ask_before_leaving(e) == Leave::Go; break;
      default: break;
    }
    return;
  }
  switch (k.code) {
    case scan::Up: e.selected -= 1; break;
    case scan::Down: e.selected += 1; break;
    case scan::PgUp: e.selected -= kLastShown; break;
    case scan::PgDn: e.selected += kLastShown; break;
    case scan::Home: e.selected = 1; break;
    case scan::End: e.selected = fields(e); break;
    case scan::Left:
      if (e.asked > 1) e.asked -= 1;
      break;
    case scan::Right:
      if (e.asked < e.count) e.asked += 1;
      break;
    case scan::F1: e.redraw = true; break;
    case scan::F2: edit_selected(e, EditMode::LookUp); break;
    case scan::F3: look_up_by_name(e); break;
    case scan::F4:
      if (e.v.f4) edit_selected(e, EditMode::AskValue);
      break;
    case scan::F5: line_edit_selected(e); break;
    case scan::F6: toggle_names(e); break;
    case scan::F7: show_where_used(e); break;
    case scan::F8:
      if (editor_state().browse) say(e, kReadOnly);
      else save(e, e.asked);
      break;
    case scan::F10:
      if (e.v.f10 && editor_state().browse) say(e, kReadOnly);
      else if (e.v.f10) extract(e);
      break;
    default: break;
  }
}

void keep_in_range(Screen& e) {
  const int count = fields(e);
  if (e.selected > count) e.selected = count;
  if (e.selected < 1) e.selected = 1;
  if (e.selected < e.top) e.top = e.selected;
  if (e.selected > e.top + kLastShown) e.top = e.selected - kLastShown;
  if (e.top > count - kLastShown) e.top = count - kLastShown;
  if (count < kListRows) e.top = 1;
  if (e.asked < 1) e.asked = 1;
}

void no_records(const Screen& e) {
  show_message(e, 28, std::string(colour::kWhite) + "No records of this type");
  wait_any_key();
}

// The editor of a variant, opened on block `start` with the cursor on field
// `start_field`, as the menu opens it when these are the variant's first
// block and field 1.
void run(const Variant& v, int32_t start, int start_field) {
  Screen e;
  e.v = v;
  e.asked = start;
  e.loaded = v.shown_before;
  editor_state().character_base = fields::character_base(v.edit_type);
  editor_state().record_type = v.edit_type;
  e.count = updfile::block_count(v.file);
  if (editor_state().show_names && !g_names_read) read_names();  // --names

  // No first block (type index entry 0), or one past the file's end. (A
  // record opened from a box starts where it is, not where the index says.)
  const bool indexed = std::string(v.file) == updfile::kUpdateFile && start == v.first_block;
  if (e.asked < 1 || e.asked > e.count) {
    if (indexed) doubt_type_index();
    no_records(e);
    return;
  }
  for (;;) {
    // --ask: the key asked for another block; the working copy may stay.
    if (e.asked != e.loaded && e.shown && ask_before_leaving(e) == Leave::Stay) e.asked = e.loaded;
    if (e.redraw) {
      clear_to_frame(e);
      e.redraw = false;
    }
    if (e.asked != e.loaded) {
      if (editor_state().browse) {
        // What the file holds now: another program may write it meanwhile.
        updfile::close_store();
        e.count = updfile::block_count(v.file);
      }
      const bool first = !e.shown;
      move(e);
      // Where the index says the kind begins, a record of another kind (or
      // none): the index may be stale.
      if (first && indexed && (!e.shown || e.asked != v.first_block)) doubt_type_index();
      // The first block leads to no acceptable record: there is nothing to show.
      if (!e.shown) {
        no_records(e);
        return;
      }
      if (start_field > 1) {
        e.selected = start_field;
        start_field = 0;
        keep_in_range(e);
      }
    }
    if (!e.list_known || e.top != e.drawn_top || e.selected != e.drawn_selected) draw_list(e);
    draw_header(e);
    draw_changed_mark(e);
    draw_status(e);
    const Key key = read_editor_key();
    clear_status(e);
    act_on_key(e, key);
    if (e.leave) return;
    keep_in_range(e);
  }
}

Variant records_variant(int record_type) {
  const bool rooms = record_type == updfile::type::Rooms;
  return {.file = updfile::kUpdateFile,
          .table = record_type,
          .first_block =
              updfile::is_known_type(record_type) ? updfile::type_index().entry[static_cast<size_t>(record_type)] : 0,
          .shown_before = 0,
          .accept_type = record_type,
          .title_field = rooms ? 3 : 2,
          .number_width = static_cast<uint8_t>(rooms ? 5 : 4),
          .list = record_type,
          .edit_type = record_type,
          .f4 = true,
          .f10 = true,
          .texts = false,
          .title = "Record Editor"};
}

Variant texts_variant() {
  return {.file = updfile::kUpdateFile,
          .table = fields::kTextsType,
          .first_block = updfile::type_index().entry[fields::kTextsType],
          .shown_before = 0,
          .accept_type = fields::kTextsType,
          .title_field = 2,
          .number_width = 4,
          .list = fields::kTextsType,
          .edit_type = fields::kTextsType,
          .f4 = false,
          .f10 = true,
          .texts = true,
          .title = "Texts Editor"};
}

Variant players_variant() {
  return {.file = updfile::kPlayerFile,
          .table = updfile::kPlayerKind,
          .first_block = updfile::kFirstPlayerBlock,
          .shown_before = 2,
          .accept_type = kAnyType,
          .title_field = 2,
          .number_width = 4,
          .list = sorter::list::Players,
          .edit_type = updfile::kPlayerKind,
          .f4 = true,
          .f10 = false,
          .texts = false,
          .title = "Player Editor"};
}

// The variant the menu opens for a record kind (1-11).
Variant variant_of(int kind) {
  if (kind == fields::kTextsType) return texts_variant();
  if (kind == sorter::list::Players) return players_variant();
  return records_variant(kind);
}

void open(const Variant& v) { run(v, v.first_block, 1); }

}  // namespace

void edit_records(int record_type) { open(records_variant(record_type)); }

void edit_texts() { open(texts_variant()); }

void edit_players() { open(players_variant()); }

std::string open_record(int kind, int32_t block, int field) {
  if (kind < 1 || kind > sorter::list::Players) return "No editor for that record";
  if (g_opened >= kMostOpen) return "Too many records open: leave one first";
  const Variant v = variant_of(kind);
  // The block must still start such a record: the move rules would otherwise
  // search on from it and show another.
  updfile::Block b{};
  if (block < 1 || block > updfile::block_count(v.file))
    return "Block " + std::to_string(block) + " is past the file's end now";
  updfile::read_block(v.file, block, b);
  if (!updfile::is_record_start(b) || (v.accept_type != kAnyType && updfile::record_type(b) != v.accept_type))
    return "Block " + std::to_string(block) + " holds no " + std::string(fields::kind_word(kind)) + " now";
  // The editor this one opens from gets back its character base and its texts layout.
  struct Kept {
    EditorState state = editor_state();
    Kept() { ++g_opened; }
    ~Kept() {
      --g_opened;
      editor_state().character_base = state.character_base;
      editor_state().record_type = state.record_type;
      editor_state().text_end = state.text_end;
    }
  } kept;
  run(v, block, field);
  return "";
}

}  // namespace editor
