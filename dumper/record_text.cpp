/*
 * Turns one record's block into text: a header line with its title and block number, then a line
 * for each field. record_fields walks the kind's layout and yields FieldLines, their values
 * written through value_form and append_value, or through joined_text for the pieces of a text.
 * append_field_line then spells a FieldLine out, quoting a name that is not plain and adding a
 * note where the value refers to a list.
 */
#include "dumper/record_text.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "fields/field_forms.h"
#include "fields/lookup_rules.h"
#include "fields/text_form.h"
#include "platform/le.h"
#include "terminal/text.h"

namespace dumper {

namespace {

// Printable ASCII with no space at either end, no two spaces and no " = "
// in it, and not beginning like a quoted name or a comment. (A space is never
// the last byte here, so the two bytes after one are in the name or its end.)
bool plain_name(const std::string& name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ' || name.front() == '"' || name.front() == '#')
    return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<uint8_t>(name[i]);
    if (c < 32 || c > 126) return false;
    if (c == ' ' && (name[i + 1] == ' ' || (name[i + 1] == '=' && name[i + 2] == ' '))) return false;
  }
  return true;
}

void append_field_name(std::string& out, const std::string& name) {
  if (plain_name(name)) out += name;
  else out += fields::quote(name, 0);
}

void append_number(std::string& out, int32_t n) {
  // Twelve bytes hold the longest value, -2147483648, which takes 11. to_chars writes no zero at
  // the end, so the length comes from the pointer it returns.
  char digits[12];
  out.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits));
}

}  // namespace

// record_words (world_compare.cpp) cuts this line at its last " at block ", so a change to that
// wording must be made there too.
void append_header_line(std::string& out, const Header& h, int32_t block) {
  out += fields::record_title(h);
  out += " at block ";
  append_number(out, block);
}

std::string header_line(const Header& h, int32_t block) {
  std::string out;
  append_header_line(out, h, block);
  return out;
}

// Numbers as the editor's display form shows them: 1 byte unsigned, 2 and
// 4 bytes signed; texts quoted (fields/text_form).
ValueForm value_form(const fields::Descriptor& d) {
  if (!fields::field_usable(d)) return ValueForm::Unusable;
  switch (d.width) {
    case 1: return ValueForm::Byte;
    case 2: return ValueForm::Short;
    case 4: return ValueForm::Long;
    default: return ValueForm::Text;
  }
}

// The form must be the one value_form gives for this same descriptor: the width of a number is not
// looked at again here.
int32_t append_value(std::string& out, updfile::BlockView block, const fields::Descriptor& d, ValueForm form,
                     int base) {
  const size_t q = d.position - 1u;
  int32_t n = 0;
  switch (form) {
    case ValueForm::Unusable: out += "(unusable)"; return 0;
    case ValueForm::Byte: n = platform::get_u8(block, q); break;
    case ValueForm::Short: n = platform::get_i16(block, q); break;
    case ValueForm::Long: n = platform::get_i32(block, q); break;
    case ValueForm::Text: fields::append_text_value(out, block.subspan(q, d.width), base); return 0;
  }
  append_number(out, n);
  return n;
}

int32_t append_field_value(std::string& out, updfile::BlockView block, const fields::Descriptor& d, int base) {
  return append_value(out, block, d, value_form(d), base);
}

std::string field_value(updfile::BlockView block, const fields::Descriptor& d, int base) {
  std::string out;
  append_field_value(out, block, d, base);
  return out;
}

JoinedText joined_text(updfile::BlockView block) {
  const int z = fields::text_terminator(block);  // 2049 when the text fills the block
  JoinedText t;
  const size_t first = fields::kTextStart - 1;
  // z counts from 1 like a position, so with z = 30 the text is offsets 22 to 28, 7 bytes, and the
  // tail is looked for at offset 30. With z = 2049 the text runs to the block's end and there is
  // no tail.
  t.text.assign(block.begin() + first, block.begin() + (z - 1));
  if (z + 1 <= updfile::kBlockSize) {
    const char after = static_cast<char>(block[static_cast<size_t>(z)]);  // position z + 1
    if (after != 0) t.tail = std::string(1, after);
  }
  return t;
}

std::vector<FieldLine> record_fields(updfile::BlockView block, int kind, FieldValues values) {
  const int table = kind;  // a kind's layout table has its number
  const int base = fields::character_base(kind);
  const fields::RecordLayout layout = fields::layout_of(kind, block);
  const int count = fields::field_count(layout);
  const bool join = fields::text_pieces_joined(layout);
  std::vector<FieldLine> lines;
  // A negative count would turn into a huge size_t and make reserve throw; the loop below simply
  // does not run for it.
  lines.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int s = 1; s <= count; ++s) {
    if (join && s == fields::kFirstTextPiece) {
      std::string value;
      if (values == FieldValues::With) {
        const JoinedText t = joined_text(block);
        value =
            fields::text_parts_value(t.text, t.tail.empty() ? fields::Rest::Zeros : fields::Rest::Tail, t.tail, base);
      }
      // The width runs from the text's start to the end of the last piece: a last piece at
      // position 223 with width 100 gives 223 + 100 - 23 = 300.
      const fields::Descriptor last = fields::descriptor(layout, count);
      lines.push_back(
          {kJoinedTextField, kJoinedText, std::move(value), 0, last.position + last.width - fields::kTextStart});
      break;
    }
    const fields::Descriptor d = fields::descriptor(layout, s);
    FieldLine f{s, d.name, values == FieldValues::With ? field_value(block, d, base) : std::string(), 0, d.width};
    // Only usable numbers get a list, which is what lets append_field_line read the value back as
    // a number.
    if (fields::field_usable(d) && fields::is_number_width(d.width))
      f.list = fields::slot_referred_list(table, s, d, updfile::record_type(block), kind);
    lines.push_back(std::move(f));
  }
  return lines;
}

std::string field_name_text(const std::string& name) { return plain_name(name) ? name : fields::quote(name, 0); }

// Spells the same start that append_field_line writes piece by piece, so a change to the spaces or
// the equals sign belongs in both.
std::string field_line_prefix(const std::string& name) { return "  " + field_name_text(name) + " = "; }

void append_field_line(std::string& out, const FieldLine& f, const fields::NameIndex* names) {
  out += "  ";
  append_field_name(out, f.name);
  out += " = ";
  out += f.value;
  if (names && f.list) {
    out += "  -> ";
    out += fields::reference_note(*names, f.list, terminal::text_to_number(f.value));
  }
}

std::string field_line(const FieldLine& f, const fields::NameIndex* names) {
  std::string line;
  append_field_line(line, f, names);
  return line;
}

}  // namespace dumper
