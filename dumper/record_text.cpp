#include "dumper/record_text.h"

#include "dumper/text_form.h"
#include "editor/field_forms.h"
#include "sorter/list_numbers.h"
#include "terminal/text.h"

namespace dumper {

namespace {

constexpr int kFirstPiece = 3;

bool is_number_width(uint8_t w) { return w == 1 || w == 2 || w == 4; }

bool pieces_in_a_row(int count) {
  for (int s = kFirstPiece; s <= count; ++s)
    if (editor::descriptor(editor::kTextsType, s).position != editor::kTextStart + editor::kTextPiece * (s - kFirstPiece))
      return false;
  return true;
}

bool plain_name(const std::string& name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ' || name.front() == '"' || name.front() == '#')
    return false;
  for (char c : name)
    if (static_cast<uint8_t>(c) < 32 || static_cast<uint8_t>(c) > 126) return false;
  return name.find(" = ") == std::string::npos && name.find("  ") == std::string::npos;
}

}  // namespace

int record_kind(BlockView block, bool player_file) {
  if (!updfile::is_record_start(block)) return 0;
  if (player_file) return sorter::list::Players;
  const int type = updfile::record_type(block);
  return updfile::is_known_type(type) ? type : 0;
}

int layout_table(int kind) { return kind == sorter::list::Players ? editor::kPlayerTable : kind; }

int character_base(int kind) { return kind == editor::kTextsType ? 32 : 0; }

Header record_header(BlockView block, int kind) {
  Header h;
  h.kind = kind;
  if (const std::optional<RecordKey> key = record_key(block, kind)) {
    h.number = key->number;
    h.name = key->name;
  } else {
    h.number = updfile::record_number(block);
    h.name = editor::display_form(block, editor::descriptor(layout_table(kind), 3), 0);
  }
  return h;
}

std::string header_line(const Header& h, int32_t block) {
  return std::string(kind_word(h.kind)) + " " + std::to_string(h.number) + " " + quote(h.name, 0) + " at block " +
         std::to_string(block);
}

std::string field_value(BlockView block, const editor::Descriptor& d, int base) {
  if (!editor::field_usable(d)) return "(unusable)";
  if (is_number_width(d.width)) return editor::display_form(block, d, base);
  return text_value(block.subspan(d.position - 1u, d.width), base);
}

JoinedText joined_text(BlockView block) {
  const int z = editor::text_terminator(block);  // 2049 when the text fills the block
  JoinedText t;
  const size_t first = editor::kTextStart - 1;
  t.text.assign(block.begin() + first, block.begin() + (z - 1));
  if (z + 1 <= updfile::kBlockSize) {
    const char after = static_cast<char>(block[static_cast<size_t>(z)]);  // position z + 1
    if (after != 0) t.tail = std::string(1, after);
  }
  return t;
}

std::vector<FieldLine> record_fields(BlockView block, int kind) {
  const int table = layout_table(kind);
  const int base = character_base(kind);
  const bool texts = kind == editor::kTextsType;
  if (texts) editor::apply_text_layout(editor::text_terminator(block));
  const int count = editor::field_count(table);
  const bool join = texts && count >= kFirstPiece && pieces_in_a_row(count);
  std::vector<FieldLine> lines;
  for (int s = 1; s <= count; ++s) {
    if (join && s == kFirstPiece) {
      const JoinedText t = joined_text(block);
      lines.push_back({kJoinedTextField, kJoinedText,
                       text_parts_value(t.text, t.tail.empty() ? Rest::Zeros : Rest::Tail, t.tail, base), 0});
      break;
    }
    const editor::Descriptor d = editor::descriptor(table, s);
    FieldLine f{s, d.name, field_value(block, d, base), 0};
    if (editor::field_usable(d) && is_number_width(d.width))
      f.list = referred_list(d, updfile::record_type(block), kind);
    lines.push_back(std::move(f));
  }
  return lines;
}

std::string field_name_text(const std::string& name) { return plain_name(name) ? name : quote(name, 0); }

std::string field_line(const FieldLine& f, const NameIndex* names) {
  std::string line = "  " + field_name_text(f.name) + " = " + f.value;
  if (names && f.list) line += "  -> " + reference_note(*names, f.list, terminal::text_to_number(f.value));
  return line;
}

}  // namespace dumper
