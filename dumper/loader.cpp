#include "dumper/loader.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "dumper/dump_json.h"
#include "dumper/record_text.h"
#include "fields/field_forms.h"
#include "fields/layout.h"
#include "fields/names.h"
#include "fields/references.h"
#include "fields/text_form.h"
#include "platform/dosfile.h"
#include "platform/journal.h"
#include "platform/signals.h"
#include "platform/words.h"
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

// A reference field the load changes, to be checked once every record of
// the world after the load is known.
struct NewReference {
  int line = 0;
  std::string field;
  int list = 0;
  int32_t value = 0;
};

// The fields of a record as its layout gives them (for texts: fitted to
// its text), without their values, with each field's descriptor (none for
// a texts record's TEXT). The k-th line of a name in the text is the k-th
// field of that name in the layout: by_name holds the fields sorted by
// name, then by place. Every record of a kind but texts has the same shape
// for the same type byte (the look-up rules are given it), so a shape is
// made once for them; it is never moved once made (by_name looks into it).
struct RecordShape {
  fields::RecordLayout layout;
  std::vector<FieldLine> fields;
  std::vector<fields::Descriptor> descriptors;
  std::vector<std::pair<std::string_view, size_t>> by_name;
  // Per field: where its name's entries begin in by_name, and its own
  // place among them.
  std::vector<size_t> first_of, ordinal;
};

void make_shape(RecordShape& shape, updfile::BlockView block, int kind) {
  shape.layout = fields::layout_of(kind, block);
  shape.fields = record_fields(block, kind, FieldValues::Without);
  shape.descriptors.clear();
  shape.by_name.clear();
  shape.by_name.reserve(shape.fields.size());
  for (size_t i = 0; i < shape.fields.size(); ++i) {
    const FieldLine& f = shape.fields[i];
    shape.descriptors.push_back(f.descriptor == kJoinedTextField ? fields::Descriptor{}
                                                                 : fields::descriptor(shape.layout, f.descriptor));
    shape.by_name.emplace_back(f.name, i);
  }
  std::sort(shape.by_name.begin(), shape.by_name.end());
  shape.first_of.assign(shape.fields.size(), 0);
  shape.ordinal.assign(shape.fields.size(), 0);
  for (size_t p = 0, first = 0; p < shape.by_name.size(); ++p) {
    if (p > 0 && shape.by_name[p].first != shape.by_name[p - 1].first) first = p;
    shape.first_of[shape.by_name[p].second] = first;
    shape.ordinal[shape.by_name[p].second] = p - first;
  }
}

// The record whose field lines are being read.
struct OpenRecord {
  bool open = false;  // its first line was right: its fields are checked
  bool players = false;
  std::string file_name;
  int kind = 0;
  int32_t block = 0;
  Header before;
  updfile::Block old{}, now{};
  const RecordShape* shape = nullptr;
  RecordShape texts_shape;  // a texts record's own
  // At each name's first entry in by_name, the count of its lines so far.
  std::vector<size_t> taken;
  size_t next = 0;  // the field after the one the last line gave
  std::vector<Given> given;
};

struct Context {
  LoadOptions options;
  LoadPlan plan;
  std::vector<NewReference> references;
  std::optional<bool> players_there;             // asked once
  bool player_layout = false;                    // loaded
  std::map<std::pair<bool, int32_t>, int> seen;  // (players, block) -> line
  std::map<int, std::vector<sorter::ListEntry>> lists;
  std::map<std::pair<int, uint8_t>, RecordShape> shapes;  // (kind, type byte) -> its records' shape
  OpenRecord record;
  Given given;             // the field line being planned
  std::string error_text;  // what is wrong with it
  // Where a number is stored the editor's way before its bytes are taken:
  // the store writes the field's width bytes, so what else it holds is
  // never read.
  updfile::Block scratch{};

  // One error more. Only the first kErrorLines by line are kept (errors come
  // in the text's order, but for those a record's end finds among its own
  // lines); and with an error, nothing will be written: what was gathered
  // for writing goes.
  void error(int line, std::string what) {
    ++plan.error_count;
    plan.errors.push_back({line, std::move(what)});
    if (plan.errors.size() >= 2 * kErrorLines) keep_first_errors();
    if (!plan.writes.empty() || !plan.changes.empty() || !references.empty()) {
      plan.writes.clear();
      plan.changes.clear();
      plan.fields_changed.clear();
      references.clear();
    }
  }

  void keep_first_errors() {
    std::stable_sort(plan.errors.begin(), plan.errors.end(),
                     [](const LineError& a, const LineError& b) { return a.line < b.line; });
    if (plan.errors.size() > kErrorLines) plan.errors.resize(kErrorLines);
  }

  bool has_players() {
    if (!players_there) players_there = !options.player_file.empty() && platform::file_exists(options.player_file);
    return *players_there;
  }
};

std::string described(const Header& h) { return header_line(h, 0).substr(0, header_line(h, 0).rfind(" at block ")); }

// A number as the field's width holds it (the editor's value entry's rule).
std::optional<int32_t> read_number(const std::string& text, uint8_t width, std::string& error) {
  const fields::NumberFit fit = fields::fit_number(text, width);
  if (fit.fits()) return fit.value;
  if (fit.verdict == fields::NumberFit::Verdict::NotANumber) {
    error = "\"" + text + "\" is not a number";
  } else {
    error = text + " is out of range for a field of " + std::to_string(width) + (width == 1 ? " byte" : " bytes") +
            " (" + std::to_string(fit.lowest) + " to " + std::to_string(fit.highest) + ")";
  }
  return std::nullopt;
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
  // A list holds a name of more than 40 characters as its first 39 and the
  // cut mark; gvdump writes such a name's first 40 (the mark is no
  // character of the name). A name of 40 or more is that entry's name when
  // its first 39 are.
  const std::string wanted = terminal::pad_to_width(name.stored, sorter::kListNameWidth);
  const size_t kept = sorter::kListNameWidth - 1;
  const bool may_be_cut = name.stored.size() >= sorter::kListNameWidth;
  std::vector<int16_t> found;
  for (const sorter::ListEntry& e : c.lists[list]) {
    const bool cut = e.name.size() == sorter::kListNameWidth && e.name.back() == terminal::kTruncationMark;
    if (e.name == wanted || (may_be_cut && cut && e.name.compare(0, kept, name.stored, 0, kept) == 0))
      found.push_back(e.number);
  }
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
bool given_bytes(Context& c, const TextField& tf, const FieldLine& fl, const fields::Descriptor& d, int kind, Given& g,
                 std::string& error) {
  if (fl.descriptor == kJoinedTextField) return joined_text_bytes(tf, g, error);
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
  fields::FieldBytes f = fields::parse_text_value(tf.value, fields::character_base(kind), d.width);
  if (!f.ok) {
    error = tf.name + ": " + f.error;
    return false;
  }
  g.bytes = std::move(f.bytes);
  return true;
}

std::string value_now(const FieldLine& fl, const fields::RecordLayout& layout, int kind, const updfile::Block& b) {
  if (fl.descriptor == kJoinedTextField) {
    const JoinedText t = joined_text(b);
    return fields::text_parts_value(t.text, t.tail.empty() ? fields::Rest::Zeros : fields::Rest::Tail, t.tail,
                                    fields::character_base(kind));
  }
  return field_value(b, fields::descriptor(layout, fl.descriptor), fields::character_base(kind));
}

bool same_bytes(const updfile::Block& b, const Given& g) {
  return std::equal(g.bytes.begin(), g.bytes.end(), b.begin() + g.offset,
                    [](char given, uint8_t held) { return static_cast<uint8_t>(given) == held; });
}

// The record's first line: the block it names must hold it.
void begin_record(Context& c, const TextRecord& r) {
  OpenRecord& o = c.record;
  o.open = false;
  o.players = r.kind == updfile::kPlayerKind;
  o.file_name = o.players ? c.options.player_file : c.options.update_file;
  if (o.players && !c.has_players())
    return c.error(r.line, "the world has no " + std::string(updfile::kPlayerFile) + " for players");
  if (o.file_name.empty()) return c.error(r.line, "only players go into " + c.options.player_file);
  const int32_t count = updfile::block_count(o.file_name);
  if (r.block > count)
    return c.error(r.line, "block " + std::to_string(r.block) + " is outside " + o.file_name + "'s " +
                               platform::plural(count, "block", "blocks"));
  if (o.players && r.block < updfile::kFirstPlayerBlock) return c.error(r.line, "players begin at block 5");
  const auto [seen, fresh] = c.seen.try_emplace({o.players, r.block}, r.line);
  if (!fresh)
    return c.error(r.line, "block " + std::to_string(r.block) + " is given twice (first at line " +
                               std::to_string(seen->second) + ")");
  if (o.players && c.options.load_player_layout && !c.player_layout) {
    fields::load_player_layout();
    c.player_layout = true;
  }

  updfile::read_block(o.file_name, r.block, o.old);
  const int kind = record_kind(o.old, o.players);
  if (!kind || kind != r.kind || record_header(o.old, kind).number != r.number) {
    const std::string holds = kind ? "holds " + described(record_header(o.old, kind))
                              : updfile::is_record_start(o.old) ? "starts a record of type " + std::to_string(updfile::record_type(o.old))
                                                                 : "starts no record";
    return c.error(r.line, "block " + std::to_string(r.block) + " " + holds + ", the text says " +
                               std::string(fields::kind_word(r.kind)) + " " + std::to_string(r.number) +
                               ": the text is from another world or the world has moved");
  }
  o.kind = kind;
  o.block = r.block;
  o.before = record_header(o.old, kind);
  if (kind == fields::kTextsType) {
    make_shape(o.texts_shape, o.old, kind);
    o.shape = &o.texts_shape;
  } else {
    const auto [at, made] = c.shapes.try_emplace({kind, updfile::record_type(o.old)});
    if (made) make_shape(at->second, o.old, kind);
    o.shape = &at->second;
  }
  o.taken.assign(o.shape->by_name.size(), 0);
  o.next = 0;
  o.now = o.old;
  o.given.clear();
  o.open = true;
}

// A field line of the open record.
void plan_field(Context& c, const TextField& tf) {
  OpenRecord& o = c.record;
  if (!o.open) return;
  const RecordShape& shape = *o.shape;
  size_t index = o.next;
  // A dump gives the fields in the layout's order: the field after the last
  // one given is the one when it is that name's next (what the look-up
  // below would find).
  if (index < shape.fields.size() && shape.fields[index].name == tf.name &&
      o.taken[shape.first_of[index]] == shape.ordinal[index]) {
    ++o.taken[shape.first_of[index]];
  } else {
    const auto& by_name = shape.by_name;
    const size_t first = static_cast<size_t>(
        std::lower_bound(by_name.begin(), by_name.end(), std::pair<std::string_view, size_t>(tf.name, 0)) -
        by_name.begin());
    size_t same = 0;
    while (first + same < by_name.size() && by_name[first + same].first == tf.name) ++same;
    const size_t k = same ? o.taken[first]++ : 0;
    if (k >= same)
      return c.error(tf.line, std::string(fields::kind_word(o.kind)) + " records have no field " +
                                  field_name_text(tf.name) +
                                  (same == 0   ? ""
                                   : same == 1 ? " more than once"
                                               : " more than " + std::to_string(same) + " times"));
    index = by_name[first + k].second;
  }
  o.next = index + 1;
  // A text the file holds already is left alone with no bytes made (most
  // lines of a dump loaded back are such).
  const fields::Descriptor& d = shape.descriptors[index];
  if (shape.fields[index].descriptor != kJoinedTextField && fields::field_usable(d) &&
      !fields::is_number_width(d.width) &&
      fields::text_value_holds(tf.value, fields::character_base(o.kind),
                               std::span<const uint8_t>(o.old).subspan(d.position - 1u, d.width)))
    return;
  // Taken over from field to field (its bytes keep their room); kept only
  // for a field whose bytes change.
  Given& g = c.given;
  g.line = tf.line;
  g.field = &shape.fields[index];
  g.offset = 0;
  g.bytes.clear();
  c.error_text.clear();
  if (!given_bytes(c, tf, *g.field, shape.descriptors[index], o.kind, g, c.error_text))
    return c.error(tf.line, c.error_text);
  if (g.bytes.empty() || same_bytes(o.old, g)) return;  // as the file has it: left alone
  std::copy(g.bytes.begin(), g.bytes.end(), o.now.begin() + g.offset);
  o.given.push_back(g);
}

// The end of the open record: its changes, unless the text has errors.
void end_record(Context& c) {
  OpenRecord& o = c.record;
  if (!o.open) return;
  o.open = false;
  // Fields that share bytes (a texts record's title lies in its text) must agree.
  for (const Given& g : o.given)
    if (!same_bytes(o.now, g))
      c.error(g.line, g.field->name + " shares bytes with another field of the text that gives them other values");
  if (c.plan.error_count > 0 || o.given.empty()) return;

  const std::string record = c.options.keep_changes ? described(o.before) : "";
  for (const Given& g : o.given) {
    if (c.options.keep_changes)
      c.plan.changes.push_back({o.file_name, o.block, record, g.field->name,
                                value_now(*g.field, o.shape->layout, o.kind, o.old),
                                value_now(*g.field, o.shape->layout, o.kind, o.now)});
    if (g.field->list && g.field->descriptor != kJoinedTextField) {
      const fields::Descriptor d = fields::descriptor(o.shape->layout, g.field->descriptor);
      const int32_t value = fields::field_number(o.now, d, fields::character_base(o.kind));
      if (value != 0) c.references.push_back({g.line, g.field->name, g.field->list, value});
    }
  }
  c.plan.fields_changed[o.file_name] += o.given.size();
  c.plan.writes[o.file_name].push_back({o.block, o.now});
  const Header after = record_header(o.now, o.kind);
  if (after.number != o.before.number || after.name != o.before.name) c.plan.names_changed = true;
}

// What the update file holds once the plan is written: its record starts,
// the planned blocks in place of the file's.
fields::Referable referable_after(const LoadPlan& plan, const std::string& update_file) {
  fields::Referable can;
  std::map<int32_t, const updfile::Block*> planned;
  if (const auto it = plan.writes.find(update_file); it != plan.writes.end())
    for (const updfile::NumberedBlock& nb : it->second) planned[nb.n] = &nb.bytes;
  if (update_file.empty() || !platform::file_exists(update_file)) return can;
  const int32_t count = updfile::block_count(update_file);
  updfile::Block b{};
  for (int32_t n = 1; n <= count; ++n) {
    const auto at = planned.find(n);
    if (at != planned.end()) {
      can.add_block(*at->second);
      continue;
    }
    updfile::read_block(update_file, n, b);
    can.add_block(b);
  }
  return can;
}

void check_references(Context& c) {
  if (c.references.empty()) return;
  const fields::Referable can = referable_after(c.plan, c.options.update_file);
  for (const NewReference& r : c.references) {
    const std::string problem = can.problem(r.list, r.value);
    if (!problem.empty()) c.plan.warnings.push_back({r.line, field_name_text(r.field) + ": " + problem});
  }
}

}  // namespace

LoadPlan plan_load(TextLines& text, const LoadOptions& options) {
  return plan_load(
      [&text, &options](const DumpParts& parts) {
        if (options.format == DumpFormat::Json) read_json_dump(text, parts);
        else read_dump(text, parts);
      },
      options);
}

LoadPlan plan_load(const std::function<void(const DumpParts&)>& feed, const LoadOptions& options) {
  updfile::init_store(updfile::StoreAccess::ReadOnly);
  Context c;
  c.options = options;
  DumpParts parts;
  parts.record = [&c](const TextRecord& r) {
    end_record(c);
    begin_record(c, r);
  };
  parts.field = [&c](const TextField& f) { plan_field(c, f); };
  parts.error = [&c](const LineError& e) { c.error(e.line, e.what); };
  feed(parts);
  end_record(c);
  if (c.plan.error_count == 0) check_references(c);
  c.keep_first_errors();
  return std::move(c.plan);
}

LoadPlan plan_load(std::string_view text, const LoadOptions& options) {
  TextLines lines(text, options.format == DumpFormat::Json ? kLongestJsonLine : kLongestLine);
  return plan_load(lines, options);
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
