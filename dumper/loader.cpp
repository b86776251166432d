#include "dumper/loader.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>

#include "dumper/record_text.h"
#include "fields/field_forms.h"
#include "fields/names.h"
#include "fields/text_form.h"
#include "platform/journal.h"
#include "platform/tty.h"
#include "sorter/list_numbers.h"
#include "sorter/name_list.h"
#include "terminal/text.h"
#include "updfile/block_store.h"

namespace dumper {

namespace {

constexpr size_t kTextFirst = fields::kTextStart - 1;  // offset of position 23
constexpr size_t kTextRoom = updfile::kBlockSize - kTextFirst;

// The bytes one line of the text gives a field: where, and what.
struct Given {
  int line = 0;
  const FieldLine* field = nullptr;
  size_t offset = 0;
  std::string bytes;
};

struct Context {
  LoadPlan plan;
  std::optional<bool> players_there;             // asked once
  std::map<std::pair<bool, int32_t>, int> seen;  // (players, block) -> line
  std::map<int, std::vector<sorter::ListEntry>> lists;
  // Where a number is stored the editor's way before its bytes are taken:
  // the store writes the field's width bytes, so what else it holds is
  // never read.
  updfile::Block scratch{};

  void error(int line, std::string what) { plan.errors.push_back({line, std::move(what)}); }

  bool has_players() {
    if (!players_there) players_there = terminal::file_exists(updfile::kPlayerFile);
    return *players_there;
  }
};

std::string described(const Header& h) { return header_line(h, 0).substr(0, header_line(h, 0).rfind(" at block ")); }

// A number as the field's width holds it: 0-255 in one byte, -32768-32767 in
// two, any signed 32-bit number in four; decimal, or "$" and hexadecimal.
std::optional<int32_t> read_number(const std::string& text, uint8_t width, std::string& error) {
  std::string_view s = text;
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
  int64_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n, base);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || s.front() == '-' || s.front() == '+') {
    error = "\"" + text + "\" is not a number";
    return std::nullopt;
  }
  if (negative) n = -n;
  const int64_t lo = width == 1 ? 0 : width == 2 ? INT16_MIN : INT32_MIN;
  const int64_t hi = width == 1 ? 255 : width == 2 ? INT16_MAX : INT32_MAX;
  if (n < lo || n > hi) {
    error = text + " is out of range for a field of " + std::to_string(width) + (width == 1 ? " byte" : " bytes") +
            " (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
    return std::nullopt;
  }
  return static_cast<int32_t>(n);
}

// `spell "Mend Flesh"` (a number before the name is allowed and ignored):
// the record number of the one entry of that name in the field's name list.
std::optional<int16_t> number_by_name(Context& c, const TextField& tf, int list, std::string& error) {
  const size_t quote_at = tf.note.find('"');
  if (quote_at == std::string::npos) {
    error = tf.name + ": give a value, or a name: -> " + std::string(fields::kind_word(list)) + " \"NAME\"";
    return std::nullopt;
  }
  std::string kind(tf.note.substr(0, quote_at));
  while (!kind.empty() && kind.back() == ' ') kind.pop_back();
  const size_t last_space = kind.rfind(' ');
  if (last_space != std::string::npos && kind.find_first_not_of("-0123456789", last_space + 1) == std::string::npos)
    kind.resize(last_space);
  if (kind != fields::kind_word(list)) {
    error = tf.name + " refers to " + std::string(fields::kind_word(list)) + " records, not to \"" + kind + "\"";
    return std::nullopt;
  }
  const fields::Unquoted name = fields::unquote(tf.note, quote_at, 0);
  if (!name.ok) {
    error = tf.name + ": the name: " + name.error;
    return std::nullopt;
  }
  if (!c.lists.count(list)) {
    if (!sorter::list_files_exist(list)) {
      error = tf.name + ": the name list " + sorter::list_file_name(list) + " is missing: run gvsort, or give the number";
      return std::nullopt;
    }
    sorter::ListReader r = sorter::open_list(list);
    std::vector<sorter::ListEntry> entries;
    for (int32_t p = 0; p < r.count; ++p) entries.push_back(sorter::read_entry(r, p));
    c.lists[list] = std::move(entries);
  }
  const std::string wanted = terminal::pad_to_width(name.stored, sorter::kListNameWidth);
  std::vector<int16_t> found;
  for (const sorter::ListEntry& e : c.lists[list])
    if (e.name == wanted) found.push_back(e.number);
  if (found.size() == 1) return found.front();
  error = tf.name + ": " +
          (found.empty() ? "no " + std::string(fields::kind_word(list)) + " is named " + fields::quote(name.stored, 0)
                         : std::to_string(found.size()) + " entries are named " + fields::quote(name.stored, 0) +
                               ": give the number") +
          " in " + sorter::list_file_name(list);
  return std::nullopt;
}

// The bytes the text gives a texts record's TEXT: the text from position 23,
// its zero, and the byte after it that the last piece holds.
bool joined_text_bytes(const TextField& tf, Given& g, std::string& error) {
  const fields::TextParts p = fields::parse_text_parts(tf.value, fields::character_base(fields::kTextsType));
  if (!p.ok) {
    error = tf.name + ": " + p.error;
    return false;
  }
  if (p.rest == fields::Rest::Padded || p.tail.size() > 1 || p.text.size() > kTextRoom ||
      (p.text.size() == kTextRoom && !p.tail.empty())) {
    error = tf.name + ": a text holds up to " + std::to_string(kTextRoom) +
            " bytes and after its end one byte at most (tail HH)";
    return false;
  }
  g.offset = kTextFirst;
  g.bytes = p.text;
  if (g.bytes.size() < kTextRoom) g.bytes += '\0';
  if (g.bytes.size() < kTextRoom) g.bytes += p.tail.empty() ? '\0' : p.tail[0];
  return true;
}

// The bytes one field line gives its field, or an error.
bool given_bytes(Context& c, const TextField& tf, const FieldLine& fl, int kind, Given& g, std::string& error) {
  if (fl.descriptor == kJoinedTextField) return joined_text_bytes(tf, g, error);
  const fields::Descriptor d = fields::descriptor(kind, fl.descriptor);
  if (!fields::field_usable(d)) {
    if (tf.value == "(unusable)") return true;
    error = tf.name + " cannot be changed: the editor lists it with an empty value";
    return false;
  }
  g.offset = d.position - 1u;
  updfile::Block& scratch = c.scratch;
  if (fields::is_number_width(d.width)) {
    if (tf.value.empty()) {
      if (!fl.list) {
        error = tf.name + " refers to no list: give its value";
        return false;
      }
      const std::optional<int16_t> n = number_by_name(c, tf, fl.list, error);
      if (!n) return false;
      fields::store_picked(scratch, d, static_cast<uint16_t>(*n));
    } else {
      const std::optional<int32_t> n = read_number(tf.value, d.width, error);
      if (!n) {
        error = tf.name + ": " + error;
        return false;
      }
      fields::store_number(scratch, d, *n);
    }
    g.bytes.assign(scratch.begin() + g.offset, scratch.begin() + g.offset + d.width);
    return true;
  }
  const fields::FieldBytes f = fields::parse_text_value(tf.value, fields::character_base(kind), d.width);
  if (!f.ok) {
    error = tf.name + ": " + f.error;
    return false;
  }
  g.bytes = f.bytes;
  return true;
}

std::string value_now(const FieldLine& fl, int kind, const updfile::Block& b) {
  if (fl.descriptor == kJoinedTextField) {
    const JoinedText t = joined_text(b);
    return fields::text_parts_value(t.text, t.tail.empty() ? fields::Rest::Zeros : fields::Rest::Tail, t.tail,
                                    fields::character_base(kind));
  }
  return field_value(b, fields::descriptor(kind, fl.descriptor), fields::character_base(kind));
}

bool same_bytes(const updfile::Block& b, const Given& g) {
  return std::equal(g.bytes.begin(), g.bytes.end(), b.begin() + g.offset,
                    [](char given, uint8_t held) { return static_cast<uint8_t>(given) == held; });
}

void plan_record(Context& c, const TextRecord& r) {
  const bool players = r.kind == updfile::kPlayerKind;
  const std::string file_name = players ? updfile::kPlayerFile : updfile::kUpdateFile;
  if (players && !c.has_players()) return c.error(r.line, "the world has no " + file_name + " for players");
  const int32_t count = updfile::block_count(file_name);
  if (r.block > count)
    return c.error(r.line, "block " + std::to_string(r.block) + " is outside " + file_name + "'s " +
                               std::to_string(count) + " blocks");
  if (players && r.block < updfile::kFirstPlayerBlock) return c.error(r.line, "players begin at block 5");
  const auto [seen, fresh] = c.seen.try_emplace({players, r.block}, r.line);
  if (!fresh)
    return c.error(r.line, "block " + std::to_string(r.block) + " is given twice (first at line " +
                               std::to_string(seen->second) + ")");

  updfile::Block old{};
  updfile::read_block(file_name, r.block, old);
  const int kind = record_kind(old, players);
  if (!kind || kind != r.kind || record_header(old, kind).number != r.number) {
    const std::string holds = kind ? "holds " + described(record_header(old, kind))
                              : updfile::is_record_start(old) ? "starts a record of type " + std::to_string(updfile::record_type(old))
                                                               : "starts no record";
    return c.error(r.line, "block " + std::to_string(r.block) + " " + holds + ", the text says " +
                               std::string(fields::kind_word(r.kind)) + " " + std::to_string(r.number) +
                               ": the text is from another world or the world has moved");
  }
  const Header before = record_header(old, kind);

  // The fields as they stand (for texts: with the layout fitted to this block).
  const std::vector<FieldLine> fields = record_fields(old, kind);
  // The k-th line of a name in the text is the k-th field of that name in
  // the layout: the fields sorted by name, then by place, and at each name's
  // first entry the count of its lines so far.
  std::vector<std::pair<std::string_view, size_t>> by_name;
  by_name.reserve(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) by_name.emplace_back(fields[i].name, i);
  std::sort(by_name.begin(), by_name.end());
  std::vector<size_t> taken(by_name.size(), 0);

  const size_t errors_before = c.plan.errors.size();
  updfile::Block now = old;
  std::vector<Given> given;
  for (const TextField& tf : r.fields) {
    const size_t first = static_cast<size_t>(
        std::lower_bound(by_name.begin(), by_name.end(), std::pair<std::string_view, size_t>(tf.name, 0)) -
        by_name.begin());
    size_t same = 0;
    while (first + same < by_name.size() && by_name[first + same].first == tf.name) ++same;
    const size_t k = same ? taken[first]++ : 0;
    if (k >= same) {
      c.error(tf.line, std::string(fields::kind_word(kind)) + " records have no field " + field_name_text(tf.name) +
                           (same == 0 ? "" : " more than " + std::to_string(same) + " time(s)"));
      continue;
    }
    const size_t index = by_name[first + k].second;
    Given g;
    g.line = tf.line;
    g.field = &fields[index];
    std::string error;
    if (!given_bytes(c, tf, fields[index], kind, g, error)) {
      c.error(tf.line, error);
      continue;
    }
    if (g.bytes.empty() || same_bytes(old, g)) continue;  // as the file has it: left alone
    std::copy(g.bytes.begin(), g.bytes.end(), now.begin() + g.offset);
    given.push_back(std::move(g));
  }
  // Fields that share bytes (a texts record's title lies in its text) must agree.
  for (const Given& g : given)
    if (!same_bytes(now, g))
      c.error(g.line, g.field->name + " shares bytes with another field of the text that gives them other values");
  if (c.plan.errors.size() != errors_before || given.empty()) return;

  const std::string record = described(before);
  for (const Given& g : given)
    c.plan.changes.push_back({file_name, r.block, record, g.field->name, g.field->value, value_now(*g.field, kind, now)});
  c.plan.writes[file_name].push_back({r.block, now});
  const Header after = record_header(now, kind);
  if (after.number != before.number || after.name != before.name) c.plan.names_changed = true;
}

}  // namespace

LoadPlan plan_load(const ParsedDump& dump) {
  updfile::init_store(updfile::StoreAccess::ReadOnly);
  Context c;
  c.plan.errors = dump.errors;
  for (const TextRecord& r : dump.records) plan_record(c, r);
  if (!c.plan.errors.empty()) {
    c.plan.changes.clear();
    c.plan.writes.clear();
    std::stable_sort(c.plan.errors.begin(), c.plan.errors.end(),
                     [](const LineError& a, const LineError& b) { return a.line < b.line; });
  }
  return std::move(c.plan);
}

std::vector<std::string> apply_load(const LoadPlan& plan) {
  updfile::init_store(updfile::StoreAccess::ReadWrite);
  const platform::EndSignalsHeld held;
  std::vector<std::string> told;
  // Both files are one run of the journal: one step back.
  const platform::JournalRunHeld run;
  for (const auto& [file, blocks] : plan.writes) {
    const std::string t = updfile::write_blocks(file, blocks);
    if (!t.empty()) told.push_back(t);
  }
  updfile::close_store();
  return told;
}

}  // namespace dumper
