#include "fields/layout.h"

#include <algorithm>
#include <stdexcept>

#include "platform/dosfile.h"
#include "platform/le.h"
#include "platform/world_files.h"

namespace fields {

namespace {

Layouts g_layouts;

bool is_player(int t) { return t == updfile::kPlayerKind; }

bool valid_slot(int t, int s) {
  if (is_player(t)) return s >= 1 && s <= kMaxPlayerFields;
  return t >= 1 && t <= kTables && s >= 1 && s <= kMaxFields;
}

// Offset of descriptor s of table t in its file (the player layout for updfile::kPlayerKind).
size_t descriptor_offset(int t, int s) {
  size_t slot = kDescriptorSize * static_cast<size_t>(s - 1);
  if (is_player(t)) return slot;
  return kTableOffset + kTableSize * static_cast<size_t>(t - 1) + slot;
}

size_t count_offset(int t) { return is_player(t) ? kPlayerCountOffset : kCountOffset + static_cast<size_t>(t); }

bool valid_table(int t) { return is_player(t) || (t >= 1 && t <= kTables); }

std::vector<uint8_t>& buffer_for(int t) { return is_player(t) ? g_layouts.player : g_layouts.fields; }

std::vector<uint8_t> read_whole(const std::string& name, size_t size) {
  platform::DosFile f = platform::open_file_read_only(name, static_cast<uint32_t>(size));
  std::vector<uint8_t> buf(size);
  platform::read_record(f, 0, buf.data());
  platform::close_file(f);
  return buf;
}

// A descriptor or a count the buffer of its table holds.
bool slot_held(int t, int s) {
  return valid_slot(t, s) &&
         platform::fits(buffer_for(t).size(), static_cast<int64_t>(descriptor_offset(t, s)), kDescriptorSize);
}
bool count_held(int t) {
  return valid_table(t) && platform::fits(buffer_for(t).size(), static_cast<int64_t>(count_offset(t)), 1);
}

// The text layout rule: the pieces from descriptor 3 on; the count for a
// terminator at z (23 to 2049).
constexpr int kFirstPiece = 3;
constexpr int kLastFullPiece = 42;  // the widths the rule sets to 50 (the last piece aside)
bool fitted(const RecordLayout& l) { return l.table == kTextsType && l.text_end != 0; }
int fitted_count(int z) { return (z - 22) / kTextPiece + 3; }

}  // namespace

bool field_in_block(const Descriptor& d) {
  int last = d.position + std::max<int>(d.width, 1) - 1;
  return d.position >= 1 && last <= updfile::kBlockSize;
}

bool field_usable(const Descriptor& d) {
  return (is_number_width(d.width) || is_text_width(d.width)) && field_in_block(d);
}

Layouts& layouts() { return g_layouts; }

void load_field_layouts(std::string_view folder) {
  g_layouts.fields = read_whole(platform::world_file(folder, kLayoutFile), kLayoutFileSize);
}

void load_player_layout(std::string_view folder) {
  g_layouts.player = read_whole(platform::world_file(folder, kPlayerLayoutFile), kPlayerLayoutFileSize);
}

Descriptor descriptor(int t, int s) {
  Descriptor d;
  if (!valid_slot(t, s)) return d;
  const std::vector<uint8_t>& buf = buffer_for(t);
  size_t off = descriptor_offset(t, s);
  if (!platform::fits(buf.size(), static_cast<int64_t>(off), kDescriptorSize)) return d;
  size_t length = std::min<size_t>(buf[off], kFieldNameSize);
  d.name.assign(reinterpret_cast<const char*>(buf.data() + off + 1), length);
  d.position = platform::get_u16(buf, off + kDescriptorPositionOffset);
  d.width = buf[off + kDescriptorWidthOffset];
  return d;
}

int field_count(int t) {
  if (!valid_table(t)) return 0;
  const std::vector<uint8_t>& buf = buffer_for(t);
  size_t off = count_offset(t);
  if (!platform::fits(buf.size(), static_cast<int64_t>(off), 1)) return 0;
  // A larger count would run into the next table (or past the player layout).
  return std::min<int>(buf[off], is_player(t) ? kMaxPlayerFields : kMaxFields);
}

RecordLayout texts_layout(int z) {
  // z past the block stands for a text that fills it; before 23, for an empty one.
  return {kTextsType, std::clamp(z, kTextStart, updfile::kBlockSize + 1)};
}

RecordLayout layout_of(int kind, updfile::BlockView block) {
  return kind == kTextsType ? texts_layout(text_terminator(block)) : RecordLayout{kind, 0};
}

Descriptor descriptor(const RecordLayout& l, int s) {
  Descriptor d = descriptor(l.table, s);
  if (!fitted(l) || !slot_held(l.table, s)) return d;
  const int count = fitted_count(l.text_end);
  if (s == count) {
    // The rule makes the last piece reach one position past the terminator; a
    // terminator at the block's last byte (or none) would take it past the
    // block, so the piece is cut at byte 2048.
    int width = (l.text_end - 22) % kTextPiece + 1;
    if (d.position >= 1 && d.position <= updfile::kBlockSize)
      width = std::min(width, updfile::kBlockSize - d.position + 1);
    d.width = static_cast<uint8_t>(width);
  } else if (s >= kFirstPiece && s <= kLastFullPiece) {
    d.width = kTextPiece;
  }
  return d;
}

int field_count(const RecordLayout& l) {
  if (!fitted(l)) return field_count(l.table);
  return count_held(l.table) ? fitted_count(l.text_end) : 0;
}

int text_terminator(std::span<const uint8_t> block) {
  size_t end = std::min<size_t>(block.size(), updfile::kBlockSize);
  for (size_t p = kTextStart; p <= end; ++p)
    if (block[p - 1] == 0) return static_cast<int>(p);
  return updfile::kBlockSize + 1;
}

bool text_pieces_joined(const RecordLayout& l) {
  const int count = field_count(l);
  if (l.table != kTextsType || count < kFirstTextPiece) return false;
  for (int s = kFirstTextPiece; s <= count; ++s)
    if (descriptor(l, s).position != kTextStart + kTextPiece * (s - kFirstTextPiece)) return false;
  return true;
}

void put_descriptor(std::vector<uint8_t>& file, int t, int s, const Descriptor& d) {
  if (!valid_slot(t, s)) throw std::out_of_range("no descriptor slot " + std::to_string(t) + "/" + std::to_string(s));
  size_t off = descriptor_offset(t, s);
  platform::check_fits(file.size(), static_cast<int64_t>(off), kDescriptorSize);
  size_t length = std::min(d.name.size(), kFieldNameSize);
  file[off] = static_cast<uint8_t>(length);
  for (size_t i = 0; i < kFieldNameSize; ++i) file[off + 1 + i] = i < length ? static_cast<uint8_t>(d.name[i]) : 0;
  platform::put_u16(file, off + kDescriptorPositionOffset, d.position);
  file[off + kDescriptorWidthOffset] = d.width;
}

void put_field_count(std::vector<uint8_t>& file, int t, int count) {
  if (!valid_table(t)) throw std::out_of_range("no layout table " + std::to_string(t));
  if (count < 0 || count > 255) throw std::out_of_range("field count " + std::to_string(count));
  platform::put_u8(file, count_offset(t), static_cast<uint8_t>(count));
}

std::vector<uint8_t> empty_layout_file() { return std::vector<uint8_t>(kLayoutFileSize, 0); }

std::vector<uint8_t> empty_player_layout_file() { return std::vector<uint8_t>(kPlayerLayoutFileSize, 0); }

}  // namespace fields
