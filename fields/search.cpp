/*
 * Reads a one-line query into a Query and runs it over the blocks of the update file and then the
 * player file. parse_query settles the kind, the test and the letter case once, so the matching
 * code can compare without converting the query again. Both search_world and matching_fields end
 * in add_matches, which keeps a file-wide search and a check of one record in agreement. The
 * layouts decide whether a line is a comparison or plain text, so they must be loaded before a
 * query is parsed.
 */
#include "fields/search.h"

#include <algorithm>
#include <charconv>

#include "fields/field_forms.h"
#include "sorter/list_numbers.h"
#include "terminal/text.h"
#include "updfile/block_store.h"

namespace fields {

namespace {

constexpr const char* kHowToAsk = "Type a text to find, or FIELD = N, FIELD > N, FIELD < N";

bool is_number_width(uint8_t w) { return w == 1 || w == 2 || w == 4; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The whole text in lower case (terminal::lower_case keeps 255 characters,
// and a texts record's text is longer).
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

// A layout's field name against a query's (upper case, trimmed), with no copy.
bool names_field(std::string_view layout_name, std::string_view wanted) {
  const std::string_view name = trimmed(layout_name);
  if (name.size() != wanted.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (upper(name[i]) != wanted[i]) return false;
  return true;
}

// A number as the editor reads one, but all of it: an optional sign, then
// decimal digits or "$" and hexadecimal digits, within 32 signed bits.
std::optional<int32_t> whole_number(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  // from_chars takes a minus sign of its own, so without this test "--5" would be read as 5.
  if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
  // 64 bits hold the magnitude before the sign is applied: -2147483648 passes, although 2147483648
  // alone does not fit in 32 bits. For the same reason $80000000 is refused and not read as a
  // negative number.
  int64_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n, base);
  // Stopping short of the end is a failure too, so "12x" is no number.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  if (negative) n = -n;
  if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(n);
}

// What the layouts of the kinds searched hold under a name.
struct FieldsNamed {
  bool any = false;
  bool number = false;
};

FieldsNamed fields_named(std::string_view wanted, int kind) {
  FieldsNamed found;
  // Kind 0 walks the kinds from 1 through the players; another kind makes the loop run once.
  for (int k = kind ? kind : 1; k <= (kind ? kind : sorter::list::Players); ++k) {
    const int table = k;
    for (int s = 1; s <= field_count(table); ++s) {
      const Descriptor d = descriptor(table, s);
      if (!names_field(d.name, wanted)) continue;
      found.any = true;
      // The same name can be text in one kind and a number in another. One usable number field is
      // enough to allow the comparison, and add_matches passes over the text ones.
      found.number = found.number || (is_number_width(d.width) && field_usable(d));
    }
  }
  return found;
}

std::string in_kind(int kind) { return kind ? " in " + std::string(kind_word(kind)) + " records" : ""; }

ParsedQuery refused(std::string why) { return {std::nullopt, std::move(why)}; }

// Only the shown side is lowered during the comparison, so wanted must already be lower case, as
// parse_query leaves it.
bool holds_text(std::string_view shown, std::string_view wanted) {
  if (wanted.size() > shown.size()) return false;
  const auto hit = std::search(shown.begin(), shown.end(), wanted.begin(), wanted.end(),
                               [](char a, char b) { return lower(a) == b; });
  return hit != shown.end();
}

bool compares(QueryTest t, int32_t value, int32_t number) {
  switch (t) {
    case QueryTest::Equal: return value == number;
    case QueryTest::Greater: return value > number;
    case QueryTest::Less: return value < number;
    case QueryTest::Text: break;
  }
  return false;
}

// The record's matching fields; the texts layout is fitted to the block here.
void add_matches(std::vector<int>& out, const Query& q, updfile::BlockView block, int kind) {
  if (q.kind && q.kind != kind) return;
  const int base = character_base(kind);
  const RecordLayout layout = layout_of(kind, block);
  const bool joined = text_pieces_joined(layout);
  const bool text = q.test == QueryTest::Text;
  const int count = field_count(layout);
  for (int s = 1; s <= count; ++s) {
    // From the first text piece on, the pieces are searched as one text, so a phrase that runs
    // across two pieces is found. It gives one kJoinedTextField hit, and the loop ends so that the
    // pieces are not reported again.
    if (joined && s >= kFirstTextPiece) {
      const int z = text_terminator(block);
      const auto first = static_cast<size_t>(kTextStart - 1);
      // Offsets count from 1 and the end is exclusive, so the terminator itself stays out. The min
      // keeps the end at the block size when the terminator lies beyond the block.
      const auto end = static_cast<size_t>(std::min<int>(z, updfile::kBlockSize + 1) - 1);
      if (text && holds_text(shown_text(block.subspan(first, end - first), base), q.text))
        out.push_back(kJoinedTextField);
      break;
    }
    const Descriptor d = descriptor(layout, s);
    if (!field_usable(d)) continue;
    // Width separates numbers from text: a text query passes over fields of 1, 2 or 4 bytes, and a
    // comparison passes over the others.
    if (is_number_width(d.width)) {
      if (!text && names_field(d.name, q.field) && compares(q.test, field_number(block, d, base), q.number))
        out.push_back(s);
    } else if (text && holds_text(display_form(block, d, base), q.text)) {
      out.push_back(s);
    }
  }
}

void search_file(std::vector<Hit>& hits, const Query& q, const std::string& path, bool in_player_file) {
  if (path.empty()) return;
  // A query for one kind needs one file: items skip the player file, and players skip the update
  // file.
  if (q.kind && (q.kind == sorter::list::Players) != in_player_file) return;
  const updfile::ScanInOrder in_order;
  const int32_t count = updfile::block_count(path);
  std::vector<int> fields;
  for (int32_t n = in_player_file ? updfile::kFirstPlayerBlock : 1; n <= count; ++n) {
    const updfile::Block& b = updfile::read_block(path, n);
    const int kind = record_kind(b, in_player_file);
    if (!kind) continue;
    // The vector is reused from block to block and copied into a hit, so it must be emptied before
    // the next record.
    fields.clear();
    add_matches(fields, q, b, kind);
    if (!fields.empty()) hits.push_back({in_player_file, n, record_header(b, kind), fields});
  }
}

}  // namespace

ParsedQuery parse_query(std::string_view line) {
  Query q;
  std::string_view rest = trimmed(line);
  if (const size_t colon = rest.find(':'); colon != std::string_view::npos) {
    // The part before a colon is taken off only when it names a record kind. In "note: sword" the
    // colon stays, and the whole line is searched as text.
    if (const int kind = kind_of_word(lowered(trimmed(rest.substr(0, colon))))) {
      q.kind = kind;
      rest = trimmed(rest.substr(colon + 1));
    }
  }
  if (rest.empty()) return refused(kHowToAsk);

  // An operator in first place has no field name before it, so "=5" is searched as text. The first
  // operator splits the line: "PRICE >= 500" leaves "= 500" as the value, which is refused as no
  // number if PRICE is a number field.
  if (const size_t op = rest.find_first_of("=<>"); op != std::string_view::npos && op > 0) {
    const std::string field = terminal::upper_case(trimmed(rest.substr(0, op)));
    const std::string_view value = trimmed(rest.substr(op + 1));
    const std::optional<int32_t> number = whole_number(value);
    const FieldsNamed named = fields_named(field, q.kind);
    if (named.number) {
      if (!number)
        return refused(value.empty() ? field + " " + rest[op] + " needs a number"
                                     : "\"" + std::string(value) + "\" is not a number");
      q.test = rest[op] == '=' ? QueryTest::Equal : rest[op] == '>' ? QueryTest::Greater : QueryTest::Less;
      q.field = field;
      q.number = *number;
      return {q, {}};
    }
    if (named.any) return refused(field + " holds text, not a number: type the text alone to find it");
    // A number after an unknown name is taken for a mistyped comparison. Without a number, as in
    // "a = b", the line falls through and is searched as text.
    if (number) return refused("No field named " + field + in_kind(q.kind));
  }
  q.text = lowered(rest);
  return {q, {}};
}

std::vector<int> matching_fields(const Query& q, updfile::BlockView block, int kind) {
  std::vector<int> out;
  add_matches(out, q, block, kind);
  return out;
}

std::vector<Hit> search_world(const Query& q, const WorldFiles& files) {
  std::vector<Hit> hits;
  search_file(hits, q, files.update_path, false);
  search_file(hits, q, files.player_path, true);
  return hits;
}

std::string field_name_of(int kind, int descriptor_number) {
  if (descriptor_number == kJoinedTextField) return kJoinedTextName;
  return descriptor(kind, descriptor_number).name;
}

}  // namespace fields
