/*
 * Converts between a field's bytes in a record block and the text or number a user sees and types.
 * Reading goes from the descriptor to a byte offset, then by width either to a number or character
 * by character through the base; storing runs the same path backwards. The public functions that
 * take a descriptor rely on field_usable before any byte is touched, because the helpers index the
 * block unchecked. Typed numbers pass through fit_number before store_number, which itself only
 * truncates.
 */
#include "fields/field_forms.h"

#include <optional>

#include "platform/le.h"
#include "terminal/text.h"

namespace fields {

namespace {

// Field bytes as a view; callers have checked field_in_block.
size_t first_byte(const Descriptor& d) { return static_cast<size_t>(d.position) - 1; }

// One stored text byte as the character shown. Only a byte above the base
// holds a character code, so only there is code 10 a line break; a byte from
// 1 up to the base is the character of that code, a 10 among them too.
uint8_t shown_char(uint8_t b, int base) {
  // With base 32, byte 20 stays 20, while byte 42 becomes code 10 and shows as the line break.
  // This test also keeps the subtraction below from going negative.
  if (b <= base) return b;
  const uint8_t code = static_cast<uint8_t>(b - base);
  return code == 10 ? kLineBreakShown : code;
}

void store_bytes(updfile::BlockSpan block, const Descriptor& d, const std::string& bytes) {
  const size_t q = first_byte(d);
  // A string shorter than the field leaves the remaining bytes as they were, so the caller passes
  // text already laid out to the full width.
  for (size_t i = 0; i < bytes.size() && i < d.width; ++i) block[q + i] = static_cast<uint8_t>(bytes[i]);
}

}  // namespace

std::string display_form(updfile::BlockView block, const Descriptor& d, int character_base) {
  if (!field_usable(d)) return {};
  const size_t q = first_byte(d);
  switch (d.width) {
    case 1: return terminal::number_to_text(platform::get_u8(block, q));
    // Two and four bytes are read as signed, one byte as unsigned: FF FF shows -1, but a single FF
    // shows 255.
    case 2: return terminal::number_to_text(platform::get_i16(block, q));
    case 4: return terminal::number_to_text(platform::get_i32(block, q));
    default: break;
  }
  return shown_text(block.subspan(q, d.width), character_base);
}

std::string shown_text(std::span<const uint8_t> bytes, int character_base) {
  std::string out;
  for (const uint8_t b : bytes) {
    if (b == 0) break;
    out += static_cast<char>(shown_char(b, character_base));
  }
  return out;
}

std::string edit_form(updfile::BlockView block, const Descriptor& d, int character_base) {
  if (!field_usable(d) || is_number_width(d.width)) return {};
  const size_t q = first_byte(d);
  std::string out;
  for (size_t i = 0; i < d.width; ++i) {
    const uint8_t b = block[q + i];
    // Zero is tested first because shown_char would return it unchanged. One character comes out
    // per byte, so character i of the line belongs to byte i, as store_line expects.
    out += static_cast<char>(b == 0 ? kEndMarkShown : shown_char(b, character_base));
  }
  return out;
}

int32_t field_number(updfile::BlockView block, const Descriptor& d, int character_base) {
  // A number field's display form reads back as the number it shows.
  if (field_usable(d) && is_number_width(d.width)) {
    const size_t q = first_byte(d);
    if (d.width == 1) return platform::get_u8(block, q);
    if (d.width == 2) return platform::get_i16(block, q);
    return platform::get_i32(block, q);
  }
  // Text fields are parsed from their shown characters: bytes 51 52 (hexadecimal) with base 32
  // read "12" and give 12. An unusable field gives empty text, which reads as 0.
  return terminal::text_to_number(display_form(block, d, character_base));
}

void store_number(updfile::BlockSpan block, const Descriptor& d, int32_t n) {
  if (!field_usable(d)) return;
  const size_t q = first_byte(d);
  switch (d.width) {
    case 1: platform::put_u8(block, q, static_cast<uint8_t>(n)); break;
    case 2: platform::put_u16(block, q, static_cast<uint16_t>(n)); break;
    case 4: platform::put_i32(block, q, n); break;
    default: break;
  }
}

int entry_width(const Descriptor& d) {
  if (!field_usable(d)) return 0;
  switch (d.width) {
    case 1: return 3;
    case 2: return 5;
    case 4: return 10;
    default: return d.width - 1;
  }
}

NumberFit fit_number(std::string_view text, uint8_t width) {
  NumberFit f;
  // The range is set before any return so that fit_refusal can print it for a refused answer too.
  f.lowest = width == 1 ? 0 : width == 2 ? INT16_MIN : INT32_MIN;
  f.highest = width == 1 ? UINT8_MAX : width == 2 ? INT16_MAX : INT32_MAX;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // The 64-bit result lets 2147483648 be compared with the limits before it is narrowed.
  const std::optional<int64_t> n = terminal::number_form(text);
  if (!n || !is_number_width(width)) return f;
  if (*n < f.lowest || *n > f.highest) {
    f.verdict = NumberFit::Verdict::OutOfRange;
    return f;
  }
  f.verdict = NumberFit::Verdict::Fits;
  f.value = static_cast<int32_t>(*n);
  return f;
}

std::string fit_refusal(const NumberFit& fit, std::string_view text, std::string_view field_name) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!field_name.empty() && field_name.back() == ' ') field_name.remove_suffix(1);
  const std::string range = " (" + std::to_string(fit.lowest) + " to " + std::to_string(fit.highest) + ")";
  const std::string given(text), name(field_name);
  // Every verdict other than OutOfRange gets the second wording, even Fits, so call this only for
  // a refused answer.
  if (fit.verdict == NumberFit::Verdict::OutOfRange) return given + " does not fit " + name + range;
  return given + " is not a number for " + name + range;
}

bool store_answer(updfile::BlockSpan block, const Descriptor& d, std::string_view answer) {
  // True here means only that nothing was refused; no byte has changed.
  if (!field_usable(d)) return true;
  if (!is_number_width(d.width)) {
    store_bytes(block, d, terminal::fixed_field(answer, d.width));
    return true;
  }
  // Empty text must be caught before fit_number, which calls it NotANumber. An answer of spaces
  // alone is still refused.
  if (answer.empty()) {
    store_number(block, d, 0);
    return true;
  }
  const NumberFit fit = fit_number(answer, d.width);
  if (fit.fits()) store_number(block, d, fit.value);
  return fit.fits();
}

void store_picked(updfile::BlockSpan block, const Descriptor& d, uint16_t answer) {
  if (!field_usable(d)) return;
  // The sign must be taken before widening: FFFF becomes -1 and fills four bytes with FF, where
  // 65535 would leave the upper two zero.
  const int32_t number = static_cast<int16_t>(answer);
  if (is_number_width(d.width)) store_number(block, d, number);
  else platform::put_u16(block, first_byte(d), answer);
}

bool is_texts_record(updfile::BlockView block, int record_type) {
  return record_type == kTextsType && updfile::record_type(block) == kTextsType;
}

void store_line(updfile::BlockSpan block, const Descriptor& d, std::string_view line, int character_base,
                int record_type) {
  if (!field_usable(d) || is_number_width(d.width)) return;
  const size_t q = first_byte(d);
  for (size_t i = 0; i < d.width; ++i) {
    const uint8_t c = i < line.size() ? static_cast<uint8_t>(line[i]) : kEndMarkShown;
    uint8_t b;
    // The two marks are matched before the base is added, since they stand for stored values of
    // their own. With base 32 the line break is stored as 42.
    if (c == kLineBreakShown) b = static_cast<uint8_t>(character_base + 10);
    else if (c == kEndMarkShown) b = 0;
    else b = static_cast<uint8_t>((character_base + c) % 256);
    block[q + i] = b;
  }
  // Outside texts records this gives up the last character: "abcde" in five bytes keeps "abcd" and
  // a zero.
  if (!is_texts_record(block, record_type)) block[q + d.width - 1] = 0;
}

}  // namespace fields
