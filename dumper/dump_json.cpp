/*
 * Writes a record's block as one line of JSON and reads such lines back into text records and
 * fields. On the way out append_record_json takes the header and the field lines from the block
 * and sends each field through append_field. On the way in read_json_dump takes each line through
 * read_json_record, read_object and read_field, and passes a record on only when its whole line
 * was good. Strings keep their text form inside the JSON, so a backslash of the text form is
 * escaped a second time. The one state kept between calls is the cache in append_field_start.
 */
#include "dumper/dump_json.h"

#include <nlohmann/json.hpp>

#include <array>

#include "dumper/record_text.h"
#include "fields/text_form.h"
#include "sorter/list_numbers.h"
#include "terminal/text.h"
#include "updfile/framing.h"

namespace dumper {

namespace {

using nlohmann::json;

constexpr char kHex[] = "0123456789abcdef";

// A JSON string. What we put here is text form (printable ASCII and "·"),
// so only the quote and the backslash need escaping; control bytes are
// escaped all the same.
void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  size_t from = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // The cast matters where char is signed: the bytes of "·" would be negative there and count as
    // control bytes.
    const auto c = static_cast<uint8_t>(s[i]);
    if (c != '"' && c != '\\' && c >= 0x20) continue;
    // Bytes that need no escape are copied in runs; from marks the first one not yet written.
    out.append(s.data() + from, i - from);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
    from = i + 1;
  }
  out.append(s.data() + from, s.size() - from);
  out += '"';
}

// The text form without its quotes.
void append_text_form(std::string& out, std::string_view stored) {
  // A stored a"b is a\"b in text form, and JSON then escapes both the backslash and the quote,
  // giving a\\\"b.
  const std::string quoted = fields::quote(stored, 0);
  append_json_string(out, std::string_view(quoted).substr(1, quoted.size() - 2));
}

// `{"name":"PRICE","width":4,"value":`, the same for every record of a
// layout: kept per layout slot, with the name and width it was made for.
void append_field_start(std::string& out, int table, const FieldLine& f) {
  struct Kept {
    std::string name;
    int width = -1;
    std::string text;
  };
  // Shared by all calls for the life of the program and changed without a lock, so records must be
  // written from one thread.
  static std::array<std::array<Kept, fields::kMaxPlayerFields + 1>, updfile::kPlayerKind + 1> kept;
  // A table or descriptor number outside the array uses the local entry instead, whose text is
  // simply built anew on each call.
  const bool slot =
      table >= 1 && table <= updfile::kPlayerKind && f.descriptor >= 0 && f.descriptor <= fields::kMaxPlayerFields;
  Kept fresh;
  Kept& k = slot ? kept[static_cast<size_t>(table)][static_cast<size_t>(f.descriptor)] : fresh;
  // The width of -1 makes a new entry differ from a real field, so its text is built on first use.
  // Comparing the name and width also rebuilds it when a slot is used with another layout.
  if (k.width != f.width || k.name != f.name) {
    k.name = f.name;
    k.width = f.width;
    k.text = "{\"name\":";
    append_text_form(k.text, f.name);
    k.text += ",\"width\":" + std::to_string(f.width) + ",\"value\":";
  }
  out += k.text;
}

void append_field(std::string& out, int table, const FieldLine& f, const fields::NameIndex* names) {
  append_field_start(out, table, f);
  const std::string& v = f.value;
  // The display form decides the JSON type: this exact word becomes null, a value that starts with
  // a quote is a text, and anything else is written as a bare number.
  if (v == "(unusable)") {
    out += "null}";
    return;
  }
  if (v.empty() || v.front() != '"') {  // a number, as the display form writes it
    out += v;
    // Without a name index, or for a field that refers to no list, the refers_to key is left out
    // altogether; a number that has no name still gets the key, with a null name.
    if (names && f.list) {
      const fields::Referred r = fields::referred(*names, f.list, terminal::text_to_number(v));
      out += ",\"refers_to\":{\"kind\":";
      append_json_string(out, r.kind);
      out += ",\"number\":";
      out += std::to_string(r.number);
      out += ",\"name\":";
      if (r.name) append_text_form(out, *r.name);
      else out += "null";
      out += '}';
    }
    out += '}';
    return;
  }
  // A text: the quoted part, then what the field holds past its zero.
  const size_t close = v.rfind('"');
  // In "Axe" xy the closing quote is at 4, so the value is Axe and the rest is xy. Both are in
  // text form already, so they must not go through append_text_form, which would quote them again.
  append_json_string(out, std::string_view(v).substr(1, close - 1));
  out += ",\"rest\":";
  const std::string_view rest = std::string_view(v).substr(close + 1);
  if (rest.empty()) out += "null";
  else append_json_string(out, rest.substr(1));  // after the space
  out += '}';
}

// Stored bytes from a string in text form (no quotes around it).
bool from_text_form(const std::string& s, std::string& stored, std::string& error) {
  const std::string quoted = "\"" + s + "\"";
  const fields::Unquoted u = fields::unquote(quoted, 0, 0);
  // The added quotes must be the outer ones: in a"b the inner quote ends the text at 3 of 5
  // characters, which is refused here.
  if (!u.ok || u.end != quoted.size()) {
    error = u.ok ? "a quote in a text is written \\\"" : u.error;
    return false;
  }
  stored = u.stored;
  return true;
}

// A text value's quoted form for the loader: the string may hold no quote
// of its own (a bare quote would end the text there).
bool quoted_value(const std::string& s, std::string& quoted, std::string& error) {
  // Only checks the escapes and leaves them as written, unlike from_text_form, which turns them
  // into stored bytes.
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') {
      error = "a quote in a text is written \\\"";
      return false;
    }
    if (s[i] != '\\') continue;
    // Steps over the escaped character, so \" passes. A backslash at the very end would escape the
    // closing quote added below.
    if (++i == s.size()) {
      error = "the text ends in a lone backslash";
      return false;
    }
  }
  quoted = "\"" + s + "\"";
  return true;
}

std::string type_error(const char* key, const char* wanted) { return std::string("\"") + key + "\" must be " + wanted; }

// Leaves error untouched when all keys are known; read_field relies on that to tell its two
// refers_to failures apart.
bool only_keys(const json& o, std::initializer_list<const char*> keys, std::string& error) {
  for (auto it = o.begin(); it != o.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) {
      error = "unknown key \"" + it.key().substr(0, 40) + "\"";
      return false;
    }
  }
  return true;
}

bool whole_number(const json& j, int64_t lo, int64_t hi, int64_t& out) {
  // The parser holds numbers without a minus sign as unsigned, so the upper bound is compared
  // before the cast: 18446744073709551615 would otherwise turn into -1. A value written 3.0 is a
  // float to the parser and is refused further down.
  if (j.is_number_unsigned()) {
    const uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(hi)) return false;
    out = static_cast<int64_t>(u);
    return true;
  }
  if (!j.is_number_integer()) return false;
  out = j.get<int64_t>();
  return out >= lo && out <= hi;
}

bool read_field(const json& j, TextField& f, std::string& error) {
  if (!j.is_object()) {
    error = "a field is an object {\"name\":...,\"value\":...}";
    return false;
  }
  if (!only_keys(j, {"name", "width", "value", "rest", "refers_to"}, error)) return false;
  const auto name = j.find("name");
  if (name == j.end() || !name->is_string()) {
    error = "a field's " + type_error("name", "a string");
    return false;
  }
  if (!from_text_form(name->get<std::string>(), f.name, error)) {
    error = "the field's name: " + error;
    return false;
  }
  // The width is checked for its type but not kept, so changing it in a dump changes nothing in
  // the field.
  if (const auto w = j.find("width"); w != j.end() && !w->is_number_integer() && !w->is_null()) {
    error = f.name + ": " + type_error("width", "a number");
    return false;
  }
  const auto value = j.find("value");
  const auto rest = j.find("rest");
  const auto refers = j.find("refers_to");
  if (rest != j.end() && !rest->is_null() && !rest->is_string()) {
    error = f.name + ": " + type_error("rest", "a string or null");
    return false;
  }
  const bool has_rest = rest != j.end() && rest->is_string();
  // What refers_to names, as the text's note after "->": `spell "Mend Flesh"`.
  if (refers != j.end() && !refers->is_null()) {
    if (!refers->is_object() || !only_keys(*refers, {"kind", "number", "name"}, error)) {
      // An empty error means that refers_to was no object, since only_keys would have set one.
      // This needs error to be empty when read_field is called.
      if (error.empty()) error = "\"refers_to\" is an object {\"kind\":...,\"name\":...}";
      error = f.name + ": " + error;
      return false;
    }
    const auto kind = refers->find("kind");
    const auto named = refers->find("name");
    // Only the kind and the name make up the note. The number inside refers_to is accepted but not
    // read.
    if (kind != refers->end() && kind->is_string()) f.note = kind->get<std::string>();
    if (named != refers->end() && named->is_string()) {
      std::string stored;
      if (!from_text_form(named->get<std::string>(), stored, error)) {
        error = f.name + ": the name it refers to: " + error;
        return false;
      }
      f.note += (f.note.empty() ? "" : " ") + fields::quote(stored, 0);
    }
  }
  // A missing value is no error: with a note the field is left to be found by the name it refers
  // to.
  if (value == j.end() || value->is_null()) {
    if (has_rest) {
      error = f.name + ": \"rest\" goes with a text value";
      return false;
    }
    // No value: given by the name it refers to, or a field the editor
    // cannot change.
    if (f.note.empty()) f.value = "(unusable)";
    return true;
  }
  if (value->is_number()) {
    int64_t n = 0;
    // Fractions and numbers beyond 64 signed bits are refused here, not rounded.
    if (!whole_number(*value, INT64_MIN, INT64_MAX, n)) {
      error = f.name + ": a number value is a whole number";
      return false;
    }
    if (has_rest) {
      error = f.name + ": \"rest\" goes with a text value";
      return false;
    }
    f.value = std::to_string(n);
    return true;
  }
  if (!value->is_string()) {
    error = f.name + ": " + type_error("value", "a number, a string or null");
    return false;
  }
  if (!quoted_value(value->get<std::string>(), f.value, error)) {
    error = f.name + ": " + error;
    return false;
  }
  // Puts back the single space that append_field takes off: the value Axe with the rest xy becomes
  // "Axe" xy again. An empty rest adds nothing.
  if (has_rest && !rest->get<std::string>().empty()) f.value += " " + rest->get<std::string>();
  return true;
}

bool read_object(const json& j, int line_number, TextRecord& r, std::vector<TextField>& fields, std::string& error) {
  if (!j.is_object()) {
    error = "a line holds one record, a JSON object";
    return false;
  }
  if (!only_keys(j, {"kind", "number", "name", "block", "file", "fields"}, error)) return false;
  const auto kind = j.find("kind");
  r.kind = kind != j.end() && kind->is_string() ? fields::kind_of_word(kind->get<std::string>()) : 0;
  if (!r.kind) {
    error = "\"kind\" must be a record kind (race class room shop item spell monster message text action player)";
    return false;
  }
  int64_t n = 0;
  const auto number = j.find("number");
  if (number == j.end() || !whole_number(*number, INT16_MIN, INT16_MAX, n)) {
    error = "\"number\" must be a record number from -32768 to 32767";
    return false;
  }
  r.number = static_cast<int16_t>(n);
  const auto block = j.find("block");
  if (block == j.end() || !whole_number(*block, 1, INT32_MAX, n)) {
    error = "\"block\" must be a block number from 1";
    return false;
  }
  r.block = static_cast<int32_t>(n);
  // The record's name is only checked for its form and then dropped; it does not reach r.
  if (const auto name = j.find("name"); name != j.end()) {
    std::string stored;
    if (!name->is_string()) {
      error = type_error("name", "a string");
      return false;
    }
    if (!from_text_form(name->get<std::string>(), stored, error)) {
      error = "the record's name: " + error;
      return false;
    }
  }
  if (const auto file = j.find("file"); file != j.end()) {
    // The file follows from the kind: a player belongs to the player file, the other kinds to the
    // update file.
    const char* wanted = r.kind == updfile::kPlayerKind ? updfile::kPlayerFile : updfile::kUpdateFile;
    if (!file->is_string() || file->get<std::string>() != wanted) {
      error = "\"file\" of a " + std::string(fields::kind_word(r.kind)) + " is \"" + wanted + "\"";
      return false;
    }
  }
  r.line = line_number;
  const auto list = j.find("fields");
  // A record without a fields key is valid and simply has no fields.
  if (list == j.end()) return true;
  if (!list->is_array()) {
    error = type_error("fields", "an array");
    return false;
  }
  fields.reserve(list->size());
  for (const json& f : *list) {
    TextField tf;
    tf.line = line_number;
    // Fields read before a bad one stay in the list, so the caller must drop the whole list on
    // failure.
    if (!read_field(f, tf, error)) return false;
    fields.push_back(std::move(tf));
  }
  return true;
}

// nlohmann's message without its prefix: "syntax error while parsing ...".
std::string parse_message(const json::parse_error& e) {
  std::string what = e.what();
  const size_t at = what.find("] ");
  if (at != std::string::npos) what = what.substr(at + 2);
  const size_t lead = what.find("parse error at line 1, ");
  if (lead != std::string::npos) what = what.substr(lead + 23);
  return "not JSON: " + what;
}

}  // namespace

void append_record_json(std::string& out, updfile::BlockView block, int kind, int32_t n, std::string_view file,
                        const fields::NameIndex* names) {
  const Header h = record_header(block, kind);
  out += "{\"kind\":";
  append_json_string(out, fields::kind_word(kind));
  out += ",\"number\":";
  out += std::to_string(h.number);
  out += ",\"name\":";
  append_text_form(out, h.name);
  out += ",\"block\":";
  out += std::to_string(n);
  out += ",\"file\":";
  append_json_string(out, file);
  out += ",\"fields\":[";
  bool first = true;
  for (const FieldLine& f : record_fields(block, kind)) {
    if (!first) out += ',';
    first = false;
    append_field(out, kind, f, names);  // the layout table of a kind is its number
  }
  out += "]}\n";
}

// Fields are added to the list without clearing it, so the caller empties it between records.
bool read_json_record(std::string_view line, int line_number, TextRecord& record, std::vector<TextField>& fields,
                      std::string& error) {
  json j;
  try {
    j = json::parse(line);
  } catch (const json::parse_error& e) {
    error = parse_message(e);
    return false;
  }
  return read_object(j, line_number, record, fields, error);
}

void read_json_dump(TextLines& text, const DumpParts& to) {
  int number = 0;
  std::string_view line;
  bool too_long = false;
  std::vector<TextField> fields;
  while (text.next(line, too_long)) {
    // Blank and overlong lines are counted too, so the numbers in the messages match the lines of
    // the dump.
    ++number;
    if (too_long) {
      to.error({number, "a line of more than " + std::to_string(text.longest()) + " bytes, longer than any record"});
      continue;
    }
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    TextRecord r;
    std::string error;
    fields.clear();
    if (!read_json_record(line, number, r, fields, error)) {
      to.error({number, error});
      continue;
    }
    // The record goes out before its fields, and only after the whole line was read: a bad line
    // yields its error and nothing else, and reading goes on with the next one.
    to.record(r);
    for (const TextField& f : fields) to.field(f);
  }
}

}  // namespace dumper
