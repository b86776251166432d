// One record as text: its header line and its field lines, as gvdump writes
// them and gvload compares them. The layouts are the editor's, loaded.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fields/layout.h"
#include "fields/names.h"

namespace dumper {

constexpr const char* kJoinedText = fields::kJoinedTextName;  // the line of a texts record's pieces joined
constexpr int kJoinedTextField = fields::kJoinedTextField;    // its descriptor number in a FieldLine

// A record's kind and header: the field rules' (fields/names.h), which
// where-used and the search share with the dump.
using fields::record_header;
using fields::record_kind;
using Header = fields::RecordHeader;
std::string header_line(const Header& h, int32_t block);
// The same, appended to out.
void append_header_line(std::string& out, const Header& h, int32_t block);

struct FieldLine {
  int descriptor = 0;  // 1-based; kJoinedTextField for a texts record's text
  std::string name;    // the layout's name, as stored
  std::string value;   // the value as written (no note)
  int list = 0;        // for a number that refers to a list: the list
  int width = 0;       // the bytes it covers (TEXT: all its pieces)
};
// The record's fields in layout order. For texts, the text layout rule is
// applied to the block first and the pieces are one line, TEXT, when they
// lie one after another as the rule expects.
// Without values, a FieldLine's value is left empty: for a reader that
// needs the names, places and lists of the fields alone.
enum class FieldValues { With, Without };
std::vector<FieldLine> record_fields(updfile::BlockView block, int kind, FieldValues values = FieldValues::With);
// A field's value (as in FieldLine::value).
std::string field_value(updfile::BlockView block, const fields::Descriptor& d, int base);
// The same, appended to out; a number's value is also given back (0 for a
// text or an unusable field), for the name of what it refers to.
int32_t append_field_value(std::string& out, updfile::BlockView block, const fields::Descriptor& d, int base);
// How a descriptor's value is written, worked out once for a writer that
// writes the same slot again and again, and the value so written.
enum class ValueForm { Unusable, Byte, Short, Long, Text };
ValueForm value_form(const fields::Descriptor& d);
int32_t append_value(std::string& out, updfile::BlockView block, const fields::Descriptor& d, ValueForm form, int base);

// The field's name as written: as it is, or quoted where it is not plain.
std::string field_name_text(const std::string& name);
// "  NAME = ", the start of the field's line.
std::string field_line_prefix(const std::string& name);
// "  NAME = VALUE", with "  -> note" when names are given and it refers.
std::string field_line(const FieldLine& f, const fields::NameIndex* names);
// The same, appended to out.
void append_field_line(std::string& out, const FieldLine& f, const fields::NameIndex* names);

// The bytes of a texts record's TEXT: from position 23 to its terminator, and
// the one byte after it that the last piece holds.
struct JoinedText {
  std::string text;
  std::string tail;  // at most one byte
};
JoinedText joined_text(updfile::BlockView block);

}  // namespace dumper
