/*
 * Turns values given by field name into blocks and streams whole update and player files, one
 * block at a time, into a sink. A value's field is looked up in the layout table, which gives its
 * position and width, and a value that does not fit throws. The small world sends fixed sample
 * records; the large one first plans the type and number of its blocks, so that random references
 * can be drawn from the final record counts. The order of the sink calls is the order of blocks in
 * the file, so moving a call moves records.
 */
#include "world/records.h"

#include <array>
#include <stdexcept>
#include <string>

#include "fields/layout.h"
#include "platform/le.h"
#include "world/layouts.h"
#include "world/sample_content.h"

namespace world {

namespace {

using updfile::Block;

// The message is built into the exception before the throw, so why may point into a temporary
// string, as it does in put_text.
[[noreturn]] void bad_value(int t, const Value& v, const char* why) {
  throw std::invalid_argument("record type " + std::to_string(t) + " field " + v.field + ": " + why);
}

// One byte is taken as unsigned and two bytes as signed: 200 fits width 1, while 40000 does not
// fit width 2 and throws.
void put_number(Block& block, int t, const FieldRow& row, const Value& v) {
  size_t at = row.position - 1u;
  int32_t n = v.number;
  switch (row.width) {
    case 1:
      if (n < 0 || n > 255) bad_value(t, v, "does not fit 8 bits");
      platform::put_u8(block, at, static_cast<uint8_t>(n));
      break;
    case 2:
      if (n < -32768 || n > 32767) bad_value(t, v, "does not fit 16 bits");
      platform::put_i16(block, at, static_cast<int16_t>(n));
      break;
    // No range check: an int32_t fills four bytes exactly.
    case 4:
      platform::put_i32(block, at, n);
      break;
    default:
      bad_value(t, v, "is a number for a text field");
  }
}

void put_text(Block& block, int t, const FieldRow& row, const Value& v) {
  std::string_view text = v.text;
  if (row.width < 5) bad_value(t, v, "is a text for a number field");
  // The extra one is the ending zero, so a field of width 50 takes at most 49 characters.
  if (text.size() + 1 > row.width)
    bad_value(t, v, ("\"" + std::string(text) + "\" is longer than " + std::to_string(row.width - 1)).c_str());
  size_t at = row.position - 1u;
  // The whole width is written, so a shorter text put over a longer one leaves none of the old
  // characters behind.
  for (size_t i = 0; i < row.width; ++i)
    block[at + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

Block record_start(uint8_t type) {
  Block b{};
  b[updfile::kStartMarkerOffset] = updfile::kStartMarker;
  b[updfile::kTypeOffset] = type;
  return b;
}

// A block that holds a short note and starts nothing (blocks 1 and 2, the
// head of the player file).
Block note_block(std::string_view note) {
  Block b{};
  std::copy(note.begin(), note.end(), b.begin() + 16);
  return b;
}

// Counted from 1, like s in random_record.
int title_descriptor(int t) { return t == updfile::type::Rooms ? 3 : 2; }

// -- The small world ---------------------------------------------------------

// A spare block follows every fourth record of a run (not the last), so that
// stepping right from any record reaches the next one.
void emit_run(const BlockSink& sink, int t, const std::vector<std::vector<Value>>& records) {
  // Nine records get a spare after the 4th and the 8th; eight records get one after the 4th only.
  for (size_t i = 0; i < records.size(); ++i) {
    sink(make_record(t, records[i]));
    if ((i + 1) % 4 == 0 && i + 1 < records.size()) sink(spare_block(static_cast<uint8_t>(t)));
  }
}

// -- The large world ---------------------------------------------------------

struct Rng {
  uint64_t state;
  // Unsigned arithmetic wraps modulo 2^64 by definition, which the sums and products here rely on.
  uint64_t next() {  // splitmix64: the same numbers on every machine
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // For n of 0 or less nothing is drawn and the state stays put; below(1) also gives 0 but does
  // use up a draw.
  int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
  // Both ends are included: between(3, 5) is 3 plus below(3). When b is less than a the result is
  // a.
  int between(int a, int b) { return a + below(b - a + 1); }
  // below for the index of one of n things: the same draw.
  size_t pick(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
};

// Entries are picked by index, so adding, removing or moving one changes the generated world for a
// given seed. Each must start with a capital letter, which random_name's change to lower case
// counts on.
constexpr std::array<const char*, 32> kNameHeads = {
    "Ash",   "Bleak", "Bram",   "Cinder", "Crow",  "Dusk",  "Ember", "Fen",   "Gall",   "Gloam", "Grim",
    "Hollow", "Iron", "Marrow", "Mire",   "Moth",  "Nettle", "Oak",  "Pale",  "Rook",   "Rot",   "Rust",
    "Sallow", "Shade", "Sorrow", "Thorn", "Umber", "Vex",   "Wold",  "Wyrm",  "Yew",    "Zeal"};
constexpr std::array<const char*, 30> kNameTails = {
    "bane",  "bark",  "bite",  "born",  "brand", "briar", "cloak", "crown", "fang",  "fell",
    "gast",  "grave", "hand",  "heart", "hold",  "horn",  "maw",   "mere",  "moss",  "shade",
    "shard", "skull", "song",  "spire", "tooth", "ward",  "wick",  "wing",  "wood",  "wrack"};
constexpr std::array<const char*, 40> kWords = {
    "the",   "old",    "mist",   "crept",  "over",  "a",     "grave", "where", "wolves", "once",
    "howled", "and",   "cold",   "iron",   "bell",  "rang",  "in",    "dark",  "fen",    "no",
    "lantern", "burns", "long",  "here",   "bones", "whisper", "of",  "ash",   "under",  "black",
    "thorn", "moon",   "blood",  "rust",   "hollow", "road", "ends",  "at",    "dusk",   "still"};

// Three names in five get a second pair, as in "Ashbane Crowfell". The longest possible is 23
// characters, so callers with a narrower field must cut it.
std::string random_name(Rng& rng) {
  std::string name = std::string(kNameHeads[rng.pick(kNameHeads.size())]) + kNameTails[rng.pick(kNameTails.size())];
  if (rng.below(5) < 3)
    name += std::string(" ") + kNameHeads[rng.pick(kNameHeads.size())] + kNameTails[rng.pick(kNameTails.size())];
  if (rng.below(20) == 0) name[0] = static_cast<char>(name[0] - 'A' + 'a');  // some names in lower case
  return name;
}

// Stops after a word with a chance of one in eight, or at the first drawn word that does not fit;
// no shorter one is tried. The blank is counted for the first word too, so with max_length 4 the
// word "cold" needs 5 and the result is empty.
std::string random_words(Rng& rng, size_t max_length) {
  std::string s;
  while (true) {
    std::string word = kWords[rng.pick(kWords.size())];
    if (s.size() + word.size() + 1 > max_length) break;
    if (!s.empty()) s += ' ';
    s += word;
    if (rng.below(8) == 0) break;
  }
  if (!s.empty()) s[0] = static_cast<char>(s[0] >= 'a' && s[0] <= 'z' ? s[0] - 32 : s[0]);
  return s;
}

// Which blocks hold what: (type, number) for a record start, number 0 for a
// spare block; entry i is block i + 3.
struct LargePlan {
  std::vector<std::pair<uint8_t, int16_t>> blocks;
  // Indexed by type. As numbers run from 1 without gaps, an entry is also the highest number of
  // its type, which random_record uses as the upper end for references.
  std::array<int32_t, updfile::kTypeCount + 1> count{};  // records of each type
};

LargePlan plan_large(const LargeWorld& w) {
  using namespace updfile::type;
  LargePlan plan;
  // Seeded with w.seed unchanged, so both large files compute the same plan and players refer to
  // records that the update file holds.
  Rng rng{w.seed};
  // Blocks 1 and 2 are the head: 65535 blocks leave 65533, and a total of 2 or less leaves none.
  const size_t capacity = w.total_blocks > 2 ? static_cast<size_t>(w.total_blocks - 2) : 0;  // blocks 3 on
  auto add = [&](uint8_t t) {
    // The count goes up before it is used, so numbers start at 1 and 0 stays free to mark a spare
    // block.
    plan.blocks.push_back({t, static_cast<int16_t>(++plan.count[t])});
    if (rng.below(8) == 0 && plan.blocks.size() < capacity) plan.blocks.push_back({t, 0});
  };
  for (uint8_t t : {Messages, Races, Classes, Shops, Items, Spells, Monsters, Texts, Actions})
    for (int32_t i = 0; i < w.per_run && plan.blocks.size() < capacity; ++i) add(t);
  // The rooms fill the rest: they are never listed, so no limit of the lists holds them.
  while (plan.blocks.size() < capacity) {
    // Record numbers are 16 bits signed. Past 32767 the remaining blocks become spares, which
    // still lets the loop reach capacity.
    if (plan.count[Rooms] < 32767)
      add(Rooms);
    else
      plan.blocks.push_back({Rooms, 0});
  }
  return plan;
}

Block random_record(Rng& rng, int t, int16_t number, const std::array<int32_t, 11>& count) {
  // Texts bypass the field table: their characters are stored plus 32, which put_text does not do.
  if (t == updfile::type::Texts) {
    std::string text;
    // One text in four may have any length up to the maximum, 0 included; the others have 1 to 300
    // characters.
    size_t length = static_cast<size_t>(rng.below(4) == 0 ? rng.between(0, static_cast<int>(kMaxTextLength)) : rng.between(1, 300));
    std::string name = random_name(rng);
    // The text opens with a name, grows to at least length and is then cut to it, so a length of 5
    // can leave just "Ashba".
    text = name;
    while (text.size() < length) text += (rng.below(12) == 0 ? "\n" : " ") + random_words(rng, 60);
    text.resize(std::min(text.size(), length));
    return make_text_record(number, text);
  }
  Block b = record_start(static_cast<uint8_t>(t));
  std::span<const FieldRow> rows = layout_table(t);
  for (size_t i = 0; i < rows.size(); ++i) {
    const FieldRow& row = rows[i];
    int s = static_cast<int>(i + 1);
    std::string text;
    // Starts as a number. Setting v.text below makes put_value take the text path, and the pointer
    // stays good because text lives until the end of this pass.
    Value v{row.name, 0};
    if (s == 1) {
      v.number = number;
    } else if (s == title_descriptor(t)) {
      text = random_name(rng).substr(0, row.width - 1u);
      v.text = text.c_str();
    } else if (row.refers_to >= 1 && row.refers_to <= 10) {
      // One reference in four is 0; the others lie between 1 and the planned count of the type
      // referred to.
      v.number = rng.below(4) == 0 ? 0 : rng.between(1, count[row.refers_to]);
    } else if (row.refers_to != refers::None) {
      CodeRange r = code_range(row.refers_to);
      v.number = rng.between(r.first, r.last);
    } else if (fields::is_text_width(row.width)) {
      text = random_words(rng, std::min<size_t>(row.width - 1u, 74));
      v.text = text.c_str();
    } else {
      // The upper ends stay within what put_number accepts for each width.
      v.number = rng.between(0, row.width == 1 ? 100 : row.width == 2 ? 2000 : 1000000);
    }
    put_value(b, t, v);
  }
  return b;
}

}  // namespace

// A non-null text decides the path, so an empty string is still written as a text.
void put_value(Block& block, int t, const Value& value) {
  const FieldRow* row = find_field(t, value.field);
  if (!row) bad_value(t, value, "the layout has no such field");
  if (value.text)
    put_text(block, t, *row, value);
  else
    put_number(block, t, *row, value);
}

Block make_record(int t, std::span<const Value> values) {
  // Checked before the cast to a byte, which would turn 257 into type 1.
  if (t != updfile::kPlayerKind && !updfile::is_known_type(t))
    throw std::invalid_argument("no record type " + std::to_string(t));
  Block b = record_start(static_cast<uint8_t>(t));
  // Values are put in order, so when a field is named twice the later one stands.
  for (const Value& v : values) put_value(b, t, v);
  return b;
}

Block make_text_record(int16_t number, std::string_view text) {
  constexpr size_t kFirst = fields::kTextStart - 1;  // offset of position 23
  // With 2025 characters the text fills offsets 22 to 2046, and offset 2047 keeps the zero from
  // record_start that ends it.
  if (text.size() > kMaxTextLength)
    throw std::invalid_argument("a text of " + std::to_string(text.size()) + " characters does not fit");
  Block b = record_start(updfile::type::Texts);
  platform::put_i16(b, updfile::kRecordNumberOffset, number);
  // Position 22, where the sort utility begins a text's name, holds a space.
  b[kFirst - 1] = ' ' + 32;
  for (size_t i = 0; i < text.size(); ++i) {
    // Made unsigned first: where char is signed, a character from 224 up would be negative and
    // slip past the comparison below.
    auto c = static_cast<uint8_t>(text[i]);
    // Stored plus 32: a character from 224 up would wrap to a byte that ends the text.
    if (c == 0 || c >= 224) throw std::invalid_argument("a text character that cannot be stored");
    b[kFirst + i] = static_cast<uint8_t>(c + 32);
  }
  return b;
}

Block spare_block(uint8_t type) {
  Block b = note_block("spare");
  b[updfile::kTypeOffset] = type;  // starts nothing: only byte 5 says so
  return b;
}

void sample_update_file(const BlockSink& sink) {
  using namespace updfile::type;
  sink(note_block("Grimvale sample world: the update file. Records from block 3."));
  sink(Block{});
  emit_run(sink, Messages, sample::messages());  // from block 3, where the type index expects them
  emit_run(sink, Races, sample::races());
  emit_run(sink, Classes, sample::classes());
  emit_run(sink, Rooms, sample::rooms());
  for (int i = 0; i < 3; ++i) sink(spare_block(Shops));  // a longer gap between two runs
  // emit_run puts no spare after its last record, so gaps between runs have to be sent separately,
  // as above.
  emit_run(sink, Shops, sample::shops());
  emit_run(sink, Items, sample::items());
  emit_run(sink, Spells, sample::spells());
  emit_run(sink, Monsters, sample::monsters());
  // Sent one by one without spares, since emit_run builds its records with make_record, which does
  // not add 32 to the characters.
  for (const sample::Text& text : sample::texts()) sink(make_text_record(text.number, text.text));
  emit_run(sink, Actions, sample::actions());
}

void sample_player_file(const BlockSink& sink) {
  sink(note_block("Grimvale sample world: the player file. Players from block 5."));
  // The note and these three empty blocks put the first player in block 5.
  for (int i = 0; i < 3; ++i) sink(Block{});
  emit_run(sink, updfile::kPlayerKind, sample::players());
}

void large_update_file(const LargeWorld& w, const BlockSink& sink) {
  LargePlan plan = plan_large(w);
  // A different seed from the plan's, so the record contents do not repeat the draws that laid out
  // the blocks.
  Rng rng{w.seed ^ 0x5245434f524453ULL};
  sink(note_block("Grimvale large world: the update file. Records from block 3."));
  // With a total of 1 the file is the note alone, as the plan is then empty.
  if (w.total_blocks >= 2) sink(Block{});
  for (auto [t, number] : plan.blocks)
    sink(number == 0 ? spare_block(t) : random_record(rng, t, number, plan.count));
}

void large_player_file(const LargeWorld& w, const BlockSink& sink) {
  // Needed for its counts alone; none of its blocks are written here. Pass the same LargeWorld as
  // for the update file, or references may name records that it lacks.
  LargePlan plan = plan_large(w);
  Rng rng{w.seed ^ 0x504c4159455253ULL};
  sink(note_block("Grimvale large world: the player file. Players from block 5."));
  for (int i = 0; i < 3; ++i) sink(Block{});
  // n is wider than the 16-bit record number, so it can reach 32768 and end the loop.
  for (int32_t n = 1; n <= w.players && n <= 32767; ++n)
    sink(random_record(rng, updfile::kPlayerKind, static_cast<int16_t>(n), plan.count));
}

}  // namespace world
