/*
 * Pure functions on byte strings, with no state between calls. centre, fixed_field and the case
 * functions first cut their input to kMaxText through capped, while the pad functions are bound by
 * the output width alone. Text too long for its width ends in kTruncationMark, except in
 * fixed_field, whose fields end in a NUL byte. text_to_number is number_form narrowed to 32 bits.
 */
#include "terminal/text.h"

#include <algorithm>
#include <cstring>

namespace terminal {

namespace {
std::string_view capped(std::string_view t) { return t.size() > kMaxText ? t.substr(0, kMaxText) : t; }

// The mark takes the last kept byte, so the width stays exact: 21 bytes cut to 20 keep 19 and the
// mark.
std::string cut_with_mark(std::string_view text, uint8_t width) {
  std::string out(text.substr(0, width));
  if (!out.empty()) out.back() = kTruncationMark;
  return out;
}
}  // namespace

std::string spaces(uint8_t n) { return std::string(n, ' '); }

std::string centre(std::string_view text, uint8_t width) {
  text = capped(text);
  if (text.size() > width) return cut_with_mark(text, width);
  if (text.size() == width) return std::string(text);
  const size_t d = width - text.size();
  const size_t h = d / 2;
  std::string out(h, ' ');
  out += text;
  // An odd spare column goes to the right: 13 bytes in 20 leave d = 7, so 3 spaces before and 4
  // after.
  out.append(h + d % 2, ' ');
  return out;
}

std::string pad_to_width(std::string_view text, uint8_t width) {
  std::string out(width, ' ');
  pad_to_width_into(text, out);
  return out;
}

void pad_to_width_into(std::string_view text, std::span<char> out) {
  const size_t n = std::min(text.size(), out.size());
  std::memcpy(out.data(), text.data(), n);
  std::memset(out.data() + n, ' ', out.size() - n);
  if (text.size() > out.size() && !out.empty()) out.back() = kTruncationMark;
}

std::string fixed_field(std::string_view text, uint8_t width) {
  text = capped(text);
  if (width == 0) return {};
  std::string out;
  if (text.size() >= width) {
    out = std::string(text.substr(0, width));
  } else {
    out = std::string(text);
    out.append(width - text.size(), ' ');
    // A NUL ends the text, and spaces fill up to the closing NUL: "abc" in 6 becomes abc, NUL, two
    // bytes of space and NUL in that order only when the last is set below.
    out[text.size()] = '\0';
  }
  out[width - 1] = '\0';
  return out;
}

std::string number_to_text(int32_t n) { return std::to_string(n); }

std::optional<int64_t> number_form(std::string_view text) {
  constexpr int64_t kBeyond = int64_t{1} << 32;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i >= text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    // Held at 2^32, the next step reaches at most 2^36 + 15, so no run of digits can overflow
    // int64_t.
    value = std::min(value * base + digit, kBeyond);
  }
  return negative ? -value : value;
}

int32_t text_to_number(std::string_view text) {
  const std::optional<int64_t> n = number_form(text);
  // 0 also stands for text that is no number or does not fit; a caller that must tell these apart
  // uses number_form.
  if (!n || *n > INT32_MAX || *n < INT32_MIN) return 0;
  return static_cast<int32_t>(*n);
}

std::string upper_case(std::string_view text) {
  std::string out(capped(text));
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string lower_case(std::string_view text) {
  std::string out(capped(text));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

}  // namespace terminal
