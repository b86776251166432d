// The floor of gvdump: a C formatter of the same lines from the same blocks,
// for the world in the current folder (gvdump with no options). It reads the
// update file twice (the names of every record, then the records), the
// player file once, 128 KiB a read, and writes each line with plain byte
// copies into one output buffer: every slot's line prefix, width and list
// worked out once, numbers by hand, each name's note quoted once. What only
// the layouts say is asked of the layouts (fields/); a text field that holds
// more than zeros after its text (the editor's "padded", a "tail"), which
// the large world does not hold, is written by the field rules' own code.
// The bench script compares its output with gvdump's byte for byte.
//   dump_floor
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fields/field_forms.h"
#include "fields/layout.h"
#include "fields/lookup_rules.h"
#include "fields/names.h"
#include "fields/text_form.h"
#include "platform/le.h"
#include "sorter/labels.h"
#include "sorter/list_numbers.h"
#include "sorter/name_list.h"
#include "sorter/record_name.h"
#include "updfile/framing.h"

namespace {

constexpr size_t kBlock = updfile::kBlockSize;
constexpr size_t kPieceBlocks = 64;
constexpr int kPlayers = updfile::kPlayerKind;
constexpr int kTexts = fields::kTextsType;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "dump_floor: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

// ---- output ----

constexpr size_t kOut = 1 << 20;
// put checks no bounds, so this margin, tested once by room_for_line, is all that keeps a line
// inside g_out.
constexpr size_t kLineRoom = 16 * 1024;  // the longest line: a block's bytes, each escaped
char g_out[kOut];
size_t g_used = 0;

void flush_out() {
  size_t done = 0;
  // A pipe may take only part of the buffer, so each write resumes at done; g_used goes back to 0
  // only when all of it is out.
  while (done < g_used) {
    const ssize_t w = ::write(1, g_out + done, g_used - done);
    if (w <= 0) die("standard output");
    done += static_cast<size_t>(w);
  }
  g_used = 0;
}

// Call before the first byte of each line. The buffer is flushed only when less than kLineRoom is
// left, so a line is never checked again halfway.
void room_for_line() {
  if (kOut - g_used < kLineRoom) flush_out();
}

void put(const char* s, size_t n) {
  std::memcpy(g_out + g_used, s, n);
  g_used += n;
}
void put(std::string_view s) { put(s.data(), s.size()); }
void put(char c) { g_out[g_used++] = c; }

void put_number(int64_t v) {
  char digits[24];
  size_t n = 0;
  const bool negative = v < 0;
  // Adding 1 before negating keeps the lowest int64_t from overflowing: -120 becomes 119, then 120
  // unsigned. Digits come out last first (0, 2, 1) and are put in reverse; the do loop still gives
  // one digit for 0.
  uint64_t u = negative ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (negative) put('-');
  while (n) put(digits[--n]);
}

constexpr char kHex[] = "0123456789ABCDEF";

// The quoted form of stored bytes, as the dump writes texts.
void put_quoted(const uint8_t* s, size_t n, int base) {
  put('"');
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = s[i];
    // The base is taken off each stored byte: with base 32, byte 129 is code 97 and prints as a. A
    // byte at or below the base has no code and falls through to the escape.
    const int code = b > base ? b - base : -1;
    if (code == 10) {
      put("\xC2\xB7", 2);
    } else if (code == '"' || code == '\\') {
      put('\\');
      put(static_cast<char>(code));
    } else if (code >= 32 && code <= 126) {
      put(static_cast<char>(code));
    } else {
      // The escape shows the stored byte, not the code: with base 32, byte 20 is written \x14.
      const char e[] = {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
      put(e, sizeof e);
    }
  }
  put('"');
}

// ---- reading ----

struct alignas(64) Piece {
  std::array<uint8_t, kPieceBlocks * kBlock> bytes;
};

// Calls fn with the 1-based block number and the block's bytes, starting at block `from`. The span
// points into a buffer that the next read overwrites, so fn must copy what it wants to keep.
template <typename Fn>
void for_each_block(const char* name, int32_t from, Fn&& fn) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) die(name);
  struct stat st {};
  if (::fstat(fd, &st) != 0) die(name);
  // The division drops an incomplete block at the end of the file.
  const auto blocks = static_cast<int32_t>(st.st_size / static_cast<off_t>(kBlock));
  static Piece piece;
  for (int32_t first = from; first <= blocks; first += static_cast<int32_t>(kPieceBlocks)) {
    // The last piece may be shorter: 130 blocks from block 1 are read as 64, 64 and 2. Any read
    // that returns fewer bytes than asked ends the program.
    const int32_t n = std::min<int32_t>(kPieceBlocks, blocks - first + 1);
    const size_t bytes = static_cast<size_t>(n) * kBlock;
    if (::pread(fd, piece.bytes.data(), bytes, static_cast<off_t>(first - 1) * static_cast<off_t>(kBlock)) !=
        static_cast<ssize_t>(bytes))
      die(name);
    for (int32_t i = 0; i < n; ++i)
      fn(first + i, std::span<const uint8_t, kBlock>(piece.bytes.data() + static_cast<size_t>(i) * kBlock, kBlock));
  }
  ::close(fd);
}

// ---- the notes of references ----

// Per list (1-16), per number (-32768 .. 32767): the note as written, or
// none ("no KIND N" is written when it is needed).
struct Notes {
  // All notes back to back; they are found by offset, not by pointer, because the string may move
  // as it grows.
  std::string arena;
  std::array<std::vector<std::pair<uint32_t, uint32_t>>, 17> at;  // offset, length; length 0: none
  std::array<std::string, 17> kind;
};
Notes g_notes;

void add_note(int list, int32_t number, std::string_view name) {
  // Adding 32768 turns the signed number into an index: -32768 is slot 0, 0 is slot 32768, 5 is
  // slot 32773.
  auto& slot = g_notes.at[static_cast<size_t>(list)][static_cast<size_t>(number + 32768)];
  if (slot.second) return;  // the first record of a number names it
  const size_t start = g_notes.arena.size();
  // Made in the output buffer's way, then moved to the arena.
  const size_t used = g_used;
  put(g_notes.kind[static_cast<size_t>(list)]);
  put(' ');
  put_number(number);
  put(' ');
  put_quoted(reinterpret_cast<const uint8_t*>(name.data()), name.size(), 0);
  g_notes.arena.append(g_out + used, g_used - used);
  // Taking g_used back discards the note from the output, so the buffer's free end serves only as
  // scratch space. It must have room for the note; main adds the notes before it prints anything.
  g_used = used;
  slot = {static_cast<uint32_t>(start), static_cast<uint32_t>(g_notes.arena.size() - start)};
}

void put_note(int list, int32_t value) {
  put("  -> ", 5);
  // In the lists from Abilities on, 0 is a code like the others and gets its label; in the lists
  // before it, 0 means no reference.
  const bool labels = list >= sorter::list::Abilities;
  if (!labels && value == 0) {
    put("none", 4);
    return;
  }
  // A four-byte field can hold a value outside the 16-bit table, such as 40000; it skips the
  // look-up and is written as "no KIND 40000".
  if (value >= -32768 && value <= 32767 && list >= 1 && list <= 16) {
    const auto [offset, length] = g_notes.at[static_cast<size_t>(list)][static_cast<size_t>(value + 32768)];
    if (length) {
      put(g_notes.arena.data() + offset, length);
      return;
    }
  }
  put("no ", 3);
  put(g_notes.kind[static_cast<size_t>(list)]);
  put(' ');
  put_number(value);
}

// ---- the slots of the layouts ----

struct Slot {
  std::string prefix;  // "  NAME = "
  // Counted from 1; put_field takes 1 off before it indexes the block.
  uint16_t position = 0;
  uint8_t width = 0;
  bool usable = false;
  std::array<int8_t, 256> list;  // by the block's type byte; -1 not asked yet
};

// Tables 1-10 and the players' (11).
std::array<std::vector<Slot>, 12> g_slots;

// Tells whether a name can stand bare before " = ". A name that would blur the line's form, such
// as "A = B" or one with two spaces together, is quoted by slot_of instead.
bool plain_name(const std::string& name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ' || name.front() == '"' || name.front() == '#')
    return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<uint8_t>(name[i]);
    if (c < 32 || c > 126) return false;
    // The last character is known not to be a space, so i + 1 is inside the name; i + 2 is at most
    // size(), where std::string gives a zero.
    if (c == ' ' && (name[i + 1] == ' ' || (name[i + 1] == '=' && name[i + 2] == ' '))) return false;
  }
  return true;
}

Slot slot_of(const fields::Descriptor& d) {
  Slot s;
  s.prefix = "  " + (plain_name(d.name) ? d.name : fields::quote(d.name, 0)) + " = ";
  s.position = d.position;
  s.width = d.width;
  s.usable = fields::field_usable(d);
  s.list.fill(-1);
  return s;
}

// Slot s lands at index s - 1, which put_record relies on. Slots are appended, so call this once
// per table.
void make_slots(int table) {
  const int count = fields::field_count(table);
  for (int s = 1; s <= count; ++s) g_slots[static_cast<size_t>(table)].push_back(slot_of(fields::descriptor(table, s)));
}

int list_of(Slot& slot, int table, int s, uint8_t block_type, int kind) {
  int8_t& kept = slot.list[block_type];
  // Asked once per type byte, then kept; 0 is a real answer, meaning no list. The kind is not part
  // of the key, so one slot must always be used with the same kind.
  if (kept < 0) kept = static_cast<int8_t>(fields::referred_list(fields::descriptor(table, s), block_type, kind));
  return kept;
}

// One field line.
void put_field(std::span<const uint8_t, kBlock> b, Slot& slot, int table, int s, int kind, int base) {
  // Writes the line without its newline, which the caller adds.
  room_for_line();
  put(slot.prefix);
  // Must come before the switch: nothing is read from the block for an unusable field.
  if (!slot.usable) {
    put("(unusable)", 10);
    return;
  }
  const size_t q = slot.position - 1u;
  int32_t value = 0;
  // One byte is read unsigned (200 stays 200), two and four signed (two bytes of 255 give -1). Any
  // other width is text.
  switch (slot.width) {
    case 1: value = platform::get_u8(b, q); break;
    case 2: value = platform::get_i16(b, q); break;
    case 4: value = platform::get_i32(b, q); break;
    default: {
      const uint8_t* field = b.data() + q;
      const auto* zero = static_cast<const uint8_t*>(std::memchr(field, 0, slot.width));
      // Text ends at the first zero byte, or fills the whole width if there is none. Only when the
      // rest is all zeros is it quoted here; otherwise text_value gets the whole field, since the
      // bytes after the text must show too.
      const size_t length = zero ? static_cast<size_t>(zero - field) : slot.width;
      bool zeros = true;
      for (size_t i = length; i < slot.width && zeros; ++i) zeros = field[i] == 0;
      if (zeros) {
        put_quoted(field, length, base);
      } else {
        put(fields::text_value(std::span<const uint8_t>(field, slot.width), base));
      }
      return;
    }
  }
  put_number(value);
  // The list can depend on the block's own type byte, not just on the table.
  const int list = list_of(slot, table, s, b[updfile::kTypeOffset], kind);
  if (list) put_note(list, value);
}

// ---- records ----

void put_header(std::span<const uint8_t, kBlock> b, int kind, int32_t n) {
  room_for_line();
  put('\n');
  put(g_notes.kind[static_cast<size_t>(kind)]);
  put(' ');
  if (kind == updfile::type::Rooms) {
    put_number(updfile::record_number(b));
    put(' ');
    const fields::Descriptor d = fields::descriptor(kind, 3);
    // The numeric widths 1, 2 and 4 are kept out here; such a title goes through display_form
    // below.
    if (fields::field_usable(d) && d.width >= 5) {
      uint8_t title[kBlock];
      size_t length = 0;
      for (size_t i = 0; i < d.width && b[d.position - 1u + i]; ++i) {
        const uint8_t c = b[d.position - 1u + i];
        // Stored as 250, a line feed comes out of put_quoted as \xFA and not as the middle dot it
        // writes for code 10.
        title[length++] = c == 10 ? 250 : c;
      }
      put_quoted(title, length, 0);
    } else {
      put(fields::quote(fields::display_form(b, d, 0), 0));
    }
  } else {
    // A kind other than the players' must have an entry in position_of, as the result is
    // dereferenced directly.
    const sorter::Position p = kind == kPlayers ? sorter::kPlayerPosition : *sorter::position_of(kind);
    put_number(platform::get_i16(b, p.number_offset));
    put(' ');
    std::array<char, sorter::kListNameWidth> name;
    const size_t length = sorter::record_name_into(b, kind, p.name_offset, name);
    put_quoted(reinterpret_cast<const uint8_t*>(name.data()), length, 0);
  }
  put(" at block ", 10);
  put_number(n);
  put('\n');
}

void put_texts_record(std::span<const uint8_t, kBlock> b, int32_t n) {
  put_header(b, kTexts, n);
  const int z = fields::text_terminator(b);
  // The layout depends on where this block's text ends, so it is worked out per record and the
  // texts have no slots in g_slots.
  const fields::RecordLayout layout = fields::texts_layout(z);
  const int count = fields::field_count(layout);
  bool in_a_row = true;
  for (int s = 3; s <= count && in_a_row; ++s)
    in_a_row = fields::descriptor(layout, s).position == fields::kTextStart + fields::kTextPiece * (s - 3);
  for (int s = 1; s <= count; ++s) {
    if (in_a_row && s == 3) {
      room_for_line();
      put("  TEXT = ", 9);
      const size_t first = fields::kTextStart - 1;
      // z counts from 1, so b[z - 1] is the terminator and b[z] the byte after it. A terminator in
      // the block's last byte has nothing after it and counts as 0.
      const uint8_t after = z + 1 <= static_cast<int>(kBlock) ? b[static_cast<size_t>(z)] : 0;
      if (after == 0) {
        put_quoted(b.data() + first, static_cast<size_t>(z - 1) - first, 32);
      } else {
        const std::string_view text(reinterpret_cast<const char*>(b.data() + first),
                                    static_cast<size_t>(z - 1) - first);
        put(fields::text_parts_value(text, fields::Rest::Tail, std::string(1, static_cast<char>(after)), 32));
      }
      put('\n');
      // The TEXT line already covers the remaining pieces, so the fields after 3 are not visited.
      return;
    }
    Slot slot = slot_of(fields::descriptor(layout, s));
    put_field(b, slot, kTexts, s, kTexts, 32);
    put('\n');
  }
}

void put_record(std::span<const uint8_t, kBlock> b, int kind, int32_t n) {
  if (kind == kTexts) {
    put_texts_record(b, n);
    return;
  }
  put_header(b, kind, n);
  const int table = kind;
  std::vector<Slot>& slots = g_slots[static_cast<size_t>(kind)];
  for (size_t i = 0; i < slots.size(); ++i) {
    put_field(b, slots[i], table, static_cast<int>(i + 1), kind, 0);
    put('\n');
  }
}

}  // namespace

int main() {
  const bool players = ::access(updfile::kPlayerFile, F_OK) == 0;
  fields::load_field_layouts();
  if (players) fields::load_player_layout();
  for (int list = 1; list <= 16; ++list) {
    // The words must be in place before the first add_note, which copies them into each note.
    g_notes.kind[static_cast<size_t>(list)] = std::string(fields::kind_word(list));
    g_notes.at[static_cast<size_t>(list)].assign(65536, {0, 0});
  }
  for (int list = sorter::list::Abilities; list <= sorter::list::kLast; ++list) {
    const sorter::LabelTable t = sorter::label_table(list);
    // The codes stop at 32767, the highest number the note table can index.
    for (size_t code = static_cast<size_t>(t.first_written); code < t.texts.size() && code < 32768; ++code)
      add_note(list, static_cast<int32_t>(code), t.texts[code]);
  }
  // This pass must finish before any record is printed, because a record may refer to one that
  // stands later in the file.
  for_each_block(updfile::kUpdateFile, 1, [](int32_t, std::span<const uint8_t, kBlock> b) {
    if (!updfile::is_record_start(b)) return;
    const int type = updfile::record_type(b);
    const std::optional<sorter::Position> p = sorter::position_of(type);
    if (!updfile::is_known_type(type) || !p || !p->listed) return;
    std::array<char, sorter::kListNameWidth> name;
    const size_t length = sorter::record_name_into(b, type, p->name_offset, name);
    add_note(type, platform::get_i16(b, p->number_offset), std::string_view(name.data(), length));
  });
  // Texts are left out: put_texts_record makes its own slots.
  for (int t = 1; t <= 10; ++t)
    if (t != kTexts) make_slots(t);
  if (players) make_slots(kPlayers);

  put("# gvdump 1\n", 11);
  for_each_block(updfile::kUpdateFile, 1, [](int32_t n, std::span<const uint8_t, kBlock> b) {
    if (!updfile::is_record_start(b)) return;
    const int type = updfile::record_type(b);
    // An unknown type has no slots to print from, so it gets a comment line in place of a record.
    if (!updfile::is_known_type(type)) {
      room_for_line();
      put("\n# block ", 9);
      put_number(n);
      put(" starts a record of type ", 25);
      put_number(type);
      put(", which no layout describes\n", 28);
      return;
    }
    put_record(b, type, n);
  });
  if (players)
    for_each_block(updfile::kPlayerFile, updfile::kFirstPlayerBlock, [](int32_t n, std::span<const uint8_t, kBlock> b) {
      // Each record start here is printed as a player, whatever its type byte says.
      if (updfile::is_record_start(b)) put_record(b, kPlayers, n);
    });
  // room_for_line leaves the last stretch of output in the buffer, so without this call it would
  // be lost.
  flush_out();
  return 0;
}
