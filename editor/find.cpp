#include "editor/find.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "editor/record_editor.h"
#include "editor/value.h"
#include "fields/field_forms.h"
#include "fields/search.h"
#include "fields/where_used.h"
#include "platform/dosfile.h"
#include "platform/glyphs.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/video.h"
#include "terminal/pipe.h"
#include "terminal/text.h"
#include "updfile/block_store.h"
#include "updfile/framing.h"

namespace editor {

namespace {

constexpr int kRows = 9;  // as the name picker's box
constexpr int kBoxCol = 2;
constexpr int kBoxTop = 10;
constexpr int kLineWidth = 76;  // inside the box, columns 3-78
constexpr int kStep = 8;        // PgUp and PgDn, as in the picker
constexpr int kQueryWidth = 60;
constexpr int kQueryRowWidth = 78;  // row 23, columns 2-79
constexpr const char* kQueryPrompt = "Find: a text, or FIELD = N, FIELD > N, FIELD < N (items: PRICE > 500)";

namespace colour = terminal::colour;

// One line of a box: the record it names and the field to open it on.
struct BoxLine {
  std::string text;
  int kind = 0;
  int32_t block = 0;
  int field = 1;
};

// The references of the world, found by the first where-used of the run and
// kept up to date by each save; made anew when a file changed otherwise.
std::optional<fields::ReferenceIndex> g_references;

fields::WorldFiles world_files() {
  return {updfile::kUpdateFile, platform::file_exists(updfile::kPlayerFile) ? updfile::kPlayerFile : ""};
}

// A browser reads what the files hold now: blocks another program may have
// written since are not taken from the store's window.
void read_afresh() {
  if (editor_state().browse) updfile::close_store();
}

// A name or field as a line shows it: control bytes as '?', bars as bars.
std::string shown(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32) c = '?';
  return out;
}

std::string field_list(int kind, const std::vector<int>& fields) {
  std::string out;
  for (int s : fields) out += (out.empty() ? "" : ", ") + fields::field_name_of(kind, s);
  return out;
}

// The field a record is opened on: the first that matched (a texts record's
// joined text: its first piece).
int first_field(const std::vector<int>& fields) {
  const int s = fields.empty() ? 1 : fields.front();
  return s == fields::kJoinedTextField ? fields::kFirstTextPiece : s;
}

void draw_box(const std::string& title, const std::string& note) {
  namespace glyph = platform::glyph;
  // The title set into the top rule, cut to leave two lines at either end.
  std::string words = " " + shown(title);
  if (words.size() > kLineWidth - 5) words = terminal::pad_to_width(words, kLineWidth - 5);
  words += ' ';
  platform::goto_xy(kBoxCol, kBoxTop);
  terminal::pipe_write(
      colour::kLightBlue + std::string(1, glyph::kDownSingleRightDouble) + std::string(2, glyph::kDoubleHorizontal) +
      colour::kLightCyan + terminal::with_literal_bars(words) + colour::kLightBlue +
      std::string(kLineWidth - 2 - words.size(), glyph::kDoubleHorizontal) + glyph::kDownSingleLeftDouble);
  for (int r = 0; r < kRows; ++r) {
    platform::goto_xy(kBoxCol, kBoxTop + 1 + r);
    terminal::pipe_write(std::string(1, glyph::kVertical) + terminal::spaces(kLineWidth) + glyph::kVertical);
  }
  platform::goto_xy(kBoxCol, kBoxTop + 1 + kRows);
  std::string bottom(kLineWidth, glyph::kHorizontal);
  if (!note.empty()) {
    const std::string text = " " + shown(note).substr(0, kLineWidth - 4) + " ";
    bottom.replace(1, text.size(), text);
  }
  terminal::pipe_write(glyph::kUpRight + terminal::with_literal_bars(bottom) + glyph::kUpLeft);
}

void draw_lines(const std::vector<BoxLine>& lines, int cursor, int window) {
  for (int r = 0; r < kRows; ++r) {
    const int at = window + r;
    platform::goto_xy(kBoxCol + 1, kBoxTop + 1 + r);
    if (at >= static_cast<int>(lines.size())) {
      terminal::pipe_write(terminal::spaces(kLineWidth));
      continue;
    }
    platform::set_highlight(at == cursor);
    terminal::pipe_write(
        (at == cursor ? colour::kLightRed : colour::kLightCyan) +
        terminal::with_literal_bars(terminal::pad_to_width(lines[static_cast<size_t>(at)].text, kLineWidth)));
    platform::set_highlight(false);
  }
}

// The box, until Left or Esc. After a record opened from it is left, the
// screen behind is drawn again and, where given, the lines made anew (a save
// there may have changed them).
void run_box(const std::function<std::string(size_t count)>& title_of, std::vector<BoxLine> lines,
             const DrawBehind& behind, const std::function<std::vector<BoxLine>()>& again) {
  int cursor = 0, window = 0;
  std::string note;
  std::string title = title_of(lines.size());
  draw_box(title, note);
  for (;;) {
    const int count = static_cast<int>(lines.size());
    cursor = std::clamp(cursor, 0, std::max(count - 1, 0));
    window = std::clamp(window, std::max(cursor - kRows + 1, 0), cursor);
    window = std::clamp(window, 0, std::max(count - kRows, 0));
    draw_lines(lines, cursor, window);
    const Key k = read_editor_key();
    if (!note.empty()) {
      note.clear();
      draw_box(title, note);
    }
    if (!k.extended) {
      if (k.code == kEsc) return;
      continue;
    }
    switch (k.code) {
      case platform::scan::Up: --cursor; break;
      case platform::scan::Down: ++cursor; break;
      case platform::scan::PgUp: cursor -= kStep; break;
      case platform::scan::PgDn: cursor += kStep; break;
      case platform::scan::Home: cursor = 0; break;
      case platform::scan::End: cursor = count - 1; break;
      case platform::scan::Left: return;
      case platform::scan::Right: {
        if (count == 0) break;
        const BoxLine chosen = lines[static_cast<size_t>(cursor)];
        note = open_record(chosen.kind, chosen.block, chosen.field);
        if (note.empty()) {
          behind();
          if (again) lines = again();
          title = title_of(lines.size());
        }
        draw_box(title, note);
        break;
      }
      default: break;
    }
  }
}

std::vector<BoxLine> referrer_lines(const fields::RecordHeader& record) {
  std::vector<BoxLine> lines;
  for (const fields::Referrer& r : fields::referrers(*g_references, record.kind, record.number))
    lines.push_back({shown(fields::record_title(r.header) + ": " + field_list(r.header.kind, r.fields)), r.header.kind,
                     r.block, first_field(r.fields)});
  return lines;
}

// The index, made by a scan when there is none yet or the files changed
// otherwise than by this run's saves.
void have_references() {
  if (g_references && fields::index_current(*g_references)) return;
  read_afresh();
  g_references.reset();
  g_references = fields::index_references(world_files());
}

std::string hit_line(const fields::Query& q, const fields::Hit& h) {
  std::string line = fields::record_title(h.header) + ": ";
  if (q.test == fields::QueryTest::Text) return shown(line + field_list(h.header.kind, h.fields));
  // A comparison: the field and its value.
  const updfile::Block& b =
      updfile::read_block(h.in_player_file ? updfile::kPlayerFile : updfile::kUpdateFile, h.block);
  const int table = h.header.kind;
  for (size_t i = 0; i < h.fields.size(); ++i) {
    const fields::Descriptor d = fields::descriptor(table, h.fields[i]);
    line += (i ? ", " : "") + d.name + " = " +
            std::to_string(fields::field_number(b, d, fields::character_base(h.header.kind)));
  }
  return shown(line);
}

// What went wrong reading the world, for the status row or the query line:
// the editor stays, with what is on its screen.
std::string failure(const platform::RunError& e) {
  return std::string("Cannot read the world: ") + platform::dos_error_text(e.code) + ": " + e.what;
}

// The query line: what the answer it took finds.
struct Asked {
  mutable std::vector<BoxLine> lines;
};

// A line that is no query, or finds nothing, is refused with the reason, and
// the line stays open to be mended.
std::string refusal_of_query(const std::string& line, const void* context) {
  const Asked& asked = *static_cast<const Asked*>(context);
  const fields::ParsedQuery parsed = fields::parse_query(line);
  if (!parsed.query) return parsed.error;
  asked.lines.clear();
  try {
    read_afresh();
    for (const fields::Hit& h : fields::search_world(*parsed.query, world_files()))
      asked.lines.push_back({hit_line(*parsed.query, h), h.header.kind, h.block, first_field(h.fields)});
  } catch (const platform::RunError& e) {
    asked.lines.clear();
    return failure(e);
  }
  if (asked.lines.empty()) return "Nothing found: " + shown(line);
  return {};
}

}  // namespace

std::string where_used(const fields::RecordHeader& record, const DrawBehind& behind) {
  std::vector<BoxLine> lines;
  try {
    have_references();
    lines = referrer_lines(record);
  } catch (const platform::RunError& e) {
    g_references.reset();
    return failure(e);
  }
  const std::string target = std::string(fields::kind_word(record.kind)) + " " + std::to_string(record.number);
  if (lines.empty()) return "Nothing refers to " + target;
  const std::string what = "What refers to " + fields::record_title(record);
  const auto title = [what](size_t count) { return what + " (" + std::to_string(count) + ")"; };
  run_box(title, std::move(lines), behind, [record] {
    try {
      have_references();
      return referrer_lines(record);
    } catch (const platform::RunError&) {
      g_references.reset();
      return std::vector<BoxLine>{};
    }
  });
  return "";
}

void search(const DrawBehind& behind) {
  platform::goto_xy(2, 23);
  terminal::pipe_write(colour::kWhite + terminal::pad_to_width(kQueryPrompt, kQueryRowWidth));
  const Asked asked;
  const std::string answer = value_entry(kQueryWidth, kPromptNone, refusal_of_query, &asked);
  if (editor_state().cancelled) return;
  behind();
  run_box([answer](size_t count) { return "Found " + std::to_string(count) + ": " + answer; }, std::move(asked.lines),
          behind, nullptr);
}

void block_written(const std::string& file, int32_t block) {
  if (!g_references) return;
  try {
    fields::reindex_block(*g_references, file, block);
  } catch (const platform::RunError&) {
    g_references.reset();  // made anew by the next where-used
  }
}

}  // namespace editor
