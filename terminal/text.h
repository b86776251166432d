// Small text functions: layout to widths, numbers to text and back, case,
// and whether a file exists. Texts are bytes of code page 437, at most 255.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace terminal {

constexpr char kTruncationMark = 16;
constexpr size_t kMaxText = 255;

std::string spaces(uint8_t n);
std::string centre(std::string_view text, uint8_t width);
std::string pad_to_width(std::string_view text, uint8_t width);
// The same into a buffer of the width (at most 255), with no string made.
void pad_to_width_into(std::string_view text, std::span<char> out);
std::string fixed_field(std::string_view text, uint8_t width);
std::string number_to_text(int32_t n);
int32_t text_to_number(std::string_view text);
// The number form text_to_number reads (leading spaces, an optional sign,
// decimal digits or "$" and hexadecimal digits, nothing after them), as a
// wider number so that a caller can tell a number too large for its field
// from text that is no number: beyond 2^32 either way the value stays at
// +-2^32. Empty when the text is not of the form.
std::optional<int64_t> number_form(std::string_view text);
std::string upper_case(std::string_view text);
std::string lower_case(std::string_view text);

}  // namespace terminal
